// The command line: the parse alone, and the real program's answers and exit
// status for help, version and mistakes (no window is opened for those).
#include "main/uCmdLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Rows name their files under "@" (the test's folder), made in initTestCase.
QStringList InDir(const QStringList& Args, const QString& Dir) {
    QStringList Out;
    for (const QString& A : Args)
        Out.append(QString(A).replace(u'@', Dir));
    return Out;
}

// Where the system has devices as files, and sees them as no regular files.
bool IsDevice(const QString& Path) {
    const QFileInfo Info(Path);
    return Info.exists() && !Info.isFile() && !Info.isDir();
}

} // namespace

class TstCmdLine : public QObject {
    Q_OBJECT

    QTemporaryDir Tmp;
    bool HasFifo = false;
    bool HasLink = false;

private slots:
    void initTestCase();
    void parse_data();
    void parse();
    void relativeFilesAreMadeAbsolute();
    void files_data();
    void files();
    void program_data();
    void program();
};

// A regular file, a folder, a FIFO and a link to the regular file, where the
// system has them.
void TstCmdLine::initTestCase() {
    QVERIFY(Tmp.isValid());
    QFile F(Tmp.filePath(QStringLiteral("s.ini")));
    QVERIFY(F.open(QIODevice::WriteOnly));
    F.close();
    QVERIFY(QDir(Tmp.path()).mkdir(QStringLiteral("folder")));
    const QString Fifo = Tmp.filePath(QStringLiteral("fifo"));
    HasFifo = QProcess::execute(QStringLiteral("mkfifo"), {Fifo}) == 0 && IsDevice(Fifo);
    const QString Link = Tmp.filePath(QStringLiteral("link.csv"));
    // Windows makes a shortcut, which is a file of its own.
    HasLink = QFile::link(Tmp.filePath(QStringLiteral("s.ini")), Link) &&
              QFileInfo(Link).isSymbolicLink();
}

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

void TstCmdLine::files_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("errParts"); // empty: accepted
    QTest::newRow("settings naming a folder")
        << QStringList{"--settings", "@/folder"}
        << QStringList{"--settings", "@/folder", "not a regular file"};
    QTest::newRow("record naming a folder")
        << QStringList{"--record", "@/folder"}
        << QStringList{"--record", "@/folder", "not a regular file"};
    if (IsDevice(QStringLiteral("/dev/null"))) {
        QTest::newRow("settings naming a device")
            << QStringList{"--settings", "/dev/null"}
            << QStringList{"--settings", "/dev/null", "not a regular file"};
        QTest::newRow("record naming a device")
            << QStringList{"--record", "/dev/full"}
            << QStringList{"--record", "/dev/full", "not a regular file"};
    }
    if (HasFifo) {
        QTest::newRow("settings naming a FIFO")
            << QStringList{"--settings", "@/fifo"}
            << QStringList{"--settings", "@/fifo", "not a regular file"};
        QTest::newRow("record naming a FIFO")
            << QStringList{"--record", "@/fifo"}
            << QStringList{"--record", "@/fifo", "not a regular file"};
    }
    QTest::newRow("the same file twice")
        << QStringList{"--record", "@/s.ini", "--settings", "@/s.ini"}
        << QStringList{"--record", "--settings", "@/s.ini", "the same file"};
    QTest::newRow("the same file, not there yet, named two ways")
        << QStringList{"--settings", "@/new.ini", "--record", "@/folder/../new.ini"}
        << QStringList{"--record", "--settings", "@/new.ini", "the same file"};
    if (HasLink)
        QTest::newRow("the record a link to the settings")
            << QStringList{"--settings", "@/s.ini", "--record", "@/link.csv"}
            << QStringList{"--record", "--settings", "@/s.ini", "@/link.csv", "the same file"};
    // The usual settings file of this test is @/usual/Dorsena.ini.
    QTest::newRow("the record the usual settings file")
        << QStringList{"--record", "@/usual/../usual/Dorsena.ini"}
        << QStringList{"--record", "@/usual/Dorsena.ini", "used without '--settings'"};
    QTest::newRow("the usual settings file, not in use with --settings")
        << QStringList{"--record", "@/usual/Dorsena.ini", "--settings", "@/s.ini"} << QStringList();
    QTest::newRow("a regular file and a new one")
        << QStringList{"--settings", "@/s.ini", "--record", "@/new/r.csv"} << QStringList();
}

// Refused before anything is opened, naming the option and the file.
void TstCmdLine::files() {
    QFETCH(QStringList, args);
    QFETCH(QStringList, errParts);
    const TCmdLine C = CmdLineParse(QStringList{"dorsena"} + InDir(args, Tmp.path()),
                                    {Tmp.filePath(QStringLiteral("usual/Dorsena.ini"))});
    QCOMPARE(C.Action, errParts.isEmpty() ? TCmdLine::Run : TCmdLine::Exit);
    QCOMPARE(C.ExitCode, errParts.isEmpty() ? 0 : CmdLineUsageExit);
    for (const QString& Part : InDir(errParts, QDir::cleanPath(Tmp.path())))
        QVERIFY2(C.Err.contains(Part), qPrintable(C.Err));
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
    if (IsDevice(QStringLiteral("/dev/null")))
        QTest::newRow("a device as the settings")
            << QStringList{"--settings", "/dev/null"} << 2 << ""
            << "'/dev/null', which is not a regular file";
    if (HasFifo)
        QTest::newRow("a FIFO as the record: refused at once")
            << QStringList{"--record", "@/fifo"} << 2 << ""
            << "which is not a regular file";
    QTest::newRow("the record the settings file beside the program")
        << QStringList{"--record", QFileInfo(QStringLiteral(DORSENA_EXE)).absolutePath() +
                                       QStringLiteral("/Dorsena.ini")}
        << 2 << ""
        << "used without '--settings'";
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
    P.start(QStringLiteral(DORSENA_EXE), InDir(args, Tmp.path()));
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
