#pragma once

#include <QString>

#include <functional>

// Runs Write, which writes as the program does before it has a window
// (ConsoleWrite), and returns the text a user sees of it. Linux: what reached
// the standard output and then the standard error, read as UTF-8. Windows: a
// console of the test's own with an 8-bit code page (437), which the program
// finds as it finds a command prompt's, its screen read back line by line.
// A null text, with the reason in Why, when the system gives the test no
// console.
QString ConsoleShown(const std::function<void()>& Write, QString& Why);
