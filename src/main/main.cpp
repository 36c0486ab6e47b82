#include "uApp.h"
#include "uCmdLine.h"
#include "uMainDs.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    // Read before the application object exists, so that --help, --version and
    // a wrong option answer without a display.
    QStringList Args;
    for (int I = 0; I < argc; ++I)
        Args.append(QString::fromLocal8Bit(argv[I]));
    const TCmdLine Cmd = CmdLineParse(Args);
    if (Cmd.Action == TCmdLine::Exit) {
        std::fputs(Cmd.Out.toLocal8Bit().constData(), stdout);
        std::fputs(Cmd.Err.toLocal8Bit().constData(), stderr);
        return Cmd.ExitCode;
    }

    QApplication App(argc, argv);
    QApplication::setApplicationVersion(DorsenaVersion());
    CreateTopLevelObjects();
    fMainDs->IniFileOverride = Cmd.SettingsFile;
    if (!Cmd.RecordFile.isEmpty()) {
        QString Err;
        if (!fMainDs->HistRecordOpen(Cmd.RecordFile, Err))
            std::fputs(QStringLiteral("dorsena: cannot write the record file '%1': %2; "
                                      "running without a record.\n")
                           .arg(Cmd.RecordFile, Err)
                           .toLocal8Bit()
                           .constData(),
                       stderr);
    }
    fMainDs->show();
    const int Rc = App.exec();
    DestroyTopLevelObjects();
    return Rc;
}
