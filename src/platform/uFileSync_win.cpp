#include "platform/uFileSync.h"

#include <QFileDevice>

#include <io.h>
#include <windows.h>

bool FileSync(QFileDevice& File) {
    const int Fd = File.handle();
    if (Fd < 0)
        return false;
    const HANDLE H = reinterpret_cast<HANDLE>(_get_osfhandle(Fd));
    return H != INVALID_HANDLE_VALUE && FlushFileBuffers(H);
}

bool FileFolderSync(const QString&) {
    return true;
}
