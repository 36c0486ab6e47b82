#pragma once

#include <QtGlobal>

// The four numbers of the program's file version: from the executable's
// version resource on Windows, stamped by the build on Linux, which has no
// such resource. False when there is none to read.
bool ExeVersionRead(quint16& Major, quint16& Minor, quint16& Release, quint16& Build);
