// The TCP connection to the module's Orvane port.
#include "main/uMainDs.h"

#include "main/uSockCli.h"
#include "platform/uSockSysErr.h"
#include "ui/uDebug.h"

#include <QLineEdit>
#include <QTcpSocket>

void TfMainDs::SockCliBind() {
    connect(SockCli, &QTcpSocket::connected, this, [this] {
        SockCliConnected = true;
        SockSysErrWatch(SockCli->socketDescriptor());
        SockCliConnect();
    });
    // A socket that never connected reports only its error: no disconnect event.
    connect(SockCli, &QTcpSocket::disconnected, this, [this] {
        if (!SockCliConnected)
            return;
        SockCliConnected = false;
        SockCliDisconnect();
    });
    connect(SockCli, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError E) {
        const int SysErr = SockSysErrLast(); // before anything else can overwrite it
        // The module closing an open connection is no error: the disconnect
        // event that follows reports it and starts the recovery.
        if (SockCliConnected && SockOrderlyClose(E, SysErr))
            return;
        int Code = SockErrorCode(E, SockCli->errorString());
        SockCliError(Code);
    });
    connect(SockCli, &QTcpSocket::readyRead, this, [this] { SockCliRead(); });
    // Bytes the backlog has no room for stay with Qt, and once its buffer is
    // full it stops reading: the system's buffers fill, TCP holds the module
    // back, and the socket's notifications stop, which on Windows would
    // otherwise keep the tick's timer messages from ever being made.
    SockCli->setReadBufferSize(RxBacklogMax);
}

bool TfMainDs::SockCliOrvOn() {
    try {
        auto& M = MonitorState;
        const QHostAddress Host = SockCliHost(SockCliHostText(edtIpAdr->text()));
        if (Host.isNull())
            return false;
        if (M.OrvPort < 1 || M.OrvPort > 65535)
            return false;
        const QString Target = Host.toString() + u':' + QString::number(M.OrvPort);
        if (SockCli->state() != QAbstractSocket::UnconnectedState) {
            if (Target == SockCliTarget) {
                // Opening again starts nothing; a run that starts on the open
                // connection still has to read its names.
                if (SockCliConnected && M.Tracking)
                    M.TmGetNames = Now();
                return true;
            }
            // Another module now: the old line is given up without the recovery
            // a lost connection starts.
            SockCliConnected = false;
            SockSysErrWatch(-1);
            SockCli->abort();
        }
        SockCliTarget = Target;
        SockCli->connectToHost(Host, static_cast<quint16>(M.OrvPort));
        return true;
    } catch (...) {
        return false;
    }
}

bool TfMainDs::SockCliOrvOff() {
    try {
        // Unsent requests are worthless once the line is given up: no lingering close.
        SockSysErrWatch(-1);
        SockCli->abort();
        return true;
    } catch (...) {
        return false;
    }
}

bool TfMainDs::SockCliActive() const {
    return SockCliConnected;
}

bool TfMainDs::SockCliHeld() const {
    return SockCli->bytesAvailable() > 0;
}

namespace {

void Log(const QString& S) {
    if (fDebug)
        fDebug->Add(S);
}

} // namespace

void TfMainDs::SockCliConnect() {
    auto& M = MonitorState;
    // Bytes of an earlier connection never join this stream: a half frame or a
    // broken length field would otherwise swallow the new answers.
    M.RxBuf.clear();
    M.RxStage.clear();
    M.RxStage2.clear();
    SttInfoStr(SttInfo, QStringLiteral("Connect"));
    Log(QStringLiteral("Connect - port : ") + QString::number(M.OrvPort));
    if (M.Tracking)
        M.TmGetNames = Now();
}

void TfMainDs::SockCliDisconnect() {
    SttInfoStr(SttError, QStringLiteral("Disconnect"));
    Log(QStringLiteral("Disconnect"));
    if (MonitorState.Tracking)
        MonitorState.TmSockClose = Now() + SockCloseMs;
}

void TfMainDs::SockCliError(int& ErrorCode) {
    const QString Text = QStringLiteral("Sock err : ") + QString::number(ErrorCode);
    ErrorCode = 0;
    Log(Text);
    SttInfoStr(SttError, Text);
    if (MonitorState.Tracking)
        MonitorState.TmSockClose = Now() + SockCloseMs;
}

void TfMainDs::SockCliRead() {
    auto& M = MonitorState;
    M.RxFlag = true;
    const qsizetype Room = RxBacklogRoom(M);
    if (Room <= 0)
        return;
    const QByteArray Bytes = SockCli->read(Room);
    if (M.RxLock)
        M.RxStage2 = Bytes;
    else
        M.RxStage.append(Bytes);
}
