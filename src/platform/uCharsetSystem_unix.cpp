#include "platform/uCharsetSystem.h"

bool CharsetDecodeSystem(const QByteArray& Label, const QByteArray& Body, QString& Text) {
    const auto Make = [&Label] { return QStringDecoder(Label.constData()); };
    if (!Make().isValid())
        return false;
    Text = DecodeWhole(Make, Body);
    return true;
}
