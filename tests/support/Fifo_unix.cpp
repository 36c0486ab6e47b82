#include "Fifo.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TFifo::TFifo(const QString& Path) : Path(Path) {
    Valid = mkfifo(QFile::encodeName(Path).constData(), 0644) == 0;
}

// Without a reader waiting, the opening fails at once (ENXIO).
bool TFifo::Release() {
    const int Fd = ::open(QFile::encodeName(Path).constData(), O_WRONLY | O_NONBLOCK);
    if (Fd < 0)
        return false;
    ::close(Fd);
    return true;
}
