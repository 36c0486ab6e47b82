#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The encoding a charset label names, by the table of labels of the WHATWG
// Encoding Standard (the one browsers read documents by), with a few more
// labels that modules and proxies send and that both platforms always read.
// One table for every platform, so a module's documents decode alike
// everywhere. Blanks around the label and the letters' case do not count.
// Returns the encoding's name as the Standard writes it ("ISO-8859-2",
// "windows-1250", "Shift_JIS"); empty when the label names no encoding.
QByteArray CharsetOfLabel(QByteArrayView Label);
