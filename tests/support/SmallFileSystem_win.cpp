#include "SmallFileSystem.h"

TSmallFileSystem::TSmallFileSystem(int) {
    Reason = QStringLiteral("Windows has no file system a test may make and mount");
}

TSmallFileSystem::~TSmallFileSystem() = default;

qint64 FileSystemFill(const QString&) {
    return 0;
}
