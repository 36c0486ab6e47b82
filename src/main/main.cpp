#include "main/uApp.h"
#include "main/uCmdLine.h"
#include "main/uMainDs.h"
#include "platform/uConsole.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // Read before the application object exists, so that --help, --version and
    // a wrong option answer without a display.
    const TCmdLine Cmd = CmdLineParse(ConsoleArgs(argc, argv));
    if (Cmd.Action == TCmdLine::Exit) {
        ConsoleWrite(Cmd.Out, Cmd.Err);
        return Cmd.ExitCode;
    }

    QApplication App(argc, argv);
    QApplication::setApplicationVersion(DorsenaVersion());
    CreateTopLevelObjects();
    fMainDs->IniFileOverride = Cmd.SettingsFile;
    if (!Cmd.RecordFile.isEmpty()) {
        QString Err;
        if (!fMainDs->HistRecordOpen(Cmd.RecordFile, Err))
            ConsoleWrite(QString(), QStringLiteral("dorsena: cannot write the record file "
                                                   "'%1': %2; running without a record.\n")
                                        .arg(Cmd.RecordFile, Err));
    }
    fMainDs->show();
    const int Rc = App.exec();
    DestroyTopLevelObjects();
    return Rc;
}
