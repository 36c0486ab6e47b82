#include "platform/uExeVersion.h"

#include <windows.h>

#include <vector>

bool ExeVersionRead(quint16& Major, quint16& Minor, quint16& Release, quint16& Build) {
    wchar_t Path[MAX_PATH * 4];
    const DWORD Length = GetModuleFileNameW(nullptr, Path, DWORD(std::size(Path)));
    if (Length == 0 || Length >= std::size(Path))
        return false;
    DWORD Handle = 0;
    const DWORD Size = GetFileVersionInfoSizeW(Path, &Handle);
    if (Size == 0)
        return false;
    std::vector<BYTE> Block(Size);
    if (!GetFileVersionInfoW(Path, 0, Size, Block.data()))
        return false;
    VS_FIXEDFILEINFO* Fixed = nullptr;
    UINT FixedSize = 0;
    if (!VerQueryValueW(Block.data(), L"\\", reinterpret_cast<void**>(&Fixed), &FixedSize) ||
        Fixed == nullptr || FixedSize < sizeof(VS_FIXEDFILEINFO))
        return false;
    Major = HIWORD(Fixed->dwFileVersionMS);
    Minor = LOWORD(Fixed->dwFileVersionMS);
    Release = HIWORD(Fixed->dwFileVersionLS);
    Build = LOWORD(Fixed->dwFileVersionLS);
    return true;
}
