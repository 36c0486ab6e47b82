// A body decodes by its declared charset to the same text on every platform:
// each row holds on Linux (ICU) and on Windows (its code pages) alike.
#include "RunsUnderWine.h"
#include "web/uCharset.h"

#include <QTest>

class TstCharset : public QObject {
    Q_OBJECT

private slots:
    void decodes_data() {
        QTest::addColumn<QByteArray>("label");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        const auto Row = [](const char* Name, const char* Label, const QByteArray& Body,
                            const QString& Text) {
            QTest::newRow(Name) << QByteArray(Label) << Body << Text;
        };
        Row("iso_8859-2", "iso_8859-2", "\xE8\xB9", QStringLiteral("čš"));
        Row("l2", "l2", "\xE8\xB9", QStringLiteral("čš"));
        Row("csisolatin2", "csisolatin2", "\xE8\xB9", QStringLiteral("čš"));
        Row("iso8859-15", "iso8859-15", "\xA4", QStringLiteral("€"));
        Row("windows-874", "windows-874", "\xA1", QStringLiteral("\u0E01"));
        Row("x-sjis", "x-sjis", "\x82\xA0", QStringLiteral("あ"));
        Row("euc-cn", "euc-cn", "\xB0\xA1", QStringLiteral("啊"));
        Row("koi8-ru", "koi8-ru", "\xA4", QStringLiteral("\u0454"));
        Row("gb18030, four bytes", "gb18030", "\x81\x30\x81\x30", QStringLiteral("\u0080"));
        Row("big5", "big5", "\xA4\x40", QStringLiteral("一"));
        Row("euc-jp", "euc-jp", "\xA4\xA2", QStringLiteral("あ"));
        Row("iso-2022-jp", "iso-2022-jp", "\x1B$B$\"\x1B(B", QStringLiteral("あ"));
        // The unified Hangul code's extension, as browsers and Windows read EUC-KR.
        Row("euc-kr, extended", "euc-kr", "\x81\x41", QStringLiteral("\uAC02"));
        Row("macintosh", "mac", "\x80", QStringLiteral("Ä"));
        Row("x-mac-cyrillic", "x-mac-cyrillic", "\x80", QStringLiteral("\u0410"));
        Row("ibm866", "866", "\x80", QStringLiteral("\u0410"));
        Row("ibm852", "cp852", "\xA7\x9F", QStringLiteral("žč"));
        Row("iso-8859-8-i", "logical", "\xE0", QStringLiteral("\u05D0"));
        // Read as browsers read them.
        Row("iso-8859-1 is windows-1252", "iso-8859-1", "\x80\xE9", QStringLiteral("€é"));
        Row("us-ascii is windows-1252", "us-ascii", "\x93x\x94", QStringLiteral("“x”"));
        Row("utf-16 is little-endian", "utf-16", QByteArray("a\0\x0D\x01", 4),
            QStringLiteral("a\u010D"));
        // The program's own tables.
        Row("display code page", "x-cp1250", "\x8A\xE8", QStringLiteral("Šč"));
        Row("iso-8859-10", "latin6", "\xA1\xBD", QStringLiteral("\u0104\u2015"));
        Row("iso-8859-14", "iso8859-14", "\xA1\xFF", QStringLiteral("\u1E02ÿ"));
        Row("iso-8859-16", "iso-8859-16", "\xA4\xAA", QStringLiteral("€\u0218"));
        Row("x-user-defined", "x-user-defined", "a\x80\xFF", QStringLiteral("a\uF780\uF7FF"));
        Row("replacement", "iso-2022-kr", "<a>\x1B$)C</a>", QStringLiteral("\uFFFD"));
        Row("replacement, nothing sent", "hz-gb-2312", "", QString());
    }

    void decodes() {
        QFETCH(QByteArray, label);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        if (RunsUnderWine() && (label == "gb18030" || label == "iso-2022-jp"))
            QSKIP("Wine has no code page 54936 (GB18030) or 50220 (ISO-2022-JP); Windows has");
        QString Text = QStringLiteral("unchanged");
        QVERIFY(CharsetDecode(label, body, Text));
        QCOMPARE(Text, text);
    }

    void unknownLabelLeavesTheText_data() {
        QTest::addColumn<QByteArray>("label");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unknown") << QByteArray("x-no-such");
        QTest::newRow("a converter's name no label table has") << QByteArray("ibm037");
        QTest::newRow("the machine's own") << QByteArray("System");
    }

    void unknownLabelLeavesTheText() {
        QFETCH(QByteArray, label);
        QString Text = QStringLiteral("unchanged");
        QVERIFY(!CharsetDecode(label, "abc", Text));
        QCOMPARE(Text, QStringLiteral("unchanged"));
    }
};

QTEST_APPLESS_MAIN(TstCharset)
#include "tst_uCharset.moc"
