#include "main/uAppRun.h"

#include "main/uApp.h"
#include "main/uAppBridge.h"
#include "main/uMainDs.h"
#include "platform/uConsole.h"
#include "platform/uStopRequest.h"

#include <QApplication>

void AppPrepare(const TCmdLine& Cmd) {
    // No window is ever shown: the offscreen platform needs no display at all.
    if (Cmd.Headless)
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

int AppRun(const TCmdLine& Cmd) {
    CreateTopLevelObjects();
    fMainDs->IniFileOverride = Cmd.SettingsFile;
    // What becomes of the file (made, or why not) the first tick reports.
    if (!Cmd.RecordFile.isEmpty())
        fMainDs->Hist.RecordOpen(Cmd.RecordFile);
    std::unique_ptr<TBridge> Bridge;
    if (Cmd.Mqtt)
        Bridge = BridgeWire(fMainDs, Cmd.Bridge);

    bool Ended = false;
    // Offline published, the record on the disk: then the event loop may end.
    const auto End = [&](int Rc) {
        if (Ended)
            return;
        Ended = true;
        if (Bridge)
            Bridge->Stop(AppStopBridgeMs);
        const QString Lost = fMainDs->Hist.RecordClose();
        if (!Lost.isEmpty())
            ConsoleErrLine(QStringLiteral("dorsena: ") + Lost);
        QCoreApplication::exit(Rc);
    };

    if (Cmd.Headless) {
        // A message box would wait for a click no one can give.
        MessageBoxProc = [](QWidget*, const QString& Text) {
            ConsoleErrLine(QStringLiteral("dorsena: ") + Text);
            fMainDs->HistLink(Text);
        };
        StopRequestWatch([&End] { End(0); });
        if (Bridge)
            QObject::connect(Bridge.get(), &TBridge::CredentialsRefused, fMainDs,
                             [&End] { End(MqttRefusedExit); });
        QString Err;
        if (!fMainDs->HeadlessStart(Cmd.Address, Err)) {
            ConsoleErrLine(QStringLiteral("dorsena: ") + Err + u'.');
            DestroyTopLevelObjects();
            return CmdLineUsageExit;
        }
    } else {
        fMainDs->show();
    }
    if (Bridge)
        Bridge->Start();
    int Rc = QApplication::exec();
    // The window closed: the same goodbye.
    if (!Ended) {
        End(Rc);
    }
    Bridge.reset();
    DestroyTopLevelObjects();
    return Rc;
}
