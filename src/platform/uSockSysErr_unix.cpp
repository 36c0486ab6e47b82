#include "platform/uSockSysErr.h"

#include <cerrno>

const int SockErrRefused = ECONNREFUSED;
const int SockErrReset = ECONNRESET;
const int SockErrAborted = EPIPE;
const int SockErrTimedOut = ETIMEDOUT;
const int SockErrHostUnreach = EHOSTUNREACH;
const int SockErrNetUnreach = ENETUNREACH;
const int SockErrAccess = EACCES;
const int SockErrTooManyOpen = EMFILE;
const int SockErrMsgSize = EMSGSIZE;
const int SockErrAddrInUse = EADDRINUSE;
const int SockErrAddrNotAvail = EADDRNOTAVAIL;
const int SockErrNotSupported = EOPNOTSUPP;
const int SockErrAlready = EALREADY;
const int SockErrProtocol = EPROTO;
const int SockErrAgain = EAGAIN;
const int SockErrInvalid = EINVAL;
const int SockErrOther = EIO;

int SockSysErrLast() {
    return errno;
}

void SockSysErrWatch(qintptr) {}
