// What the TCP connection's handlers need that no socket has to be open for.
#include "main/uSockCli.h"

#include "platform/uSockSysErr.h"

#include <QRegularExpression>

int SockErrorCode(QAbstractSocket::SocketError Error, const QString& Text) {
    using S = QAbstractSocket;
    switch (Error) {
    case S::ConnectionRefusedError:
    case S::ProxyConnectionRefusedError:
        return SockErrRefused;
    case S::RemoteHostClosedError:
    case S::ProxyConnectionClosedError:
        return SockErrReset;
    case S::HostNotFoundError:
    case S::ProxyNotFoundError:
        return SockErrHostUnreach;
    case S::SocketAccessError:
    case S::ProxyAuthenticationRequiredError:
        return SockErrAccess;
    case S::SocketResourceError:
        return SockErrTooManyOpen;
    case S::SocketTimeoutError:
    case S::ProxyConnectionTimeoutError:
        return SockErrTimedOut;
    case S::DatagramTooLargeError:
        return SockErrMsgSize;
    case S::NetworkError:
        // One kind for several system errors; its text still names the one.
        if (Text.contains(QLatin1String("timed out"), Qt::CaseInsensitive))
            return SockErrTimedOut;
        if (Text.contains(QLatin1String("host unreachable"), Qt::CaseInsensitive))
            return SockErrHostUnreach;
        return SockErrNetUnreach;
    case S::AddressInUseError:
        return SockErrAddrInUse;
    case S::SocketAddressNotAvailableError:
        return SockErrAddrNotAvail;
    case S::UnsupportedSocketOperationError:
        return SockErrNotSupported;
    case S::UnfinishedSocketOperationError:
        return SockErrAlready;
    case S::ProxyProtocolError:
    case S::SslHandshakeFailedError:
    case S::SslInternalError:
    case S::SslInvalidUserDataError:
        return SockErrProtocol;
    case S::TemporaryError:
        return SockErrAgain;
    case S::OperationError:
        return SockErrInvalid;
    case S::UnknownSocketError:
        break;
    }
    return SockErrOther;
}

bool SockOrderlyClose(QAbstractSocket::SocketError Error, int SysErr) {
    return Error == QAbstractSocket::RemoteHostClosedError && SysErr != SockErrReset &&
           SysErr != SockErrAborted;
}

QString SockCliHostText(const QString& Field) {
    // 7 is the length of the shortest dotted address, such as 1.1.1.1.
    const qsizetype Colon = Field.indexOf(u':');
    return Colon + 1 > 7 ? Field.left(Colon) : Field;
}

QHostAddress SockCliHost(const QString& Text) {
    // Numbers only: a host name would block the program in a lookup.
    static const QRegularExpression Dotted(
        QStringLiteral("^([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})$"));
    const QRegularExpressionMatch Match = Dotted.match(Text);
    if (!Match.hasMatch())
        return {};
    // Each part in decimal: "010" is ten, never octal eight.
    quint32 Ip = 0;
    for (int I = 1; I <= 4; ++I) {
        const uint Part = Match.capturedView(I).toUInt();
        if (Part > 255)
            return {};
        Ip = Ip << 8 | Part;
    }
    return QHostAddress(Ip);
}
