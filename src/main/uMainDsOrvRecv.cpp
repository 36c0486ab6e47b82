// Orvane answers: framing, checking and applying them.
#include "main/uMainDs.h"

#include "base/uCodePage.h"
#include "base/uNameKeep.h"
#include "protocol/uOrvane97.h"
#include "protocol/uOrvaneFraming.h"
#include "ui/uDebug.h"

namespace {

// The trace of a waiting backlog shows its head; a whole megabyte per frame
// would make a long backlog cost the square of its length.
constexpr qsizetype RxsLogMax = 512;

bool Logging() {
    return MonitorState.DebugOn && fDebug;
}

void Log(const QString& S) {
    if (fDebug)
        fDebug->Add(S);
}

QString States(const TTarvoIOArray& Arr) {
    QString S;
    S.reserve(Arr.size());
    for (bool B : Arr)
        S.append(B ? u'1' : u'0');
    return S;
}

// Number byte first, blanks and control bytes at the end: neither is the name.
QString AnswerName(const QByteArray& Data) {
    qsizetype End = Data.size();
    while (End > 1 && static_cast<quint8>(Data[End - 1]) <= 0x20)
        --End;
    return NameText(Data.mid(1, qMin(End - 1, NameKeepMax)));
}

} // namespace

// Bytes that can never become a frame are dropped by the framing, so the call
// always leaves RxBuf empty or holding the start of a frame, and returns true.
bool TfMainDs::OrvaneTimerRecv_Buf_Rx() {
    auto& M = MonitorState;
    // Frames are consumed by moving an offset; the buffer is cut once, at the end.
    QByteArray Buf = std::move(M.RxBuf);
    M.RxBuf.clear();
    qsizetype Pos = 0;
    TOrvaneCutMemo Memo;
    // A module whose length fields break leaves one trace of it per call, not
    // one per false start.
    bool FalseTraced = false;
    bool Handled = false;
    // Only the lines the log keeps are built and shown, however many frames came.
    const TDebugBurst Burst;
    TOrvaneFormat97 Rec;

    // Names tile No - 1 from a name answer; true when the same side has a next name.
    const auto NameAnswer = [&](const char* Label, qint32& No,
                                bool (TfMainDs::*SetName)(int, const QString&), qsizetype Tiles) {
        const QString Name = AnswerName(Rec.DATA);
        if (Logging())
            Log(QString::fromLatin1(Label) + QStringLiteral(":|") + Name + u'|' +
                QString::number(No) + u'|');
        const bool Named = (this->*SetName)(No - 1, Name);
        if (Named)
            ++No;
        return Named && No <= Tiles && No <= 255;
    };

    for (;;) {
        qsizetype Start = 0;
        const TOrvaneCut Cut = OrvaneFrameCut(Buf, Pos, Start, Rec, Memo);
        if (Memo.FalseStart >= 0 && !FalseTraced) {
            FalseTraced = true;
            if (Logging())
                fDebug->AddHexTxt("Rxs", Buf.mid(Memo.FalseStart, RxsLogMax));
        }
        if (Cut == TOrvaneCut::Empty)
            break;
        if (Logging())
            fDebug->AddHexTxt("Rxs", Buf.mid(Start, RxsLogMax));
        if (Cut == TOrvaneCut::Wait)
            break;
        if (Cut == TOrvaneCut::Refused || Rec.INST_ACK == OrvAckIgnore)
            continue;

        const bool Ack = Rec.INST_ACK == OrvAckOk;
        switch (Rec.SIG) {
        case OrvSigIdent:
            M.InfoStr = Rec.DATA;
            if (!M.InfoStr.isEmpty())
                Log(QStringLiteral("Info : ") + NameText(M.InfoStr));
            break;
        case OrvSigProduct:
            if (Rec.DATA.size() < 4) {
                Log(QStringLiteral("Error - v.č."));
                break;
            }
            M.ProductNo = static_cast<quint8>(Rec.DATA[0]) * 256 + static_cast<quint8>(Rec.DATA[1]);
            M.SerialNo = static_cast<quint8>(Rec.DATA[2]) * 256 + static_cast<quint8>(Rec.DATA[3]);
            Log(QStringLiteral("Číslo produktu : ") + QString::number(M.ProductNo));
            Log(QStringLiteral("Výrobní číslo : ") + QString::number(M.SerialNo));
            break;
        case OrvSigNothing:
            break;
        case OrvSigInputs:
            if (!Ack)
                break;
            BitsToIOArray(Rec.DATA, M.InStt, static_cast<qint32>(PnlIn.size()));
            if (Logging())
                Log(QStringLiteral("Inputs:|") + States(M.InStt) + u'|');
            for (qsizetype I = 0; I < M.InStt.size(); ++I)
                PnlInSetColor(static_cast<int>(I), M.InStt[I] ? 1 : 0);
            Handled = true;
            break;
        case OrvSigOutputsR: {
            if (!Ack)
                break;
            BitsToIOArray(Rec.DATA, M.OutStt, static_cast<qint32>(PnlOut.size()));
            // Outputs not yet requested start as the module reports them, so the
            // program never switches one by itself.
            const qsizetype Known = M.OutSet.size();
            if (Known < M.OutStt.size()) {
                M.OutSet.resize(M.OutStt.size());
                for (qsizetype I = Known; I < M.OutStt.size(); ++I)
                    M.OutSet[I] = M.OutStt[I];
            }
            if (Logging())
                Log(QStringLiteral("OutputsR:|") + States(M.OutStt) + u'|');
            for (qsizetype I = 0; I < M.OutStt.size(); ++I)
                PnlOutSetColor(static_cast<int>(I), M.OutStt[I] ? 1 : 0);
            Handled = true;
            break;
        }
        case OrvSigOutputsW: {
            if (!Ack)
                break;
            if (!M.OutSet.isEmpty()) {
                // A copy of its own: a later button press changes the request only.
                M.OutStt = M.OutSet;
                M.OutStt.detach();
            }
            if (Logging())
                Log(QStringLiteral("OutputsW:|") + States(M.OutSet) + u'|');
            const qsizetype Shown = qMin(M.OutStt.size(), PnlOut.size());
            for (qsizetype I = 0; I < Shown; ++I)
                PnlOutSetColor(static_cast<int>(I), M.OutStt[I] ? 1 : 0);
            Handled = true;
            break;
        }
        case OrvSigInName:
            if (!Ack) {
                Log(QStringLiteral("InName: error"));
                break;
            }
            if (NameAnswer("InName", M.InNameNo, &TfMainDs::PnlInSetName, PnlIn.size())) {
                SendGetInputName(static_cast<quint8>(M.InNameNo));
            } else if (!PnlOut.isEmpty()) {
                M.OutNameNo = 1;
                SendGetOutputName(1);
            } else {
                M.TmGetIo = Now();
            }
            Handled = true;
            break;
        case OrvSigOutName:
            if (!Ack) {
                Log(QStringLiteral("OutName: error"));
                break;
            }
            if (NameAnswer("OutName", M.OutNameNo, &TfMainDs::PnlOutSetName, PnlOut.size()))
                SendGetOutputName(static_cast<quint8>(M.OutNameNo));
            else
                M.TmGetIo = Now();
            Handled = true;
            break;
        default:
            Log(QStringLiteral("Neplatný SIG") + QString::number(Rec.SIG));
            break;
        }

        if (Handled) {
            SttInfoStr(SttInfo, QStringLiteral("Receive OK"));
            if (M.Tracking) {
                M.TmIoCycle = Now() + IoCycleMs;
                M.TmAckTout = NeverTime;
            }
        }
    }

    Buf.remove(0, Pos);
    // Whatever came in during the call stays behind the unread rest.
    Buf.append(M.RxBuf);
    M.RxBuf = std::move(Buf);
    return true;
}
