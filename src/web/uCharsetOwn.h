#pragma once

#include <QByteArray>
#include <QString>

// The encodings the program decodes by tables of its own, the same on every
// platform: ISO-8859-10, -14 and -16, which no Windows code page reads, and
// the Encoding Standard's own x-user-defined and replacement. Name is an
// encoding's name as CharsetOfLabel gives it; false for any other.
bool CharsetDecodeOwn(const QByteArray& Name, const QByteArray& Body, QString& Text);
