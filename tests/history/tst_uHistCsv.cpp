// CSV of the history: quoting, the time stamp in local time with its offset,
// and a whole file as a spreadsheet reads it.
#include "history/uHistCsv.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TstHistCsv : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void field_data();
    void field();
    void time_data();
    void time();
    void rows_data();
    void rows();
    void saveWholeFile();
    void saveToAFolderFails();
};

// A fixed zone with no daylight saving, given as a rule: no zone database needed.
void TstHistCsv::initTestCase() {
    qputenv("TZ", "XXX-1");
}

void TstHistCsv::field_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("plain") << "Door"
                           << "Door";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("comma") << "Door, front"
                           << "\"Door, front\"";
    QTest::newRow("quote") << "12\" pipe"
                           << "\"12\"\" pipe\"";
    QTest::newRow("only quotes") << "\"\""
                                 << "\"\"\"\"\"\"";
    QTest::newRow("line feed") << "a\nb"
                               << "\"a\nb\"";
    QTest::newRow("carriage return") << "a\rb"
                                     << "\"a\rb\"";
    QTest::newRow("non-ASCII alone is not quoted") << "Dveře"
                                                   << "Dveře";
    QTest::newRow("semicolon and blanks are not quoted") << " a;b "
                                                         << " a;b ";
}

void TstHistCsv::field() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(HistCsvField(in), out);
}

void TstHistCsv::time_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("milliseconds") << qint64(1797109503123) << "2026-12-12T22:05:03.123+01:00";
    QTest::newRow("whole second") << qint64(1797109503000) << "2026-12-12T22:05:03.000+01:00";
    QTest::newRow("local midnight is the day after UTC's")
        << qint64(1797116400001) << "2026-12-13T00:00:00.001+01:00";
    QTest::newRow("the epoch") << qint64(0) << "1970-01-01T01:00:00.000+01:00";
}

void TstHistCsv::time() {
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(HistCsvTime(ms), text);
}

void TstHistCsv::rows_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("no");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("row");
    const QString T = QStringLiteral("2026-12-12T22:05:03.123+01:00");
    QTest::newRow("state") << int(THistKind::State) << int(THistSide::Input) << 3 << "Dveře" << 1
                           << "" << (T + ",state,input,3,Dveře,1,\r\n").toUtf8();
    QTest::newRow("baseline of an output")
        << int(THistKind::Baseline) << int(THistSide::Output) << 12 << "Fan, \"big\"" << 0 << ""
        << (T + ",baseline,output,12,\"Fan, \"\"big\"\"\",0,\r\n").toUtf8();
    QTest::newRow("a state neither 0 nor 1")
        << int(THistKind::State) << int(THistSide::Input) << 1 << "x" << 7 << ""
        << (T + ",state,input,1,x,7,\r\n").toUtf8();
    QTest::newRow("link") << int(THistKind::Link) << int(THistSide::None) << 0 << "" << 0
                          << "Sock err : 111" << (T + ",link,,,,,Sock err : 111\r\n").toUtf8();
    QTest::newRow("link with a comma") << int(THistKind::Link) << int(THistSide::None) << 0 << ""
                                       << 0 << "a,b" << (T + ",link,,,,,\"a,b\"\r\n").toUtf8();
}

void TstHistCsv::rows() {
    QFETCH(int, kind);
    QFETCH(int, side);
    QFETCH(int, no);
    QFETCH(QString, name);
    QFETCH(int, state);
    QFETCH(QString, text);
    QFETCH(QByteArray, row);
    THistEvent E;
    E.Time = 1797109503123;
    E.Kind = THistKind(kind);
    E.Side = THistSide(side);
    E.No = no;
    E.Name = name;
    E.State = state;
    E.Text = text;
    QCOMPARE(HistCsvRow(E), row);
}

void TstHistCsv::saveWholeFile() {
    THistRing R(2);
    for (int I = 0; I < 3; ++I) {
        THistEvent E;
        E.Time = 1797109503000 + I;
        E.Kind = THistKind::State;
        E.Side = THistSide::Input;
        E.No = 1;
        E.Name = QStringLiteral("Dveře\r\nzadní");
        E.State = I % 2;
        R.Append(E);
    }
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("h.csv"));
    QString Err;
    QVERIFY(HistCsvSave(R, Name, Err));
    QFile F(Name);
    QVERIFY(F.open(QIODevice::ReadOnly));
    const QByteArray Want = QByteArray("\xEF\xBB\xBF") +
                            "time,kind,side,number,name,state,text\r\n" +
                            QStringLiteral("2026-12-12T22:05:03.001+01:00,state,input,1,"
                                           "\"Dveře\r\nzadní\",1,\r\n"
                                           "2026-12-12T22:05:03.002+01:00,state,input,1,"
                                           "\"Dveře\r\nzadní\",0,\r\n")
                                .toUtf8();
    QCOMPARE(F.readAll(), Want);
}

void TstHistCsv::saveToAFolderFails() {
    QTemporaryDir Dir;
    QString Err;
    QVERIFY(!HistCsvSave(THistRing(), Dir.path(), Err));
    QVERIFY(!Err.isEmpty());
}

QTEST_MAIN(TstHistCsv)
#include "tst_uHistCsv.moc"
