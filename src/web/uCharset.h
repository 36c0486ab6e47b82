#pragma once

#include <QByteArray>
#include <QString>

// Decodes Body by the charset its answer declares (Label). False, leaving Text
// alone, when the label is empty or names no charset this platform knows.
// The display code page reads the same everywhere; Unicode and Latin-1 are the
// toolkit's own; every other charset is the platform's (CharsetDecodeSystem).
bool CharsetDecode(const QByteArray& Label, const QByteArray& Body, QString& Text);
