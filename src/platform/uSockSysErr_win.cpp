#include "platform/uSockSysErr.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <winsock2.h>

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
// handles them. The close event carries the reason: 0 for an orderly close,
// WSAECONNRESET for a reset. But a reset may come to light first in a read
// event, whose read meets it: the toolkit then reports a remote close, the
// close event comes after the error has been handled, and some systems send
// it with no reason at all. So before the toolkit handles a read or a close
// of the watched socket, the socket itself is asked, without taking any
// byte, whether that read will fail.
class TCloseWatch : public QAbstractNativeEventFilter {
public:
    SOCKET Watched = INVALID_SOCKET;
    int CloseError = 0;

    bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override {
        // Only the dispatcher's window procedure passes this type, once for
        // each message, just before the toolkit acts on it.
        if (Type != "windows_dispatcher_MSG")
            return false;
        const MSG* M = static_cast<const MSG*>(Message);
        if (M->message != WM_USER || Watched == INVALID_SOCKET || SOCKET(M->wParam) != Watched ||
            !DispatcherWindow(M->hwnd))
            return false;
        const int Event = WSAGETSELECTEVENT(M->lParam);
        if (Event != FD_READ && Event != FD_CLOSE)
            return false;
        int Error = WSAGETSELECTERROR(M->lParam);
        if (Error == 0)
            Error = ReadError(Watched);
        if (Error != 0)
            CloseError = Error;
        // Nothing of this connection follows its close or its failure; a
        // late notice must not stand for a later connection's error.
        if (Event == FD_CLOSE || Error != 0)
            Watched = INVALID_SOCKET;
        return false;
    }

private:
    // The toolkit's hidden window of this thread (its class name carries
    // a number of its own, after this).
    static bool DispatcherWindow(HWND Hwnd) {
        static constexpr wchar_t Prefix[] = L"QEventDispatcherWin32_Internal_Widget";
        constexpr int PrefixLength = int(std::size(Prefix)) - 1;
        wchar_t Class[128];
        const int Length = GetClassNameW(Hwnd, Class, int(std::size(Class)));
        return Length >= PrefixLength && std::wmemcmp(Class, Prefix, PrefixLength) == 0 &&
               GetWindowThreadProcessId(Hwnd, nullptr) == GetCurrentThreadId();
    }

    // The error the next read of S will meet, 0 when it will read (or wait);
    // nothing is taken from the socket, and the thread's last error is kept.
    static int ReadError(SOCKET S) {
        const int Kept = WSAGetLastError();
        char Byte = 0;
        int Error = 0;
        if (recv(S, &Byte, 1, MSG_PEEK) == SOCKET_ERROR) {
            Error = WSAGetLastError();
            if (Error == WSAEWOULDBLOCK)
                Error = 0;
        }
        WSASetLastError(Kept);
        return Error;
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
    const int Close = W->CloseError;
    W->CloseError = 0;
    // The failure ends the connection: whatever notice of it is still on
    // its way tells nothing about the next one.
    W->Watched = INVALID_SOCKET;
    return Close != 0 ? Close : Last;
}

void SockSysErrWatch(qintptr Descriptor) {
    if (!QCoreApplication::instance())
        return;
    TCloseWatch* W = CloseWatch();
    W->Watched = Descriptor < 0 ? INVALID_SOCKET : SOCKET(Descriptor);
    W->CloseError = 0;
}
