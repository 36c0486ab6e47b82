#include "uCodePage.h"

#include <QStringDecoder>

#include <array>

namespace {

// A single-byte code page is a table: looking the decoder up by name for
// every text would cost more than the text itself.
using TCodePageTable = std::array<char16_t, 256>;

TCodePageTable MakeTable() {
    TCodePageTable Table;
    QStringDecoder Decoder(DisplayCodePage, QStringConverter::Flag::Stateless);
    for (int B = 0; B < 256; ++B) {
        const QString C = Decoder.isValid() ? Decoder.decode(QByteArray(1, char(B))) : QString();
        Table[B] = C.size() == 1 ? C.front().unicode() : char16_t(B);
    }
    return Table;
}

} // namespace

QString NameText(const QByteArray& Bytes) {
    static const TCodePageTable Table = MakeTable();
    QString Text(Bytes.size(), Qt::Uninitialized);
    QChar* Out = Text.data();
    for (const char B : Bytes)
        *Out++ = QChar(Table[static_cast<uchar>(B)]);
    return Text;
}
