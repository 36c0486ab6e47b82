#include "uSockSysErr.h"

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

// Winsock never sets errno: its failures are kept where WSAGetLastError reads them.
int SockSysErrLast() {
    return WSAGetLastError();
}
