#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <functional>

// A whole body in one go with decoders from Make. A sequence cut off at its
// end is one character that went wrong (U+FFFD), not one waiting for bytes
// that never come.
QString DecodeWhole(const std::function<QStringDecoder()>& Make, const QByteArray& Body);

// The platform's own conversion: ICU through the toolkit on Linux,
// MultiByteToWideChar with the charset's code page on Windows.
bool CharsetDecodeSystem(const QByteArray& Label, const QByteArray& Body, QString& Text);
