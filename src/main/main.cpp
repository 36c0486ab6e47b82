#include "main/uAppRun.h"
#include "main/uCmdLine.h"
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

    AppPrepare(Cmd);
    QApplication App(argc, argv);
    QApplication::setApplicationVersion(DorsenaVersion());
    return AppRun(Cmd);
}
