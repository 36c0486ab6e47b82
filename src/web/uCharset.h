#pragma once

#include <QByteArray>
#include <QString>

// Decodes Body by the charset its answer declares (Label), resolved by the
// one table of labels (uCharsetLabel.h). False, leaving Text alone, when the
// label is empty or names no encoding. The display code page, Unicode and a
// few more are the program's and the toolkit's own; every other encoding is
// converted by the platform (CharsetDecodeSystem).
bool CharsetDecode(const QByteArray& Label, const QByteArray& Body, QString& Text);
