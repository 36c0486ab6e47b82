#include "platform/uCharsetSystem.h"

bool CharsetDecodeSystem(const QByteArray& Name, const QByteArray& Body, QString& Text) {
    // ICU's EUC-KR is the narrow one; the Standard's, like Windows' code
    // page 949, has the unified Hangul code's extensions.
    const QByteArray Icu = Name == "EUC-KR" ? QByteArray("windows-949") : Name;
    const auto Make = [&Icu] { return QStringDecoder(Icu.constData()); };
    if (!Make().isValid())
        return false;
    Text = DecodeWhole(Make, Body);
    return true;
}
