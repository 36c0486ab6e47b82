#include "platform/uExePath.h"

#include <QFileInfo>

QString ExeDirPath() {
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
        .absolutePath();
}
