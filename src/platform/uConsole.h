#pragma once

#include <QString>
#include <QStringList>

// The command line as the user typed it, the program's name first, in any
// letters (Windows hands main() its arguments in the ANSI code page only).
QStringList ConsoleArgs(int argc, char* argv[]);

// What the program says before it has a window: Out to the standard output,
// Err to the standard error. A Windows program without a console of its own
// writes to the console it was started from; started from the desktop, with
// none, it shows the text in a message box, as Windows programs do.
void ConsoleWrite(const QString& Out, const QString& Err);

// One line to the standard error, for a program that runs on without a
// window (--headless) or beside one: on Windows to the handle it was given or
// the console it was started from, and nowhere without either; never a box.
void ConsoleErrLine(const QString& Line);
