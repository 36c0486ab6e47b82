#include "StopRequestSend.h"

#include <windows.h>

namespace {

BOOL CALLBACK CloseOwn(HWND Wnd, LPARAM Posted) {
    DWORD Pid = 0;
    GetWindowThreadProcessId(Wnd, &Pid);
    if (Pid == GetCurrentProcessId() && PostMessageW(Wnd, WM_CLOSE, 0, 0))
        ++*reinterpret_cast<int*>(Posted);
    return TRUE;
}

} // namespace

bool StopRequestSend() {
    int Posted = 0;
    EnumWindows(CloseOwn, reinterpret_cast<LPARAM>(&Posted));
    return Posted > 0;
}
