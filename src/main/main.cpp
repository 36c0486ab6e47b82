#include "main/uApp.h"
#include "main/uAppRun.h"
#include "main/uCmdLine.h"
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

    AppPrepare(Cmd);
    QApplication App(argc, argv);
    QApplication::setApplicationVersion(DorsenaVersion());
    return AppRun(Cmd);
}
