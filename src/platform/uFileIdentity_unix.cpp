#include "platform/uFileIdentity.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>

#include <sys/stat.h>

namespace {

bool StatOf(const QString& Path, struct stat& St) {
    return ::stat(QFile::encodeName(Path).constData(), &St) == 0;
}

} // namespace

bool FileSameFile(const QString& A, const QString& B) {
    if (QDir::cleanPath(QDir::current().absoluteFilePath(A)) ==
        QDir::cleanPath(QDir::current().absoluteFilePath(B)))
        return true;
    struct stat Sa, Sb;
    return StatOf(A, Sa) && StatOf(B, Sb) && Sa.st_dev == Sb.st_dev && Sa.st_ino == Sb.st_ino;
}

bool FileIsAtPath(QFileDevice& File, const QString& Path) {
    struct stat Open, AtPath;
    const int Fd = File.handle();
    if (Fd < 0 || ::fstat(Fd, &Open) != 0)
        return false;
    return StatOf(Path, AtPath) && Open.st_dev == AtPath.st_dev && Open.st_ino == AtPath.st_ino;
}
