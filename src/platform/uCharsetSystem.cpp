#include "platform/uCharsetSystem.h"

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
