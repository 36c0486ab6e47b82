#include "StopRequestSend.h"

#include <windows.h>

namespace {

BOOL CALLBACK CloseOwn(HWND Wnd, LPARAM) {
    DWORD Pid = 0;
    GetWindowThreadProcessId(Wnd, &Pid);
    if (Pid == GetCurrentProcessId())
        PostMessageW(Wnd, WM_CLOSE, 0, 0);
    return TRUE;
}

} // namespace

void StopRequestSend() {
    EnumWindows(CloseOwn, 0);
}
