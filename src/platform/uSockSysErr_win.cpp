#include "platform/uSockSysErr.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <winsock2.h>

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

// The toolkit's event dispatcher hears of socket events as window messages
// (WSAAsyncSelect, message WM_USER, the socket in wParam); the close event
// carries the reason: 0 for an orderly close, WSAECONNRESET for a reset.
class TCloseWatch : public QAbstractNativeEventFilter {
public:
    SOCKET Watched = INVALID_SOCKET;
    int CloseError = 0;

    bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override {
        if (Type != "windows_dispatcher_MSG" && Type != "windows_generic_MSG")
            return false;
        const MSG* M = static_cast<const MSG*>(Message);
        if (M->message == WM_USER && Watched != INVALID_SOCKET && SOCKET(M->wParam) == Watched &&
            WSAGETSELECTEVENT(M->lParam) == FD_CLOSE)
            CloseError = WSAGETSELECTERROR(M->lParam);
        return false;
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
    return Close != 0 ? Close : Last;
}

void SockSysErrWatch(qintptr Descriptor) {
    if (!QCoreApplication::instance())
        return;
    TCloseWatch* W = CloseWatch();
    W->Watched = SOCKET(Descriptor);
    W->CloseError = 0;
}
