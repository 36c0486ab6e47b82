// CSV of the history: quoting, formulas made text, the time stamp in local
// time with its offset (across daylight saving), and a whole file as a
// spreadsheet reads it.
#include "LocalZone.h"
#include "history/uHistCsv.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Why the rows with times cannot run: they are written in Prague's zone.
const char* const NoPrague = "Windows takes the local zone from the system's settings, which a "
                             "test cannot change, and its C runtime reads TZ with the United "
                             "States' rules only";

} // namespace

// Checks the CSV output of the history. HistCsvField quotes and defuses a single cell, and
// HistCsvTime writes a millisecond time as local ISO text with its UTC offset. HistCsvRow joins an
// event's fields into one line, and HistCsvSave writes a whole ring to a file. The slots that
// depend on time need the local zone that initTestCase sets and skip themselves when it could not
// be set, while the field and file-refusal slots run anywhere.
class TstHistCsv : public QObject {
    Q_OBJECT

    bool Prague = false;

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
    void saveNeverOverAFifo();
};

// A zone with daylight saving: the offset of each row is the one in force at
// its own time, also within the hour that autumn repeats.
void TstHistCsv::initTestCase() {
    // The result decides whether time, rows and saveWholeFile run, because their expected texts
    // assume this zone.
    Prague = LocalZoneSet("Europe/Prague");
}

void TstHistCsv::field_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // In these rows a field is quoted when it holds a comma, quote, CR, LF or semicolon, or when
    // it starts a formula, and any quotes inside are doubled.
    QTest::newRow("plain") << "Door"
                           << "Door";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("comma") << "Door, front"
                           << "\"Door, front\"";
    QTest::newRow("quote") << "12\" pipe"
                           << "\"12\"\" pipe\"";
    // The two quotes become four inside the surrounding pair, six in all.
    QTest::newRow("only quotes") << "\"\""
                                 << "\"\"\"\"\"\"";
    QTest::newRow("line feed") << "a\nb"
                               << "\"a\nb\"";
    QTest::newRow("carriage return") << "a\rb"
                                     << "\"a\rb\"";
    QTest::newRow("non-ASCII alone is not quoted") << "Dveře"
                                                   << "Dveře";
    QTest::newRow("blanks are not quoted") << " a b "
                                           << " a b ";
    // A spreadsheet that splits at semicolons (a Czech one) keeps a quoted field whole.
    QTest::newRow("semicolon") << "a;=1+2"
                               << "\"a;=1+2\"";
    // A cell that starts a formula is read as text with a quote before it.
    QTest::newRow("equals") << "=1+2"
                            << "\"'=1+2\"";
    QTest::newRow("plus") << "+420 600"
                          << "\"'+420 600\"";
    QTest::newRow("minus") << "-Door"
                           << "\"'-Door\"";
    QTest::newRow("at") << "@SUM(A1)"
                        << "\"'@SUM(A1)\"";
    // Tab, CR and LF at the start count as formula openers too, and the apostrophe goes before
    // them.
    QTest::newRow("tab") << "\tx"
                         << "\"'\tx\"";
    QTest::newRow("carriage return first") << "\r=1"
                                           << "\"'\r=1\"";
    QTest::newRow("line feed first") << "\n=1"
                                     << "\"'\n=1\"";
    // The full-width equals sign is handled like '='.
    QTest::newRow("full-width equals") << QString::fromUtf8("\xEF\xBC\x9D"
                                                            "1")
                                       << QString::fromUtf8("\"'\xEF\xBC\x9D"
                                                            "1\"");
    // Both rules apply here: the apostrophe comes first, the inner quote is doubled and the whole
    // field is quoted.
    QTest::newRow("formula with quotes and a separator") << "=1+2\";=1+2"
                                                         << "\"'=1+2\"\";=1+2\"";
    // Only the first character matters, so an '=' later in the text needs neither the apostrophe
    // nor quotes.
    QTest::newRow("only in the middle") << "a=1+2"
                                        << "a=1+2";
    // NUL bytes are dropped, as a tile shows none; a formula behind them is still caught.
    QTest::newRow("NUL inside") << QStringLiteral("Do") + QChar(0) + QStringLiteral("or") << "Door";
    // NULs are removed before the first character is tested, so the '=1' behind one is still
    // prefixed.
    QTest::newRow("NUL before a formula") << QChar(0) + QStringLiteral("=1") << "\"'=1\"";
    // A field made only of NULs becomes empty, not a quoted empty string.
    QTest::newRow("only NUL") << QString(3, QChar(0)) << "";
}

void TstHistCsv::field() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(HistCsvField(in), out);
}

void TstHistCsv::time_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    // The offset is the one in force at that instant, +01:00 in winter and +02:00 in summer.
    // Milliseconds are written as three digits even when they are zero.
    QTest::newRow("winter") << qint64(1797109503123) << "2026-12-12T22:05:03.123+01:00";
    QTest::newRow("whole second") << qint64(1797109503000) << "2026-12-12T22:05:03.000+01:00";
    // The date is the local one: one millisecond after local midnight is still the previous day in
    // UTC.
    QTest::newRow("local midnight is the day after UTC's")
        << qint64(1797116400001) << "2026-12-13T00:00:00.001+01:00";
    QTest::newRow("summer") << qint64(1782900000000) << "2026-07-01T12:00:00.000+02:00";
    // Rows in this order: the second of each pair follows the first within
    // one second, as busy rows do.
    QTest::newRow("last moment of winter time")
        << qint64(1774745999999) << "2026-03-29T01:59:59.999+01:00";
    // In spring the clock skips an hour, so one millisecond after 01:59:59.999 the local time
    // reads 03:00:00.000.
    QTest::newRow("first of summer time")
        << qint64(1774746000000) << "2026-03-29T03:00:00.000+02:00";
    QTest::newRow("the repeated hour, first time")
        << qint64(1792888200000) << "2026-10-25T02:30:00.000+02:00";
    QTest::newRow("last moment of summer time")
        << qint64(1792889999999) << "2026-10-25T02:59:59.999+02:00";
    // In autumn the hour from 02:00 is repeated, and only the offset tells the two 02:30 rows
    // apart.
    QTest::newRow("first of winter time")
        << qint64(1792890000000) << "2026-10-25T02:00:00.000+01:00";
    QTest::newRow("the repeated hour, second time")
        << qint64(1792891800000) << "2026-10-25T02:30:00.000+01:00";
    // Zero is formatted like any other time, with this zone's winter offset.
    QTest::newRow("the epoch") << qint64(0) << "1970-01-01T01:00:00.000+01:00";
}

void TstHistCsv::time() {
    if (!Prague)
        QSKIP(NoPrague);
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
    // The columns are time, kind, side, number, name, state and text. A state row leaves text
    // empty, so the line ends with a ',' before CRLF.
    QTest::newRow("state") << int(THistKind::State) << int(THistSide::Input) << 3 << "Dveře" << 1
                           << "" << (T + ",state,input,3,Dveře,1,\r\n").toUtf8();
    QTest::newRow("baseline of an output")
        << int(THistKind::Baseline) << int(THistSide::Output) << 12 << "Fan, \"big\"" << 0 << ""
        << (T + ",baseline,output,12,\"Fan, \"\"big\"\"\",0,\r\n").toUtf8();
    QTest::newRow("a state neither 0 nor 1")
        << int(THistKind::State) << int(THistSide::Input) << 1 << "x" << 7 << ""
        << (T + ",state,input,1,x,7,\r\n").toUtf8();
    // A link row leaves side, number, name and state empty even though the event holds 0 for them.
    QTest::newRow("link") << int(THistKind::Link) << int(THistSide::None) << 0 << "" << 0
                          << "Sock err : 111" << (T + ",link,,,,,Sock err : 111\r\n").toUtf8();
    // The name '-x' gets the formula prefix, but the state -1 is written as a bare number.
    QTest::newRow("a state of -1 stays a number")
        << int(THistKind::State) << int(THistSide::Input) << 2 << "-x" << -1 << ""
        << (T + ",state,input,2,\"'-x\",-1,\r\n").toUtf8();
    QTest::newRow("link with a comma") << int(THistKind::Link) << int(THistSide::None) << 0 << ""
                                       << 0 << "a,b" << (T + ",link,,,,,\"a,b\"\r\n").toUtf8();
}

void TstHistCsv::rows() {
    if (!Prague)
        QSKIP(NoPrague);
    QFETCH(int, kind);
    QFETCH(int, side);
    QFETCH(int, no);
    QFETCH(QString, name);
    QFETCH(int, state);
    QFETCH(QString, text);
    QFETCH(QByteArray, row);
    THistEvent E;
    // With one fixed time for every event, each expected row begins with the same text T.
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
    if (!Prague)
        QSKIP(NoPrague);
    // The ring takes three events, but the expected file holds only the times ending in 001 and
    // 002, oldest first, so the first event is gone.
    THistRing R(2);
    for (int I = 0; I < 3; ++I) {
        THistEvent E;
        E.Time = 1797109503000 + I;
        E.Kind = THistKind::State;
        E.Side = THistSide::Input;
        E.No = 1;
        // A CRLF inside a name stays within the quoted field and does not end the row.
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
    // Three fixed bytes come before the header line, and every line, the header included, ends
    // with CRLF.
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
    // Even an empty ring fails when the target is a directory, and Err must say why.
    QVERIFY(!HistCsvSave(THistRing(), Dir.path(), Err));
    QVERIFY(!Err.isEmpty());
}

// The file is saved through a new one renamed over the name: never over
// anything but a regular file.
void TstHistCsv::saveNeverOverAFifo() {
    QTemporaryDir Dir;
    const QString Fifo = Dir.filePath(QStringLiteral("fifo"));
    // The test is skipped when mkfifo fails or leaves a regular file, because then there is no
    // FIFO to test against.
    if (QProcess::execute(QStringLiteral("mkfifo"), {Fifo}) != 0 || QFileInfo(Fifo).isFile())
        QSKIP("this system has no FIFOs");
    QString Err;
    QVERIFY(!HistCsvSave(THistRing(), Fifo, Err));
    // The refusal comes before any write: afterwards the FIFO still exists and is still not a
    // regular file.
    QCOMPARE(Err, QStringLiteral("not a regular file"));
    QVERIFY(QFileInfo::exists(Fifo));
    QVERIFY(!QFileInfo(Fifo).isFile());
}

QTEST_MAIN(TstHistCsv)
#include "tst_uHistCsv.moc"
