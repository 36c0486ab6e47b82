#include "platform/uFileSync.h"

#include <QFile>
#include <QFileDevice>

#include <fcntl.h>
#include <unistd.h>

bool FileSync(QFileDevice& File) {
    const int Fd = File.handle();
    return Fd >= 0 && ::fdatasync(Fd) == 0;
}

bool FileFolderSync(const QString& Folder) {
    const int Fd =
        ::open(QFile::encodeName(Folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0)
        return false;
    const bool Ok = ::fsync(Fd) == 0;
    ::close(Fd);
    return Ok;
}
