#pragma once

#include <QString>

// Where each user keeps a copy of "Dorsena.ini" when the program's folder
// cannot be written (an installation for every user): the platform's folder
// for a user's settings, and the variable that names it.
//   Linux:   $XDG_CONFIG_HOME/Dorsena/Dorsena.ini (~/.config when unset or relative)
//   Windows: %APPDATA%\Dorsena\Dorsena.ini (the roaming application data)
extern const char IniUserPlaceVar[];
QString IniUserFileName();
