#pragma once

#include <QString>

// The folder of the running executable, known before the application object
// exists (the command line is read first): where "Dorsena.ini" lives by default.
QString ExeDirPath();
