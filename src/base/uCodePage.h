#pragma once

#include <QByteArray>
#include <QString>

// The module's names and identification text, and the program's own 8-bit
// texts, are Central European: one code page turns them into display text.
inline constexpr const char* DisplayCodePage = "windows-1250";

// 8-bit text as received -> display text. Every byte maps to a character.
// The code page is a table of its own, so the names read the same on every
// platform, with or without a converter library for it.
QString NameText(const QByteArray& Bytes);

// Display text -> the 8-bit text the module would send; a character the code
// page lacks becomes '?'.
QByteArray NameBytes(const QString& Text);
