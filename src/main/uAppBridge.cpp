#include "main/uAppBridge.h"

#include "main/uMainDs.h"
#include "platform/uConsole.h"
#include "ui/uDebug.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

TBridgeModule ModuleOf(const TfMainDs* W) {
    const auto& M = MonitorState;
    TBridgeModule R;
    R.Name = W->lbl4->text();
    R.Device = M.DevInfo;
    R.Sn = M.DevSn;
    R.Address = W->edtIpAdr->text();
    R.Road = M.DevMode == 0   ? QStringLiteral("TCP")
             : M.DevMode == 3 ? QStringLiteral("WEB")
                              : QString();
    R.Status = W->lblSttInfo->text();
    // A tile the module has not named yet is called as its caption will be.
    const auto Tile = [](const QLabel* Name, const QLabel* Stt, const QString& Default, int I) {
        TBridgeTile T;
        if (Name)
            T.Name = Name->text();
        if (T.Name.isEmpty())
            T.Name = Default + QString::number(I + 1);
        if (Stt)
            T.State = Stt->text();
        return T;
    };
    R.In.reserve(W->PnlIn.size());
    for (int I = 0; I < W->PnlIn.size(); ++I)
        R.In.append(Tile(W->PnlIn[I].lblName, W->PnlIn[I].lblStt, QStringLiteral("Input "), I));
    R.Out.reserve(W->PnlOut.size());
    for (int I = 0; I < W->PnlOut.size(); ++I)
        R.Out.append(Tile(W->PnlOut[I].lblName, W->PnlOut[I].lblStt, QStringLiteral("Output "), I));
    return R;
}

} // namespace

bool BridgeWebRequestEnded(const QString& Status) {
    return Status == QLatin1String("GET OK") ||
           Status.startsWith(QLatin1String("Status code : ")) ||
           Status == QLatin1String("Get start err");
}

std::unique_ptr<TBridge> BridgeWire(TfMainDs* W, const TBridgeConfig& Config) {
    auto B = std::make_unique<TBridge>(Config);
    TBridge* Bridge = B.get();
    // An output command on the WEB road waits for the answer to the one before,
    // as a user waits for the tile to change before the next click.
    auto WebBusy = std::make_shared<bool>(false);

    Bridge->Module = [W] { return ModuleOf(W); };
    Bridge->CommandTry = [W, WebBusy](const TBridgeCmd& Cmd, QString& Why) {
        const auto& M = MonitorState;
        if (!M.Tracking) {
            Why = QStringLiteral("monitoring is off");
            return TBridgeCmdFate::Refused;
        }
        if (Cmd.No > W->PnlOut.size()) {
            Why = QStringLiteral("the module has no output %1").arg(Cmd.No);
            return TBridgeCmdFate::Refused;
        }
        const TPnlOut& Tile = W->PnlOut[Cmd.No - 1];
        QPushButton* Button = Cmd.On ? Tile.btnOn : Tile.btnOff;
        if (!Button) {
            Why = QStringLiteral("the module has no output %1").arg(Cmd.No);
            return TBridgeCmdFate::Refused;
        }
        // The road must be able to take the press, as it is when a user sees the tile.
        if (M.DevMode == 0) {
            if (M.OutSet.size() < Cmd.No)
                return TBridgeCmdFate::Wait;
        } else if (M.DevMode == 3) {
            if (M.WebOutCmd != QChar(0) || *WebBusy)
                return TBridgeCmdFate::Wait;
            *WebBusy = true;
        } else {
            return TBridgeCmdFate::Wait;
        }
        if (Cmd.On)
            W->btnOnClick(Button);
        else
            W->btnOffClick(Button);
        return TBridgeCmdFate::Applied;
    };
    Bridge->Link = [W](const QString& Text) { W->HistLink(Text); };
    Bridge->Line = [](const QString& Text) {
        ConsoleErrLine(QStringLiteral("dorsena: ") + Text);
        if (MonitorState.DebugOn && fDebug)
            fDebug->Add(Text);
    };
    W->Hist.Sink = [Bridge](const THistEvent& E) { Bridge->EventAdd(E); };
    W->SttSink = [Bridge, WebBusy](char T, const QString& S) {
        // A command not yet taken up by the tick is not the one answered.
        if ((BridgeWebRequestEnded(S) && MonitorState.WebOutCmd == QChar(0)) ||
            S == QLatin1String("Stopped"))
            *WebBusy = false;
        Bridge->StatusSet(T == SttError, S);
    };
    QObject::connect(Bridge, &QObject::destroyed, W, [W] {
        W->Hist.Sink = nullptr;
        W->SttSink = nullptr;
    });
    QObject::connect(Bridge, &TBridge::StateChanged, W,
                     [W, Bridge] { W->pnl2->setToolTip(Bridge->StateText()); });
    return B;
}
