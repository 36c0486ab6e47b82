#pragma once

#include <QString>

// Sets an environment variable to any text, letters beyond ASCII included
// (the 8-bit setter goes through the ANSI code page on Windows); a null
// Value unsets it.
void EnvTextSet(const char* Name, const QString& Value);
