// The command line: the parse alone, and the real program's answers and exit
// status for help, version and mistakes (no window is opened for those).
#include "RunsUnderWine.h"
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
    // Each argument that starts with "@" loses the "@" and gets Dir put in front; others pass
    // unchanged. For example, with Dir "/tmp/q", "@/folder" becomes "/tmp/q/folder" and "--record"
    // stays as it is.
    QStringList Out;
    for (const QString& A : Args)
        Out.append(A.startsWith(u'@') ? Dir + A.mid(1) : A);
    return Out;
}

// Where the system has devices as files, and sees them as no regular files.
bool IsDevice(const QString& Path) {
    // The result is true only for a path that exists and is neither a file nor a folder. A missing
    // path gives false, so rows that need that device are left out.
    const QFileInfo Info(Path);
    return Info.exists() && !Info.isFile() && !Info.isDir();
}

} // namespace

// The parse rows call CmdLineParse directly, and the program rows start the built DORSENA_EXE as a
// child process. The Tmp folder and the HasFifo and HasLink flags are set once in initTestCase;
// the _data slots read the flags to decide which rows exist.
class TstCmdLine : public QObject {
    Q_OBJECT

    QTemporaryDir Tmp;
    // This is true only when mkfifo succeeded and IsDevice sees the result as no regular file.
    bool HasFifo = false;
    // This is true only when QFile::link worked and the result is a real symbolic link, not a
    // shortcut file.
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
    void bridgeOptions_data();
    void bridgeOptions();
    void password_data();
    void password();
    void headlessEndsOnRequest();
};

// A regular file, a folder, a FIFO and a link to the regular file, where the
// system has them.
void TstCmdLine::initTestCase() {
    // Every "@" name in the rows is placed under this folder, so the folder must exist before any
    // of the _data slots run; QtTest runs initTestCase before them.
    QVERIFY(Tmp.isValid());
    // The file is opened for writing and closed at once, which leaves an empty regular file; it
    // serves as a settings file and as the link's target.
    QFile F(Tmp.filePath(QStringLiteral("s.ini")));
    QVERIFY(F.open(QIODevice::WriteOnly));
    F.close();
    QVERIFY(QDir(Tmp.path()).mkdir(QStringLiteral("folder")));
    const QString Fifo = Tmp.filePath(QStringLiteral("fifo"));
    // mkfifo is run as an outside program. Where it is missing or fails, execute does not return
    // 0, HasFifo stays false, and the FIFO rows are never added.
    HasFifo = QProcess::execute(QStringLiteral("mkfifo"), {Fifo}) == 0 && IsDevice(Fifo);
    // The link is given a .csv name so that a row can pass it as a record that is really the
    // settings file.
    const QString Link = Tmp.filePath(QStringLiteral("link.csv"));
    // Windows makes a shortcut, which is a file of its own.
    HasLink = QFile::link(Tmp.filePath(QStringLiteral("s.ini")), Link) &&
              QFileInfo(Link).isSymbolicLink();
}

// "run" is whether Action is Run. "settings" and "record" are the expected files, empty when not
// given. "errPart" must appear in Err, and an empty errPart means Err must be empty too.
void TstCmdLine::parse_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("run");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("errPart");

    // With no arguments the parse runs with no files named and no error.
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
    // Qt's own "-platform" option and its value are let through rather than refused as unknown.
    QTest::newRow("Qt's own option passes")
        << QStringList{"-platform", "offscreen"} << true << 0 << ""
        << ""
        << "";
    // An unknown option gives exit code 2, and the error quotes its name without the dashes.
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
    // "--record=" with nothing after the "=" counts as a missing value, and the error names the
    // option.
    QTest::newRow("an empty file name") << QStringList{"--record="} << false << 2 << ""
                                        << ""
                                        << "--record";
    // A bare argument that is no option is refused, quoted as given.
    QTest::newRow("a stray argument") << QStringList{"Hall.ini"} << false << 2 << ""
                                      << ""
                                      << "'Hall.ini'";
    // Help and version end the program with exit code 0, and Err stays empty.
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
    // The list starts with a program name, as argv does, because CmdLineParse is handed the whole
    // argument list.
    const TCmdLine C = CmdLineParse(QStringList{"dorsena"} + args);
    QCOMPARE(C.Action == TCmdLine::Run, run);
    QCOMPARE(C.ExitCode, exitCode);
    // The rows' files are full paths; Windows puts the current drive before them.
    const auto Full = [](const QString& F) {
        // An empty expected file stays empty, so "not given" is compared as an empty string rather
        // than as a path.
        return F.isEmpty() ? F : QFileInfo(F).absoluteFilePath();
    };
    QCOMPARE(C.SettingsFile, Full(settings));
    QCOMPARE(C.RecordFile, Full(record));
    // This line and the next check both ways: Err is empty exactly when no part is expected, and
    // an empty errPart is contained in any text.
    QCOMPARE(C.Err.isEmpty(), errPart.isEmpty());
    QVERIFY2(C.Err.contains(errPart), qPrintable(C.Err));
}

void TstCmdLine::relativeFilesAreMadeAbsolute() {
    // The path is relative and holds "..", and "sub" need not exist. The result is the cleaned
    // absolute path against the current folder, so "sub/../Hall.ini" becomes <current>/Hall.ini.
    const TCmdLine C = CmdLineParse({"dorsena", "--settings", "sub/../Hall.ini"});
    QCOMPARE(C.SettingsFile, QDir::current().absoluteFilePath(QStringLiteral("Hall.ini")));
}

// Every string in errParts must appear in Err; an empty list means the arguments are accepted and
// the parse runs.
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
    // Naming one file for both options is refused, and the error names both options and the file.
    QTest::newRow("the same file twice")
        << QStringList{"--record", "@/s.ini", "--settings", "@/s.ini"}
        << QStringList{"--record", "--settings", "@/s.ini", "the same file"};
    // new.ini does not exist, yet "@/folder/../new.ini" cleans to "@/new.ini". The clash is
    // therefore found from the cleaned names, not by looking at a file on disk.
    QTest::newRow("the same file, not there yet, named two ways")
        << QStringList{"--settings", "@/new.ini", "--record", "@/folder/../new.ini"}
        << QStringList{"--record", "--settings", "@/new.ini", "the same file"};
    // The record is a link whose target is the settings file; the error names both the settings
    // file and the link.
    if (HasLink)
        QTest::newRow("the record a link to the settings")
            << QStringList{"--settings", "@/s.ini", "--record", "@/link.csv"}
            << QStringList{"--record", "--settings", "@/s.ini", "@/link.csv", "the same file"};
    // The usual settings file of this test is @/usual/Dorsena.ini.
    QTest::newRow("the record the usual settings file")
        << QStringList{"--record", "@/usual/../usual/Dorsena.ini"}
        << QStringList{"--record", "@/usual/Dorsena.ini", "used without '--settings'"};
    // The usual settings file may be the record when --settings names another file, since the
    // usual one is then not in use.
    QTest::newRow("the usual settings file, not in use with --settings")
        << QStringList{"--record", "@/usual/Dorsena.ini", "--settings", "@/s.ini"} << QStringList();
    // A record in a subfolder that does not exist yet is accepted.
    QTest::newRow("a regular file and a new one")
        << QStringList{"--settings", "@/s.ini", "--record", "@/new/r.csv"} << QStringList();
}

// Refused before anything is opened, naming the option and the file.
void TstCmdLine::files() {
    QFETCH(QStringList, args);
    QFETCH(QStringList, errParts);
    // The second argument gives the path taken as the usual settings file, so the rows about
    // "@/usual/Dorsena.ini" can clash with it.
    const TCmdLine C = CmdLineParse(QStringList{"dorsena"} + InDir(args, Tmp.path()),
                                    {Tmp.filePath(QStringLiteral("usual/Dorsena.ini"))});
    // A refused row ends with Action Exit and CmdLineUsageExit, and an accepted row runs with exit
    // code 0.
    QCOMPARE(C.Action, errParts.isEmpty() ? TCmdLine::Run : TCmdLine::Exit);
    QCOMPARE(C.ExitCode, errParts.isEmpty() ? 0 : CmdLineUsageExit);
    // The expected parts are expanded against the cleaned Tmp path, because the errors show
    // cleaned paths; the row "@/usual/../usual/Dorsena.ini" expects "@/usual/Dorsena.ini".
    for (const QString& Part : InDir(errParts, QDir::cleanPath(Tmp.path())))
        QVERIFY2(C.Err.contains(Part), qPrintable(C.Err));
}

// "outPart" must appear in the program's standard output and "errPart" in its standard error.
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
    QTest::newRow("--help names the bridge")
        << QStringList{"--help"} << 0 << "--mqtt-discovery <PREFIX>"
        << "";
    // Headless with a settings path under a folder that does not exist is refused with exit code
    // 2.
    QTest::newRow("--headless without its settings file")
        << QStringList{"--headless", "--settings", "/nonexistent/Hall.ini"} << 2 << ""
        << "no settings file";
    // A password written into the broker URL is refused, and the message points to
    // --mqtt-password-file.
    QTest::newRow("a wrong bridge option")
        << QStringList{"--headless", "--mqtt", "mqtt://u:pw@h"} << 2 << ""
        << "--mqtt-password-file";
    if (IsDevice(QStringLiteral("/dev/null")))
        QTest::newRow("a device as the settings")
            << QStringList{"--settings", "/dev/null"} << 2 << ""
            << "'/dev/null', which is not a regular file";
    if (HasFifo)
        QTest::newRow("a FIFO as the record: refused at once")
            << QStringList{"--record", "@/fifo"} << 2 << ""
            << "which is not a regular file";
    // The record names Dorsena.ini in the program's own folder, which these rows treat as its
    // usual settings file; without --settings this is refused.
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
    // With no display variables and the xcb platform forced, any answer that tried to open a
    // window would fail. A passing row therefore shows that help, version and mistakes are
    // answered without one.
    Env.remove(QStringLiteral("DISPLAY"));
    Env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    P.setProcessEnvironment(Env);
    P.start(QStringLiteral(DORSENA_EXE), InDir(args, Tmp.path()));
    // The test fails if the program has not ended within 20 seconds.
    QVERIFY(P.waitForFinished(20000));
    const QString Out = QString::fromLocal8Bit(P.readAllStandardOutput());
    const QString Err = QString::fromLocal8Bit(P.readAllStandardError());
    // NormalExit rules out a crash, so the exit code compared next is the one the program chose.
    QCOMPARE(P.exitStatus(), QProcess::NormalExit);
    QCOMPARE(P.exitCode(), exitCode);
    QVERIFY2(Out.contains(outPart), qPrintable(Out));
    QVERIFY2(Err.contains(errPart), qPrintable(Err));
    // Standard error must be empty when no error is expected, so help and version write nothing
    // there.
    QCOMPARE(Err.isEmpty(), errPart.isEmpty());
    // Any expected output must end with a line end.
    if (!outPart.isEmpty())
        QCOMPARE(Out.endsWith(u'\n'), true);
}

// "discovery" is the expected prefix, "commands" and "headless" are the expected flags, and
// "address" is the expected text. These columns are read only for accepted rows.
void TstCmdLine::bridgeOptions_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("errPart");
    QTest::addColumn<QString>("discovery");
    QTest::addColumn<bool>("commands");
    QTest::addColumn<bool>("headless");
    QTest::addColumn<QString>("address");

    const QString Url = QStringLiteral("mqtt://broker.lan/plant/hall");
    QTest::newRow("--mqtt alone") << QStringList{"--mqtt", Url} << ""
                                  << "" << false << false << "";
    // --mqtt-discovery followed by another option takes no value and falls back to
    // "homeassistant".
    QTest::newRow("discovery without a value, then another option")
        << QStringList{"--mqtt", Url, "--mqtt-discovery", "--headless"} << ""
        << "homeassistant" << false << true << "";
    QTest::newRow("discovery last, without a value")
        << QStringList{"--mqtt-commands", "--mqtt", Url, "--mqtt-discovery"} << ""
        << "homeassistant" << true << false << "";
    QTest::newRow("discovery with a value")
        << QStringList{"--mqtt-discovery", "hass", "--mqtt", Url} << ""
        << "hass" << false << false << "";
    QTest::newRow("discovery with =") << QStringList{"--mqtt", Url, "--mqtt-discovery=ha/x"} << ""
                                      << "ha/x" << false << false << "";
    // An empty value after "=" is an error, not the fallback prefix.
    QTest::newRow("discovery with an empty value")
        << QStringList{"--mqtt", Url, "--mqtt-discovery="} << "the prefix '' cannot"
        << "" << false << false << "";
    QTest::newRow("discovery with a wildcard")
        << QStringList{"--mqtt", Url, "--mqtt-discovery", "ha/#"} << "wildcards"
        << "" << false << false << "";
    QTest::newRow("headless with an address")
        << QStringList{"--headless", "--address", "192.168.1.254:8080"} << ""
        << "" << false << true << "192.168.1.254:8080";
    QTest::newRow("an address without --headless")
        << QStringList{"--address", "192.168.1.254"} << "--address goes with --headless"
        << "" << false << false << "";
    // Both this row and the next keep --headless, so only the address itself is refused: a URL,
    // and port 0.
    QTest::newRow("an address that is none")
        << QStringList{"--headless", "--address", "http://x/y"} << "is not an address"
        << "" << false << true << "";
    QTest::newRow("an address with port 0")
        << QStringList{"--headless", "--address", "10.0.0.1:0"} << "is not an address"
        << "" << false << true << "";
    QTest::newRow("commands without --mqtt")
        << QStringList{"--mqtt-commands"} << "--mqtt-commands goes with --mqtt"
        << "" << false << false << "";
    QTest::newRow("discovery without --mqtt")
        << QStringList{"--mqtt-discovery"} << "--mqtt-discovery goes with --mqtt"
        << "" << false << false << "";
    QTest::newRow("a CA for a plain broker")
        << QStringList{"--mqtt", Url, "--mqtt-ca", "/etc/hostname"} << "is for an mqtts://"
        << "" << false << false << "";
#ifdef Q_OS_WIN
    const char* const StoreUnread = "--mqtt-ca FILE";
#else
    const char* const StoreUnread = "";
#endif
    QTest::newRow("TLS without a CA: the system's store where it can be read")
        << QStringList{"--mqtt", "mqtts://broker.lan/plant/hall"} << StoreUnread << "" << false
        << false << "";
    QTest::newRow("a password in the URL")
        << QStringList{"--mqtt", "mqtt://u:pw@h"} << "--mqtt-password-file"
        << "" << false << false << "";
    // --mqtt as the last argument, with nothing after it, is a missing value.
    QTest::newRow("--mqtt without a value") << QStringList{"--mqtt"} << "Missing value"
                                            << "" << false << false << "";
}

void TstCmdLine::bridgeOptions() {
    QFETCH(QStringList, args);
    QFETCH(QString, errPart);
    const TCmdLine C = CmdLineParse(QStringList{"dorsena"} + args);
    // The parse runs exactly when no error part is expected.
    QCOMPARE(C.Action == TCmdLine::Run, errPart.isEmpty());
    QVERIFY2(C.Err.contains(errPart), qPrintable(C.Err));
    // Error rows check only the exit code; the bridge fields of a refused parse are not compared.
    if (!errPart.isEmpty()) {
        QCOMPARE(C.ExitCode, CmdLineUsageExit);
        return;
    }
    // QTEST compares each field with the column of that name in the current row.
    QTEST(C.Bridge.Discovery, "discovery");
    QTEST(C.Bridge.Commands, "commands");
    QTEST(C.Headless, "headless");
    QTEST(C.Address, "address");
    if (C.Mqtt) {
        QCOMPARE(C.Bridge.Url.Host, QStringLiteral("broker.lan"));
        QCOMPARE(C.Bridge.Url.Base, QStringLiteral("plant/hall"));
        QCOMPARE(C.Bridge.Version, DorsenaVersion());
    }
}

void TstCmdLine::password_data() {
    QTest::addColumn<QString>("url");
    // A null array means no --mqtt-password-file is passed; every row that passes one holds some
    // text.
    QTest::addColumn<QByteArray>("file"); // its text; null: no --mqtt-password-file
    // An empty "env" means MqttPasswordVar is unset for the parse.
    QTest::addColumn<QString>("env");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("errPart");

    // The trailing "\r\n" is dropped, leaving "s3cret".
    QTest::newRow("from the file, its line end dropped")
        << "mqtt://u@h" << QByteArray("s3cret\r\n") << ""
        << "s3cret"
        << "";
    // Only the text before the first line end is the password; "more" is ignored.
    QTest::newRow("the first line only") << "mqtt://u@h" << QByteArray("pässword\nmore") << ""
                                         << "pässword"
                                         << "";
    QTest::newRow("from the variable") << "mqtt://u@h" << QByteArray() << "fromenv"
                                       << "fromenv"
                                       << "";
    // When both are given, the file's text wins over the variable.
    QTest::newRow("the file before the variable") << "mqtt://u@h" << QByteArray("file") << "fromenv"
                                                  << "file"
                                                  << "";
    QTest::newRow("neither") << "mqtt://u@h" << QByteArray() << ""
                             << ""
                             << "";
    // Without a user in the URL the variable is ignored, with no error and an empty password.
    QTest::newRow("the variable without a user: unused") << "mqtt://h" << QByteArray() << "fromenv"
                                                         << ""
                                                         << "";
    // A password file is refused when the URL has no user name.
    QTest::newRow("a file without a user") << "mqtt://h" << QByteArray("pw") << ""
                                           << ""
                                           << "needs a user name";
}

void TstCmdLine::password() {
    QFETCH(QString, url);
    QFETCH(QByteArray, file);
    QFETCH(QString, env);
    QTemporaryDir Dir;
    QStringList Args{"dorsena", "--mqtt", url};
    // isNull, not isEmpty, decides whether the file option is passed.
    if (!file.isNull()) {
        // F lives only inside this block, so it is closed and its text written out before
        // CmdLineParse reads it.
        QFile F(Dir.filePath(QStringLiteral("pw")));
        QVERIFY(F.open(QIODevice::WriteOnly));
        F.write(file);
        Args << "--mqtt-password-file" << F.fileName();
    }
    // The variable is saved, then set or unset for the parse, then put back as it was. Had tells
    // an unset variable from one set to an empty value, so later rows and tests see the process's
    // own environment.
    const QByteArray Saved = qgetenv(MqttPasswordVar);
    const bool Had = qEnvironmentVariableIsSet(MqttPasswordVar);
    if (env.isEmpty())
        qunsetenv(MqttPasswordVar);
    else
        qputenv(MqttPasswordVar, env.toUtf8());
    const TCmdLine C = CmdLineParse(Args);
    if (Had)
        qputenv(MqttPasswordVar, Saved);
    else
        qunsetenv(MqttPasswordVar);
    QFETCH(QString, errPart);
    QVERIFY2(C.Err.contains(errPart), qPrintable(C.Err));
    QCOMPARE(C.Action == TCmdLine::Run, errPart.isEmpty());
    if (errPart.isEmpty())
        QTEST(C.Bridge.Password, "password");
    // The password is named nowhere the user would see it.
    QVERIFY(file.isEmpty() || !C.Err.contains(QString::fromUtf8(file)));

    // A password file that does not exist is reported for every row, even one whose URL has no
    // user.
    const TCmdLine Missing =
        CmdLineParse({"dorsena", "--mqtt", url, "--mqtt-password-file", Dir.filePath("none")});
    QVERIFY2(Missing.Err.contains(QStringLiteral("cannot read the password file")),
             qPrintable(Missing.Err));
}

// Without a display, the program runs headless, watches the address given and
// ends in order on the system's request.
void TstCmdLine::headlessEndsOnRequest() {
    // The stop request used below only reaches a program that has windows, so the test is skipped
    // under Wine.
    if (RunsUnderWine())
        QSKIP("the request reaches a program's windows, and Wine without a display makes none "
              "(e2e_bridge stops the program with taskkill under Wine on a display)");
    QTemporaryDir Dir;
    const QString Record = Dir.filePath(QStringLiteral("r.csv"));
    QProcess P;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.remove(QStringLiteral("DISPLAY"));
    Env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    Env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    P.setProcessEnvironment(Env);
    P.setWorkingDirectory(Dir.path());
    // none.ini does not exist in the temporary folder; the last check shows the headless run does
    // not create it.
    P.start(QStringLiteral(DORSENA_EXE), {"--headless", "--address", "127.0.0.1:1", "--settings",
                                          Dir.filePath("none.ini"), "--record", Record});
    // Only the start is waited for here; readiness is judged from the record.
    QVERIFY(P.waitForStarted(10000));
    // It has started once its record holds the run's Start.
    QVERIFY(QTest::qWaitFor(
        [&] {
            QFile F(Record);
            // The record is polled until it holds the run's Start line, for at most 10 seconds.
            return F.open(QIODevice::ReadOnly) && F.readAll().contains(",link,,,,,Start");
        },
        10000));
    // terminate asks the program to end rather than killing it; on Unix Qt sends SIGTERM.
    P.terminate();
    QVERIFY(P.waitForFinished(5000));
    // A normal exit with code 0 shows the request was handled. A process killed by the signal
    // would report CrashExit.
    QCOMPARE(P.exitStatus(), QProcess::NormalExit);
    QCOMPARE(P.exitCode(), 0);
    // Headless writes no settings file.
    QVERIFY(!QFile::exists(Dir.filePath("none.ini")));
}

// QTEST_MAIN gives the test a main function that creates the application object and runs the
// slots.
QTEST_MAIN(TstCmdLine)
#include "tst_uCmdLine.moc"
