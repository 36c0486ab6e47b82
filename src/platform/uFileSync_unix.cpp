#include "platform/uFileSync.h"

#include <QFileDevice>

#include <unistd.h>

bool FileSync(QFileDevice& File) {
    const int Fd = File.handle();
    return Fd >= 0 && ::fdatasync(Fd) == 0;
}
