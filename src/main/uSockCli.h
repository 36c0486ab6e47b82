#pragma once

#include <QAbstractSocket>
#include <QHostAddress>
#include <QString>

// The number "Sock err : " shows: the system's number for the failure
// (uSockSysErr.h), never 0. Text is the socket's error string; it tells apart
// the failures the socket reports as one kind.
int SockErrorCode(QAbstractSocket::SocketError Error, const QString& Text);

// True when the error is the other side's orderly close of the connection.
// The socket reports that close and a reset alike (RemoteHostClosedError); the
// system's error number of the failed call (SockSysErrLast), still there when
// the error is signalled, tells a reset (SockErrReset, or SockErrAborted on a
// send) from a close.
bool SockOrderlyClose(QAbstractSocket::SocketError Error, int SysErr);

// The address part of the address field: a colon after a complete dotted
// address (position 8 or later, counted from 1) starts the web port.
QString SockCliHostText(const QString& Field);

// A dotted IPv4 address, every part decimal; null for any other text.
QHostAddress SockCliHost(const QString& Text);
