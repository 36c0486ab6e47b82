#pragma once

#include <QtGlobal>

// The most of a module's name the program keeps: a tile shows a few dozen
// characters, and a longer name must cost neither time nor memory.
inline constexpr qsizetype NameKeepMax = 256;
