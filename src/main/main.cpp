#include "main/uApp.h"
#include "main/uCmdLine.h"
#include "main/uMainDs.h"
#include "platform/uConsole.h"
#include "platform/uExePath.h"
#include "platform/uIniUserPlace.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // Read before the application object exists, so that --help, --version and
    // a wrong option answer without a display.
    const TCmdLine Cmd =
        CmdLineParse(ConsoleArgs(argc, argv),
                     {ExeDirPath() + QStringLiteral("/Dorsena.ini"), IniUserFileName()});
    if (Cmd.Action == TCmdLine::Exit) {
        ConsoleWrite(Cmd.Out, Cmd.Err);
        return Cmd.ExitCode;
    }

    QApplication App(argc, argv);
    QApplication::setApplicationVersion(DorsenaVersion());
    CreateTopLevelObjects();
    fMainDs->IniFileOverride = Cmd.SettingsFile;
    // What becomes of the file (made, or why not) the first tick reports.
    if (!Cmd.RecordFile.isEmpty())
        fMainDs->Hist.RecordOpen(Cmd.RecordFile);
    fMainDs->show();
    const int Rc = App.exec();
    const QString Lost = fMainDs->Hist.RecordClose();
    if (!Lost.isEmpty())
        ConsoleWrite(QString(), QStringLiteral("dorsena: ") + Lost + u'\n');
    DestroyTopLevelObjects();
    return Rc;
}
