#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <functional>

// A whole body in one go with decoders from Make. A sequence cut off at its
// end is one character that went wrong (U+FFFD), not one waiting for bytes
// that never come.
QString DecodeWhole(const std::function<QStringDecoder()>& Make, const QByteArray& Body);

// The platform's conversion of an encoding the label table resolved (Name as
// the Encoding Standard writes it, "ISO-8859-2"): ICU through the toolkit on
// Linux, MultiByteToWideChar with the encoding's code page on Windows, each
// with the converter that reads what the other reads. False for a name it
// has no converter for.
bool CharsetDecodeSystem(const QByteArray& Name, const QByteArray& Body, QString& Text);
