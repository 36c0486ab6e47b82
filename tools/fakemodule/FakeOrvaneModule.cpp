#include "FakeOrvaneModule.h"

#include "base/uCodePage.h"
#include "protocol/uOrvane97.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "SockLingerZero.h"

namespace {

constexpr int NameWidth = 16;

// Names are sent blank-padded to a fixed width.
QByteArray PaddedNameBytes(const QString& Name) {
    QByteArray Bytes = NameBytes(Name);
    if (Bytes.size() < NameWidth)
        Bytes.append(QByteArray(NameWidth - Bytes.size(), ' '));
    return Bytes;
}

// Instruction code each signature must carry.
int InstFor(quint8 Sig) {
    switch (Sig) {
    case OrvSigIdent:
        return OrvInstIdent;
    case OrvSigInputs:
        return OrvInstInputs;
    case OrvSigOutputsR:
        return OrvInstOutputsR;
    case OrvSigOutputsW:
        return OrvInstOutputsW;
    case OrvSigInName:
        return OrvInstInName;
    case OrvSigOutName:
        return OrvInstOutName;
    default:
        return -1;
    }
}

} // namespace

TFakeOrvaneModule::TFakeOrvaneModule(TFakeModuleState* State, QObject* Parent)
    : QObject(Parent), State(State) {}

TFakeOrvaneModule::~TFakeOrvaneModule() {
    for (QTcpSocket* C : Clients) {
        C->disconnect(this);
        C->abort();
        delete C;
    }
}

bool TFakeOrvaneModule::Listen(quint16 Port, const QHostAddress& Address) {
    if (!Server) {
        Server = new QTcpServer(this);
        connect(Server, &QTcpServer::newConnection, this, &TFakeOrvaneModule::OnNewConnection);
    }
    if (Server->isListening())
        return true;
    if (!Server->listen(Address, Port)) {
        Log(QStringLiteral("listen failed: ") + Server->errorString());
        return false;
    }
    ListenPort = Server->serverPort();
    if (State)
        State->OrvanePort = ListenPort;
    Log(QStringLiteral("listening on %1:%2").arg(Address.toString()).arg(ListenPort));
    return true;
}

void TFakeOrvaneModule::StopListening() {
    if (Server)
        Server->close();
}

QString TFakeOrvaneModule::ErrorString() const {
    return Server ? Server->errorString() : QString();
}

bool TFakeOrvaneModule::IsListening() const {
    return Server && Server->isListening();
}

void TFakeOrvaneModule::CloseClients() {
    const QList<QTcpSocket*> Copy = Clients;
    for (QTcpSocket* C : Copy)
        C->disconnectFromHost();
}

void TFakeOrvaneModule::ResetClients() {
    const QList<QTcpSocket*> Copy = Clients;
    for (QTcpSocket* C : Copy) {
        SockLingerZero(C->socketDescriptor());
        C->abort();
    }
}

void TFakeOrvaneModule::SetRefuse(quint8 Sig, quint8 Ack) {
    if (Ack == 0)
        Refused.remove(Sig);
    else
        Refused.insert(Sig, Ack);
}

void TFakeOrvaneModule::SendRaw(const QByteArray& Bytes) {
    for (QTcpSocket* C : Clients) {
        C->write(Bytes);
        C->flush();
    }
}

qint64 TFakeOrvaneModule::BytesToWrite() const {
    qint64 Most = 0;
    for (const QTcpSocket* C : Clients)
        Most = qMax(Most, C->bytesToWrite());
    return Most;
}

QList<QByteArray> TFakeOrvaneModule::ReceivedWithSig(quint8 Sig) const {
    QList<QByteArray> Out;
    for (const QByteArray& F : Frames)
        if (F.size() > 5 && static_cast<quint8>(F[5]) == Sig)
            Out.append(F);
    return Out;
}

QByteArray TFakeOrvaneModule::AnswerFrame(quint8 Sig, quint8 Ack, const QByteArray& Data) {
    return FrameBuild(OrvAdr, Sig, Ack, Data);
}

QByteArray TFakeOrvaneModule::BitField(const TTarvoIOArray& Arr) {
    const qsizetype Bytes = qMax<qsizetype>(1, (Arr.size() + 7) / 8);
    QByteArray Field(Bytes, '\0');
    for (qsizetype I = 0; I < Arr.size(); ++I)
        if (Arr[I])
            Field[Bytes - 1 - I / 8] = static_cast<char>(Field[Bytes - 1 - I / 8] | (1 << (I % 8)));
    return Field;
}

void TFakeOrvaneModule::OnNewConnection() {
    while (QTcpSocket* C = Server->nextPendingConnection()) {
        ++Accepted;
        Clients.append(C);
        connect(C, &QTcpSocket::readyRead, this, [this, C] { OnReadyRead(C); });
        connect(C, &QTcpSocket::bytesWritten, this, [this](qint64 N) { Sent += N; });
        connect(C, &QTcpSocket::disconnected, this, [this, C] {
            Clients.removeOne(C);
            RxBufs.remove(C);
            TxPending.remove(C);
            C->deleteLater();
            Log(QStringLiteral("client gone"));
            emit ClientDisconnected();
        });
        Log(QStringLiteral("client connected"));
        emit ClientConnected();
    }
}

void TFakeOrvaneModule::OnReadyRead(QTcpSocket* Client) {
    QByteArray& Buf = RxBufs[Client];
    Buf.append(Client->readAll());
    for (;;) {
        const qsizetype Start = Buf.indexOf("*a");
        if (Start < 0) {
            Buf = Buf.endsWith('*') ? QByteArray("*") : QByteArray();
            return;
        }
        Buf.remove(0, Start);
        if (Buf.size() < 4)
            return;
        const qsizetype L = static_cast<quint8>(Buf[2]) * 256 + static_cast<quint8>(Buf[3]) + 4;
        if (Buf.size() < L)
            return;
        if (Buf[L - 1] != '\r') {
            Buf.remove(0, 2);
            continue;
        }
        const QByteArray Frame = Buf.left(L);
        Buf.remove(0, L);
        Frames.append(Frame);
        Log(QStringLiteral("rx ") + QString::fromLatin1(Frame.toHex(' ')));
        emit FrameReceived(Frame);
        // The handler may have closed the client.
        if (!Clients.contains(Client))
            return;
        HandleFrame(Client, Frame);
        if (!Clients.contains(Client))
            return;
    }
}

void TFakeOrvaneModule::HandleFrame(QTcpSocket* Client, const QByteArray& Frame) {
    QByteArray Err;
    if (FrameCheck(Err, Frame) != 0)
        return; // a real module ignores a broken request
    TOrvaneFormat97 Rec;
    FrameDecode(Err, Frame, Rec);
    if (!Err.isEmpty() || static_cast<quint8>(Rec.ADR) != OrvAdr || !Answering)
        return;
    quint8 Ack = 0;
    QByteArray Data = AnswerData(Rec.SIG, Rec.INST_ACK, Rec.DATA, Ack);
    if (Refused.contains(Rec.SIG)) {
        Ack = Refused.value(Rec.SIG);
        Data.clear();
    }
    QByteArray Out = Inject + BeforeEvery;
    Inject.clear();
    Out.append(AnswerFrame(Rec.SIG, Ack, Data));
    Write(Client, Out);
}

QByteArray TFakeOrvaneModule::AnswerData(quint8 Sig, quint8 Inst, const QByteArray& Data,
                                         quint8& Ack) {
    if (InstFor(Sig) != Inst || !State) {
        Ack = 1;
        return {};
    }
    switch (Sig) {
    case OrvSigIdent:
        return NameBytes(State->Name + QStringLiteral("; ") + State->Info);
    case OrvSigInputs:
        return BitField(State->Inputs);
    case OrvSigOutputsW:
        // One command byte per output: bit 7 the state, bits 0 to 6 the number.
        for (char C : Data) {
            const int No = static_cast<quint8>(C) & 0x7F;
            if (No >= 1 && No <= State->Outputs.size())
                State->Outputs[No - 1] = (static_cast<quint8>(C) & 0x80) != 0;
        }
        return BitField(State->Outputs);
    case OrvSigOutputsR:
        return BitField(State->Outputs);
    case OrvSigInName:
    case OrvSigOutName: {
        const QStringList& Names = Sig == OrvSigInName ? State->InNames : State->OutNames;
        const qsizetype Count = Sig == OrvSigInName ? State->Inputs.size() : State->Outputs.size();
        const int No = Data.isEmpty() ? 0 : static_cast<quint8>(Data[0]);
        if (No < 1 || No > Count) {
            Ack = 1;
            return {};
        }
        return QByteArray(1, static_cast<char>(No)) + PaddedNameBytes(Names.value(No - 1));
    }
    default:
        Ack = 1;
        return {};
    }
}

void TFakeOrvaneModule::Write(QTcpSocket* Client, const QByteArray& Bytes) {
    Log(QStringLiteral("tx ") + QString::fromLatin1(Bytes.toHex(' ')));
    if (PieceSize <= 0 && !TxPending.contains(Client)) {
        Client->write(Bytes);
        Client->flush();
        return;
    }
    // Behind the pieces still waiting, so answers keep their order.
    const bool Idle = !TxPending.contains(Client);
    TxPending[Client].append(Bytes);
    if (Idle)
        WritePiece(Client);
}

void TFakeOrvaneModule::WritePiece(QTcpSocket* Client) {
    if (!Clients.contains(Client) || !TxPending.contains(Client))
        return;
    QByteArray& Rest = TxPending[Client];
    const qsizetype N = PieceSize > 0 ? PieceSize : Rest.size();
    Client->write(Rest.left(N));
    Client->flush();
    Rest.remove(0, N);
    if (Rest.isEmpty()) {
        TxPending.remove(Client);
        return;
    }
    QTimer::singleShot(1, this, [this, Client] { WritePiece(Client); });
}

void TFakeOrvaneModule::Log(const QString& S) const {
    if (LogFn)
        LogFn(S);
}
