#include "uCharset.h"

#include "uCodePage.h"

QString DecodeWhole(const std::function<QStringDecoder()>& Make, const QByteArray& Body) {
    QStringDecoder Decoder = Make();
    QString Text = Decoder.decode(Body);
    // Decoders keep a cut sequence to themselves; one more byte, compared with
    // what it gives on its own, tells whether any were left.
    const QByteArrayView Probe("\n", 1);
    const QString After = Decoder.decode(Probe);
    QStringDecoder Fresh = Make();
    if (After != QString(Fresh.decode(Probe)))
        Text.append(QChar(QChar::ReplacementCharacter));
    return Text;
}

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
