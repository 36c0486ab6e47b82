#include "platform/uSockSysErr.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <winsock2.h>

#include <windows.h>

#include <cwchar>
#include <iterator>

const int SockErrRefused = WSAECONNREFUSED;
const int SockErrReset = WSAECONNRESET;
const int SockErrAborted = WSAECONNABORTED;
const int SockErrTimedOut = WSAETIMEDOUT;
const int SockErrHostUnreach = WSAEHOSTUNREACH;
const int SockErrNetUnreach = WSAENETUNREACH;
const int SockErrAccess = WSAEACCES;
const int SockErrTooManyOpen = WSAEMFILE;
const int SockErrMsgSize = WSAEMSGSIZE;
const int SockErrAddrInUse = WSAEADDRINUSE;
const int SockErrAddrNotAvail = WSAEADDRNOTAVAIL;
const int SockErrNotSupported = WSAEOPNOTSUPP;
const int SockErrAlready = WSAEALREADY;
const int SockErrProtocol = WSAEPROTONOSUPPORT;
const int SockErrAgain = WSAEWOULDBLOCK;
const int SockErrInvalid = WSAEINVAL;
const int SockErrOther = WSASYSCALLFAILURE;

namespace {

// The toolkit's event dispatcher hears of socket events as messages to its
// own hidden window (WSAAsyncSelect, message WM_USER, the socket in wParam,
// the event and an error word in lParam), and reads the socket when it
// handles them. The close notice carries the reason: 0 for an orderly close,
// WSAECONNRESET for a reset. A reset may also come to light first in a read
// notice, whose read meets it: the toolkit then reports a remote close while
// the close notice still waits in the queue behind it, so that is looked at
// then.
class TCloseWatch : public QAbstractNativeEventFilter {
public:
    SOCKET Watched = INVALID_SOCKET;
    // The window the watched socket's notices go to, once one came.
    HWND Window = nullptr;
    int CloseError = 0;

    bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override {
        // Only the dispatcher's window procedure passes this type, once for
        // each message, just before the toolkit acts on it.
        if (Type != "windows_dispatcher_MSG")
            return false;
        const MSG* M = static_cast<const MSG*>(Message);
        if (!Notice(*M))
            return false;
        Window = M->hwnd;
        if (WSAGETSELECTEVENT(M->lParam) == FD_CLOSE) {
            CloseError = WSAGETSELECTERROR(M->lParam);
            // Nothing of this connection follows its close.
            Watched = INVALID_SOCKET;
        }
        return false;
    }

    // The reason of the watched socket's close notice that waits next in the
    // queue, 0 when none waits there.
    int CloseWaiting() const {
        MSG Next;
        if (Watched == INVALID_SOCKET || !Window ||
            !PeekMessageW(&Next, Window, WM_USER, WM_USER, PM_NOREMOVE | PM_QS_POSTMESSAGE) ||
            !Notice(Next) || WSAGETSELECTEVENT(Next.lParam) != FD_CLOSE)
            return 0;
        return WSAGETSELECTERROR(Next.lParam);
    }

private:
    // A notice of the watched socket at the toolkit's hidden window of this
    // thread (its class name carries a number of its own after this).
    bool Notice(const MSG& M) const {
        static constexpr wchar_t Prefix[] = L"QEventDispatcherWin32_Internal_Widget";
        constexpr size_t PrefixLength = std::size(Prefix) - 1;
        if (M.message != WM_USER || Watched == INVALID_SOCKET || SOCKET(M.wParam) != Watched)
            return false;
        wchar_t Class[128];
        const int Length = GetClassNameW(M.hwnd, Class, int(std::size(Class)));
        return Length >= int(PrefixLength) && std::wmemcmp(Class, Prefix, PrefixLength) == 0 &&
               GetWindowThreadProcessId(M.hwnd, nullptr) == GetCurrentThreadId();
    }
};

TCloseWatch* CloseWatch() {
    static TCloseWatch* Watch = [] {
        auto* W = new TCloseWatch;
        QCoreApplication::instance()->installNativeEventFilter(W);
        return W;
    }();
    return Watch;
}

} // namespace

int SockSysErrLast() {
    const int Last = WSAGetLastError();
    if (!QCoreApplication::instance())
        return Last;
    TCloseWatch* W = CloseWatch();
    const int Close = W->CloseError != 0 ? W->CloseError : W->CloseWaiting();
    W->CloseError = 0;
    // The failure ends the connection: its notices still on their way tell
    // nothing about the next one.
    W->Watched = INVALID_SOCKET;
    return Close != 0 ? Close : Last;
}

void SockSysErrWatch(qintptr Descriptor) {
    if (!QCoreApplication::instance())
        return;
    TCloseWatch* W = CloseWatch();
    W->Watched = Descriptor < 0 ? INVALID_SOCKET : SOCKET(Descriptor);
    W->Window = nullptr;
    W->CloseError = 0;
}
