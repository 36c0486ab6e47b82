#include "platform/uFileIdentity.h"

#include <QDir>
#include <QFileDevice>

#include <io.h>
#include <windows.h>

namespace {

struct TFileId {
    DWORD Volume = 0;
    DWORD High = 0;
    DWORD Low = 0;
    bool operator==(const TFileId&) const = default;
};

bool IdOf(HANDLE H, TFileId& Id) {
    BY_HANDLE_FILE_INFORMATION Info;
    if (H == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(H, &Info))
        return false;
    Id = {Info.dwVolumeSerialNumber, Info.nFileIndexHigh, Info.nFileIndexLow};
    return true;
}

// Opened for no access at all: a file another program holds open still answers.
bool IdOf(const QString& Path, TFileId& Id) {
    const QString Native = QDir::toNativeSeparators(QDir::current().absoluteFilePath(Path));
    const HANDLE H = CreateFileW(reinterpret_cast<const wchar_t*>(Native.utf16()), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (H == INVALID_HANDLE_VALUE)
        return false;
    const bool Ok = IdOf(H, Id);
    CloseHandle(H);
    return Ok;
}

} // namespace

bool FileSameFile(const QString& A, const QString& B) {
    if (QDir::cleanPath(QDir::current().absoluteFilePath(A))
            .compare(QDir::cleanPath(QDir::current().absoluteFilePath(B)), Qt::CaseInsensitive) ==
        0)
        return true;
    TFileId Ia, Ib;
    return IdOf(A, Ia) && IdOf(B, Ib) && Ia == Ib;
}

bool FileIsAtPath(QFileDevice& File, const QString& Path) {
    const int Fd = File.handle();
    if (Fd < 0)
        return false;
    TFileId Open, AtPath;
    return IdOf(reinterpret_cast<HANDLE>(_get_osfhandle(Fd)), Open) && IdOf(Path, AtPath) &&
           Open == AtPath;
}
