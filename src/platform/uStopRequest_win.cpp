#include "platform/uStopRequest.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <windows.h>

#include <atomic>

namespace {

std::function<void()> Stop;
std::atomic<bool> Started{false};
// Set once Stop has returned; the console's handler answers only then.
HANDLE Done = nullptr;
constexpr DWORD AnswerWaitMs = 5000;

void StopRun() {
    if (Started.exchange(true))
        return;
    Stop();
    SetEvent(Done);
}

void StopPost() {
    QMetaObject::invokeMethod(
        qApp, [] { StopRun(); }, Qt::QueuedConnection);
}

BOOL WINAPI OnConsole(DWORD Type) {
    switch (Type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    StopPost();
    WaitForSingleObject(Done, AnswerWaitMs);
    return TRUE;
}

// A program without windows of its own hears taskkill and the end of the
// session through a hidden one.
LRESULT CALLBACK OnWindow(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
    switch (Msg) {
    case WM_CLOSE:
        StopPost();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // The process may end once this returns: stop here and now.
        if (W)
            StopRun();
        return 0;
    default:
        return DefWindowProcW(Wnd, Msg, W, L);
    }
}

} // namespace

void StopRequestWatch(std::function<void()> OnStop) {
    if (Done)
        return;
    Stop = std::move(OnStop);
    Done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Ctrl+C reaches only a program attached to the console it is typed in.
    AttachConsole(ATTACH_PARENT_PROCESS);
    SetConsoleCtrlHandler(OnConsole, TRUE);
    WNDCLASSW Class = {};
    Class.lpfnWndProc = OnWindow;
    Class.hInstance = GetModuleHandleW(nullptr);
    Class.lpszClassName = L"DorsenaStopRequest";
    RegisterClassW(&Class);
    CreateWindowExW(0, Class.lpszClassName, L"Dorsena", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                    Class.hInstance, nullptr);
}
