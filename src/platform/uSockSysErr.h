#pragma once

#include <QtGlobal>

// The system's numbers for the socket failures that "Sock err : " names: errno
// values on Linux, Winsock's own (10061 refused, 10054 reset ...) on Windows,
// the numbers the user's other tools show for the same failure.
extern const int SockErrRefused;
extern const int SockErrReset;
extern const int SockErrAborted; // a send on a line the other side has reset
extern const int SockErrTimedOut;
extern const int SockErrHostUnreach;
extern const int SockErrNetUnreach;
extern const int SockErrAccess;
extern const int SockErrTooManyOpen;
extern const int SockErrMsgSize;
extern const int SockErrAddrInUse;
extern const int SockErrAddrNotAvail;
extern const int SockErrNotSupported;
extern const int SockErrAlready;
extern const int SockErrProtocol;
extern const int SockErrAgain;
extern const int SockErrInvalid;
extern const int SockErrOther;

// The system's error number of the socket failure just signalled; read it
// first thing in the error handler, before any other call. Linux: errno of
// the call that failed. Windows: the reason in the watched connection's close
// notice, whether it came before the read that met the failure or still
// waits behind it (a reset is told there, and the toolkit's own clean-up
// clears the thread's last error), else the thread's last Winsock error.
int SockSysErrLast();

// The connection whose end SockSysErrLast tells about: the socket's
// descriptor once connected, -1 when the program gives it up itself. Its
// first failure ends the watch. Nothing to watch on Linux.
void SockSysErrWatch(qintptr Descriptor);
