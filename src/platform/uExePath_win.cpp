#include "platform/uExePath.h"

#include <QDir>
#include <QFileInfo>

#include <iterator>

#include <windows.h>

QString ExeDirPath() {
    wchar_t Buf[32768];
    const DWORD N = GetModuleFileNameW(nullptr, Buf, DWORD(std::size(Buf)));
    if (N == 0 || N >= std::size(Buf))
        return QString();
    return QFileInfo(QDir::fromNativeSeparators(QString::fromWCharArray(Buf, int(N))))
        .absolutePath();
}
