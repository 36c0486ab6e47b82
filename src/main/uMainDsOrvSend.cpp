// Orvane requests: fire and forget; the answer deadline is the only trace.
#include "main/uMainDs.h"

#include "protocol/uOrvane97.h"
#include "ui/uDebug.h"

#include <QTcpSocket>

bool TfMainDs::OrvaneSendT(quint8 Adr, quint8 Sig, quint8 Inst, const QByteArray& Data,
                           qint32 Tout) {
    Q_UNUSED(Tout); // the answer deadline that counts is TmAckTout
    try {
        MonitorState.RxStage.clear();
        const QByteArray Frame = FrameBuild(Adr, Sig, Inst, Data);
        if (Frame.isEmpty())
            return false;
        if (fDebug)
            fDebug->AddHexTxt("Txs", Frame);
        // Nothing goes out without a connection: say so instead of waiting
        // for an answer that cannot come.
        if (!SockCliConnected || SockCli->state() != QAbstractSocket::ConnectedState)
            return false;
        return SockCli->write(Frame) == Frame.size();
    } catch (...) {
        return false;
    }
}

namespace {

bool SendArmed(TfMainDs* W, quint8 Sig, quint8 Inst, const QByteArray& Data) {
    if (!W->OrvaneSendT(OrvAdr, Sig, Inst, Data, OrvSendTout))
        return false;
    MonitorState.TmAckTout = Now() + AckToutMs;
    return true;
}

} // namespace

bool TfMainDs::SendGetInputs() {
    return SendArmed(this, OrvSigInputs, OrvInstInputs, {});
}

bool TfMainDs::SendGetOutputs() {
    return SendArmed(this, OrvSigOutputsR, OrvInstOutputsR, {});
}

bool TfMainDs::SendSetOutputs() {
    const TTarvoIOArray& Set = MonitorState.OutSet;
    // One command byte per output tile at most: the module has no others.
    const qsizetype N = qMin(Set.size(), PnlOut.size());
    QByteArray Data;
    Data.reserve(N);
    for (qsizetype I = 0; I < N; ++I)
        Data.append(static_cast<char>(OutPairByte(static_cast<int>(I + 1), Set[I])));
    return SendArmed(this, OrvSigOutputsW, OrvInstOutputsW, Data);
}

bool TfMainDs::SendGetInputName(quint8 No) {
    return SendArmed(this, OrvSigInName, OrvInstInName, QByteArray(1, char(No)));
}

bool TfMainDs::SendGetOutputName(quint8 No) {
    return SendArmed(this, OrvSigOutName, OrvInstOutName, QByteArray(1, char(No)));
}
