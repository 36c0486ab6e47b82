// The command line: the parse alone, and the real program's answers and exit
// status for help, version and mistakes (no window is opened for those).
#include "main/uCmdLine.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

class TstCmdLine : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void relativeFilesAreMadeAbsolute();
    void program_data();
    void program();
};

void TstCmdLine::parse_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("run");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("errPart");

    QTest::newRow("nothing") << QStringList{} << true << 0 << ""
                             << ""
                             << "";
    QTest::newRow("settings") << QStringList{"--settings", "/tmp/a/Hall.ini"} << true << 0
                              << "/tmp/a/Hall.ini"
                              << ""
                              << "";
    QTest::newRow("settings with =")
        << QStringList{"--settings=/tmp/b.ini"} << true << 0 << "/tmp/b.ini"
        << ""
        << "";
    QTest::newRow("record") << QStringList{"--record", "/tmp/r.csv"} << true << 0 << ""
                            << "/tmp/r.csv"
                            << "";
    QTest::newRow("both") << QStringList{"--record", "/tmp/r.csv", "--settings", "/tmp/s.ini"}
                          << true << 0 << "/tmp/s.ini"
                          << "/tmp/r.csv"
                          << "";
    QTest::newRow("Qt's own option passes")
        << QStringList{"-platform", "offscreen"} << true << 0 << ""
        << ""
        << "";
    QTest::newRow("unknown option") << QStringList{"--colour"} << false << 2 << ""
                                    << ""
                                    << "'colour'";
    QTest::newRow("unknown short option") << QStringList{"-x"} << false << 2 << ""
                                          << ""
                                          << "'x'";
    QTest::newRow("settings without a value") << QStringList{"--settings"} << false << 2 << ""
                                              << ""
                                              << "--settings";
    QTest::newRow("record without a value") << QStringList{"--record"} << false << 2 << ""
                                            << ""
                                            << "--record";
    QTest::newRow("an empty file name") << QStringList{"--record="} << false << 2 << ""
                                        << ""
                                        << "--record";
    QTest::newRow("a stray argument") << QStringList{"Hall.ini"} << false << 2 << ""
                                      << ""
                                      << "'Hall.ini'";
    QTest::newRow("help") << QStringList{"--help"} << false << 0 << ""
                          << ""
                          << "";
    QTest::newRow("version") << QStringList{"--version"} << false << 0 << ""
                             << ""
                             << "";
}

void TstCmdLine::parse() {
    QFETCH(QStringList, args);
    QFETCH(bool, run);
    QFETCH(int, exitCode);
    QFETCH(QString, settings);
    QFETCH(QString, record);
    QFETCH(QString, errPart);
    const TCmdLine C = CmdLineParse(QStringList{"dorsena"} + args);
    QCOMPARE(C.Action == TCmdLine::Run, run);
    QCOMPARE(C.ExitCode, exitCode);
    // The rows' files are full paths; Windows puts the current drive before them.
    const auto Full = [](const QString& F) {
        return F.isEmpty() ? F : QFileInfo(F).absoluteFilePath();
    };
    QCOMPARE(C.SettingsFile, Full(settings));
    QCOMPARE(C.RecordFile, Full(record));
    QCOMPARE(C.Err.isEmpty(), errPart.isEmpty());
    QVERIFY2(C.Err.contains(errPart), qPrintable(C.Err));
}

void TstCmdLine::relativeFilesAreMadeAbsolute() {
    const TCmdLine C = CmdLineParse({"dorsena", "--settings", "sub/../Hall.ini"});
    QCOMPARE(C.SettingsFile, QDir::current().absoluteFilePath(QStringLiteral("Hall.ini")));
}

void TstCmdLine::program_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("outPart");
    QTest::addColumn<QString>("errPart");
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "Dorsena 24.6.17.1"
                               << "";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "--settings <FILE>"
                            << "";
    QTest::newRow("unknown option") << QStringList{"--colour", "red"} << 2 << ""
                                    << "Unknown option 'colour'";
    QTest::newRow("missing value") << QStringList{"--settings"} << 2 << ""
                                   << "Missing value after '--settings'";
}

// No display is given: an answer that needed a window could not come.
void TstCmdLine::program() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, outPart);
    QFETCH(QString, errPart);
    QProcess P;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.remove(QStringLiteral("DISPLAY"));
    Env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    P.setProcessEnvironment(Env);
    P.start(QStringLiteral(DORSENA_EXE), args);
    QVERIFY(P.waitForFinished(20000));
    const QString Out = QString::fromLocal8Bit(P.readAllStandardOutput());
    const QString Err = QString::fromLocal8Bit(P.readAllStandardError());
    QCOMPARE(P.exitStatus(), QProcess::NormalExit);
    QCOMPARE(P.exitCode(), exitCode);
    QVERIFY2(Out.contains(outPart), qPrintable(Out));
    QVERIFY2(Err.contains(errPart), qPrintable(Err));
    QCOMPARE(Err.isEmpty(), errPart.isEmpty());
    if (!outPart.isEmpty())
        QCOMPARE(Out.endsWith(u'\n'), true);
}

QTEST_MAIN(TstCmdLine)
#include "tst_uCmdLine.moc"
