#include "platform/uConsole.h"

#include <cstdio>

QStringList ConsoleArgs(int argc, char* argv[]) {
    QStringList Args;
    for (int I = 0; I < argc; ++I)
        Args.append(QString::fromLocal8Bit(argv[I]));
    return Args;
}

void ConsoleWrite(const QString& Out, const QString& Err) {
    std::fputs(Out.toLocal8Bit().constData(), stdout);
    std::fputs(Err.toLocal8Bit().constData(), stderr);
    std::fflush(stdout);
}

void ConsoleErrLine(const QString& Line) {
    std::fputs((Line + u'\n').toLocal8Bit().constData(), stderr);
}
