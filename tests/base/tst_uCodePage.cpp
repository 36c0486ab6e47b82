#include "base/uCodePage.h"

#include <QStringDecoder>
#include <QTest>

// The module's names read the same on every platform: the code page is a
// table of the program's own, not a converter the platform may lack.
class TstCodePage : public QObject {
    Q_OBJECT

private slots:
    void nameText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QByteArray("In 3") << QStringLiteral("In 3");
        QTest::newRow("c with caron") << QByteArray("In 3 \xE8") << QStringLiteral("In 3 \u010D");
        QTest::newRow("capitals") << QByteArray("\x8A\x8E\xC8\xD8") << QStringLiteral("ŠŽČŘ");
        QTest::newRow("euro and quotes")
            << QByteArray("\x80\x84\x93") << QStringLiteral("\u20AC\u201E\u201C");
        QTest::newRow("last byte") << QByteArray("\xFF") << QStringLiteral("\u02D9");
        QTest::newRow("undefined byte is its control character")
            << QByteArray("\x81\x98") << QStringLiteral("\u0081\u0098");
        QTest::newRow("zero byte kept") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\0b", 3);
    }

    void nameText() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(NameText(bytes), text);
    }

    // Every byte stands for a character of its own, so the fake module's names
    // come back as they were sent.
    void everyByteRoundTrips() {
        QByteArray All(256, Qt::Uninitialized);
        for (int B = 0; B < 256; ++B)
            All[B] = char(B);
        QCOMPARE(NameBytes(NameText(All)), All);
    }

    void nameBytesOutsideTheCodePage() {
        QCOMPARE(NameBytes(QStringLiteral("Dveře Ω")), QByteArray("Dve\xF8"
                                                                  "e ?"));
    }

    // Where the platform has a converter of its own for the code page, the
    // table agrees with it byte for byte.
    void agreesWithThePlatformsConverter() {
        QStringDecoder Decoder(DisplayCodePage, QStringConverter::Flag::Stateless);
        if (!Decoder.isValid())
            QSKIP("this Qt has no windows-1250 converter (built without ICU): the table "
                  "stands alone");
        for (int B = 0; B < 256; ++B) {
            const QString Theirs = Decoder.decode(QByteArray(1, char(B)));
            if (Theirs.size() != 1 || Theirs == QChar(QChar::ReplacementCharacter))
                continue; // a byte the code page leaves undefined
            QCOMPARE(NameText(QByteArray(1, char(B))), Theirs);
        }
    }
};

QTEST_APPLESS_MAIN(TstCodePage)
#include "tst_uCodePage.moc"
