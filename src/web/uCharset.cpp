#include "web/uCharset.h"

#include "base/uCodePage.h"
#include "platform/uCharsetSystem.h"
#include "web/uCharsetLabel.h"
#include "web/uCharsetOwn.h"

#include <optional>

namespace {

// The Unicode forms, which the toolkit reads alike everywhere.
std::optional<QStringConverter::Encoding> UnicodeOf(const QByteArray& Name) {
    using E = QStringConverter::Encoding;
    if (Name == "UTF-8")
        return E::Utf8;
    if (Name == "UTF-16LE")
        return E::Utf16LE;
    if (Name == "UTF-16BE")
        return E::Utf16BE;
    if (Name == "UTF-32")
        return E::Utf32;
    if (Name == "UTF-32LE")
        return E::Utf32LE;
    if (Name == "UTF-32BE")
        return E::Utf32BE;
    return std::nullopt;
}

} // namespace

bool CharsetDecode(const QByteArray& Label, const QByteArray& Body, QString& Text) {
    const QByteArray Name = CharsetOfLabel(Label);
    if (Name.isEmpty())
        return false;
    if (Name == DisplayCodePage) {
        Text = NameText(Body);
        return true;
    }
    if (const auto Unicode = UnicodeOf(Name)) {
        Text = DecodeWhole([E = *Unicode] { return QStringDecoder(E); }, Body);
        return true;
    }
    return CharsetDecodeOwn(Name, Body, Text) || CharsetDecodeSystem(Name, Body, Text);
}
