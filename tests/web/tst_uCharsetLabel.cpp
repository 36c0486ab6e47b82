// The one table of charset labels, as the Encoding Standard has it.
#include "web/uCharsetLabel.h"

#include <QTest>

class TstCharsetLabel : public QObject {
    Q_OBJECT

private slots:
    void labels_data() {
        QTest::addColumn<QByteArray>("label");
        QTest::addColumn<QByteArray>("name"); // empty: no encoding
        const auto Row = [](const char* Label, const char* Name) {
            QTest::newRow(Label) << QByteArray(Label) << QByteArray(Name);
        };
        // Labels one platform knew and the other did not.
        Row("iso_8859-2", "ISO-8859-2");
        Row("l2", "ISO-8859-2");
        Row("csisolatin2", "ISO-8859-2");
        Row("iso8859-15", "ISO-8859-15");
        Row("windows-874", "windows-874");
        Row("tis-620", "windows-874");
        Row("x-sjis", "Shift_JIS");
        Row("euc-cn", "GBK");
        Row("koi8-ru", "KOI8-U");
        Row("x-mac-ukrainian", "x-mac-cyrillic");
        Row("ks_c_5601-1987", "EUC-KR");
        // Where the Standard reads a label otherwise than its name says.
        Row("iso-8859-1", "windows-1252");
        Row("us-ascii", "windows-1252");
        Row("iso-8859-9", "windows-1254");
        Row("utf-16", "UTF-16LE");
        Row("unicodefffe", "UTF-16BE");
        Row("iso-2022-kr", "replacement");
        Row("hz-gb-2312", "replacement");
        Row("x-user-defined", "x-user-defined");
        // The display code page, and the ones the region's modules used to send.
        Row("cp1250", "windows-1250");
        Row("x-cp1250", "windows-1250");
        Row("cp852", "IBM852");
        Row("latin-9", "ISO-8859-15");
        Row("utf-32", "UTF-32");
        // Matching: ASCII blanks around it and the letters' case do not count.
        QTest::newRow("blanks and capitals")
            << QByteArray(" \t\r\n\fShift_JIS \n") << QByteArray("Shift_JIS");
        QTest::newRow("capitals") << QByteArray("UTF-8") << QByteArray("UTF-8");
        Row("", "");
        Row("x-no-such", "");
        Row("utf 8", "");
        Row("utf-7", "");
        Row("ibm037", "");
        Row("iso-8859-1x", "");
        QTest::newRow("vertical tab is no blank") << QByteArray("\vutf-8") << QByteArray();
        QTest::newRow("a zero byte inside") << QByteArray("utf-8\0", 6) << QByteArray();
    }

    void labels() {
        QFETCH(QByteArray, label);
        QFETCH(QByteArray, name);
        QCOMPARE(CharsetOfLabel(label), name);
    }
};

QTEST_APPLESS_MAIN(TstCharsetLabel)
#include "tst_uCharsetLabel.moc"
