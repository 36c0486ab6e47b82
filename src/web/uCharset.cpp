#include "web/uCharset.h"

#include "base/uCodePage.h"
#include "platform/uCharsetSystem.h"

bool CharsetDecode(const QByteArray& Label, const QByteArray& Body, QString& Text) {
    if (Label.isEmpty())
        return false;
    if (IsDisplayCodePage(Label)) {
        Text = NameText(Body);
        return true;
    }
    // "System" and "Locale" name this machine's setting, never a document's charset.
    const auto Own = QStringConverter::encodingForName(Label.constData());
    if (Own && *Own != QStringConverter::System) {
        Text = DecodeWhole([E = *Own] { return QStringDecoder(E); }, Body);
        return true;
    }
    return CharsetDecodeSystem(Label, Body, Text);
}
