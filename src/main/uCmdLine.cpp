#include "main/uCmdLine.h"

#include "bridge/uBridgeDiscovery.h"
#include "bridge/uMqttCli.h"
#include "platform/uFileIdentity.h"
#include "platform/uTlsSystemRoots.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// Qt's own options, read by the application object once the command line has
// been accepted here; with a value, then without one.
const char* const QtValueOptions[] = {
    "platform",     "platformpluginpath", "platformtheme", "plugin",     "qwindowgeometry",
    "qwindowtitle", "qwindowicon",        "style",         "stylesheet", "session",
    "display",      "geometry",           "title",         "name",       "visual"};
const char* const QtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

void AddHidden(QCommandLineParser& P, const char* Name, const QString& ValueName) {
    QCommandLineOption O(QString::fromLatin1(Name), QString(), ValueName);
    O.setFlags(QCommandLineOption::HiddenFromHelp);
    P.addOption(O);
}

const QString DiscoveryOption = QStringLiteral("mqtt-discovery");

// --mqtt-discovery takes a value only when one follows ("--mqtt-discovery
// hass"), which the parser cannot tell by itself: the value is joined to the
// option, or the default given, before it parses.
QStringList DiscoveryValueJoin(QStringList Args) {
    for (qsizetype I = 1; I < Args.size(); ++I) {
        const QString& A = Args[I];
        if (A != QLatin1String("--") + DiscoveryOption && A != u'-' + DiscoveryOption)
            continue;
        QString Value = QLatin1String(BridgeDiscoveryDefault);
        if (I + 1 < Args.size() && !Args[I + 1].startsWith(u'-'))
            Value = Args.takeAt(I + 1);
        Args[I] = QLatin1String("--") + DiscoveryOption + u'=' + Value;
    }
    return Args;
}

// HOST[:PORT], as the address field takes it.
bool AddressCheck(const QString& A) {
    const QUrl U(QStringLiteral("http://") + A, QUrl::StrictMode);
    return !A.isEmpty() && U.isValid() && !U.host().isEmpty() && U.userInfo().isEmpty() &&
           U.path().isEmpty() && !U.hasQuery() && !U.hasFragment() && U.port(-1) != 0 &&
           !A.contains(u' ');
}

// The first line of the file, or the variable; empty when neither gives one.
bool PasswordRead(const QString& File, QString& Password, QString& Err) {
    if (File.isEmpty()) {
        Password = qEnvironmentVariable(MqttPasswordVar);
        return true;
    }
    QFile F(File);
    if (!F.open(QIODevice::ReadOnly)) {
        Err = QStringLiteral("cannot read the password file '%1': %2").arg(File, F.errorString());
        return false;
    }
    QByteArray Line = F.readLine(64 * 1024);
    while (Line.endsWith('\n') || Line.endsWith('\r'))
        Line.chop(1);
    Password = QString::fromUtf8(Line);
    return true;
}

} // namespace

QString DorsenaVersion() {
    return QStringLiteral("%1.%2.%3.%4")
        .arg(DORSENA_VERSION_MAJOR)
        .arg(DORSENA_VERSION_MINOR)
        .arg(DORSENA_VERSION_RELEASE)
        .arg(DORSENA_VERSION_BUILD);
}

TCmdLine CmdLineParse(const QStringList& Args, const QStringList& UsualSettings) {
    TCmdLine R;
    QCommandLineParser P;
    // Qt's options come with one dash ("-platform offscreen").
    P.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    P.setApplicationDescription(
        QStringLiteral("Watches one networked digital I/O module of the Tarvo family."));
    const QCommandLineOption Help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and exits."));
    const QCommandLineOption Version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version and exits."));
    const QCommandLineOption Settings(
        QStringLiteral("settings"),
        QStringLiteral("Uses FILE as the settings file instead of Dorsena.ini in its usual place "
                       "(one file per module; created at close when missing)."),
        QStringLiteral("FILE"));
    const QCommandLineOption Record(
        QStringLiteral("record"),
        QStringLiteral("Appends every change of an input or output and every link event to FILE "
                       "as it happens (CSV)."),
        QStringLiteral("FILE"));
    const QCommandLineOption Headless(
        QStringLiteral("headless"),
        QStringLiteral("Runs without a window or a display, as a service: monitors at once the "
                       "settings file's address and writes nothing back. SIGTERM or SIGINT "
                       "(Windows: Ctrl+C, close, shutdown) ends it."));
    const QCommandLineOption Address(
        QStringLiteral("address"),
        QStringLiteral("With --headless: watches the module at HOST[:PORT] instead of the "
                       "settings file's address."),
        QStringLiteral("HOST[:PORT]"));
    const QCommandLineOption Mqtt(
        QStringLiteral("mqtt"),
        QStringLiteral("Bridges the module to an MQTT broker: mqtt://[USER@]HOST[:PORT][/BASE], "
                       "or mqtts:// for TLS. BASE defaults to dorsena/<S/N>."),
        QStringLiteral("URL"));
    const QCommandLineOption MqttCa(
        QStringLiteral("mqtt-ca"),
        QStringLiteral("With mqtts://: the certificate (PEM) of the CA that signed the broker's; "
                       "without it, the system's certificate store."),
        QStringLiteral("FILE"));
    const QCommandLineOption MqttPasswordFile(
        QStringLiteral("mqtt-password-file"),
        QStringLiteral("The broker password is the first line of FILE (else the variable %1).")
            .arg(QLatin1String(MqttPasswordVar)),
        QStringLiteral("FILE"));
    const QCommandLineOption MqttCommands(
        QStringLiteral("mqtt-commands"),
        QStringLiteral("Lets BASE/output/N/set switch output N (1/0, ON/OFF, true/false)."));
    const QCommandLineOption MqttDiscovery(
        DiscoveryOption,
        QStringLiteral("Publishes Home Assistant discovery configs under PREFIX "
                       "(default %1; the value is optional).")
            .arg(QLatin1String(BridgeDiscoveryDefault)),
        QStringLiteral("PREFIX"));
    P.addOption(Help);
    P.addOption(Version);
    P.addOption(Settings);
    P.addOption(Record);
    P.addOption(Headless);
    P.addOption(Address);
    P.addOption(Mqtt);
    P.addOption(MqttCa);
    P.addOption(MqttPasswordFile);
    P.addOption(MqttCommands);
    P.addOption(MqttDiscovery);
    for (const char* Name : QtValueOptions)
        AddHidden(P, Name, QStringLiteral("value"));
    for (const char* Name : QtFlagOptions)
        AddHidden(P, Name, QString());

    if (!P.parse(DiscoveryValueJoin(Args))) {
        R.Action = TCmdLine::Exit;
        R.ExitCode = CmdLineUsageExit;
        R.Err = QStringLiteral("dorsena: ") + P.errorText() +
                QStringLiteral("\nTry 'dorsena --help' for the options.\n");
        return R;
    }
    if (!P.positionalArguments().isEmpty()) {
        R.Action = TCmdLine::Exit;
        R.ExitCode = CmdLineUsageExit;
        R.Err = QStringLiteral("dorsena: unexpected argument '%1'.\n"
                               "Try 'dorsena --help' for the options.\n")
                    .arg(P.positionalArguments().constFirst());
        return R;
    }
    if (P.isSet(Help)) {
        R.Action = TCmdLine::Exit;
        // Without an application object the parser cannot name the program.
        R.Out =
            P.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("dorsena"));
        return R;
    }
    if (P.isSet(Version)) {
        R.Action = TCmdLine::Exit;
        R.Out = QStringLiteral("Dorsena ") + DorsenaVersion() + QLatin1Char('\n');
        return R;
    }
    for (const auto& [Option, Into] :
         {std::pair{&Settings, &R.SettingsFile}, std::pair{&Record, &R.RecordFile}}) {
        if (!P.isSet(*Option))
            continue;
        const QString V = P.value(*Option);
        if (V.isEmpty()) {
            R.Action = TCmdLine::Exit;
            R.ExitCode = CmdLineUsageExit;
            R.Err = QStringLiteral("dorsena: the option '--%1' needs a file name.\n")
                        .arg(Option->names().constFirst());
            return R;
        }
        *Into = QDir::cleanPath(QDir::current().absoluteFilePath(V));
    }
    R = CmdLineFilesCheck(R, UsualSettings);
    if (R.Action == TCmdLine::Exit)
        return R;
    const auto Wrong = [&R](const QString& Text) {
        R.Action = TCmdLine::Exit;
        R.ExitCode = CmdLineUsageExit;
        R.Err = QStringLiteral("dorsena: ") + Text + u'\n';
        return R;
    };
    R.Headless = P.isSet(Headless);
    if (P.isSet(Address)) {
        if (!R.Headless)
            return Wrong(QStringLiteral("--address goes with --headless; in the window, type "
                                        "the address into its address field."));
        R.Address = P.value(Address).trimmed();
        if (!AddressCheck(R.Address))
            return Wrong(QStringLiteral("'%1' is not an address like 192.168.1.254 or "
                                        "192.168.1.254:80 (--address).")
                             .arg(P.value(Address)));
    }
    R.Mqtt = P.isSet(Mqtt);
    for (const QCommandLineOption* O :
         {&MqttCa, &MqttPasswordFile, &MqttCommands, &MqttDiscovery}) {
        if (!R.Mqtt && P.isSet(*O))
            return Wrong(QStringLiteral("--%1 goes with --mqtt URL.").arg(O->names().constFirst()));
    }
    if (!R.Mqtt)
        return R;
    TBridgeConfig& B = R.Bridge;
    QString Why;
    if (!MqttUrlParse(P.value(Mqtt), B.Url, Why))
        return Wrong(QStringLiteral("--mqtt: ") + Why + u'.');
    if (B.Url.Tls && !TMqttCli::TlsSupported())
        return Wrong(QStringLiteral("--mqtt: this build of Dorsena speaks MQTT without TLS "
                                    "(its MQTT library was built without OpenSSL); use mqtt:// "
                                    "on a trusted network, or the Linux build."));
    if (P.isSet(MqttCa)) {
        if (!B.Url.Tls)
            return Wrong(QStringLiteral("--mqtt-ca is for an mqtts:// broker."));
        const QString Ca = P.value(MqttCa);
        QFile F(Ca);
        if (Ca.isEmpty() || !F.open(QIODevice::ReadOnly))
            return Wrong(
                QStringLiteral("--mqtt-ca: cannot read '%1'%2.")
                    .arg(Ca, Ca.isEmpty() ? QString() : QStringLiteral(": ") + F.errorString()));
        B.CaFile = QDir::cleanPath(QDir::current().absoluteFilePath(Ca));
    }
    if (B.Url.Tls && B.CaFile.isEmpty() && !TlsSystemRootsFound())
        return Wrong(QStringLiteral("--mqtt: name the broker's CA with --mqtt-ca FILE; the TLS "
                                    "library cannot read this system's certificate store."));
    if (P.isSet(MqttPasswordFile) && P.value(MqttPasswordFile).isEmpty())
        return Wrong(QStringLiteral("the option '--mqtt-password-file' needs a file name."));
    if (!PasswordRead(P.value(MqttPasswordFile), B.Password, Why))
        return Wrong(QStringLiteral("--mqtt-password-file: ") + Why + u'.');
    // The variable may stand in any environment; a file named here is meant for this broker.
    if (!P.isSet(MqttPasswordFile) && B.Url.User.isEmpty())
        B.Password.clear();
    if (!B.Password.isEmpty() && B.Url.User.isEmpty())
        return Wrong(QStringLiteral("--mqtt: a password needs a user name in the address: "
                                    "mqtt://USER@HOST."));
    B.Commands = P.isSet(MqttCommands);
    if (P.isSet(MqttDiscovery)) {
        B.Discovery = P.value(MqttDiscovery);
        if (!MqttTopicPrefixCheck(B.Discovery, Why))
            return Wrong(QStringLiteral("--mqtt-discovery: the prefix '%1' cannot be used: %2.")
                             .arg(B.Discovery, Why));
    }
    B.Version = DorsenaVersion();
    return R;
}

// The settings are saved by a file renamed over the one named, and a device
// or a FIFO would block the window at its first read or write; the settings
// saved over the record would wipe it.
TCmdLine CmdLineFilesCheck(TCmdLine R, const QStringList& UsualSettings) {
    const auto Refuse = [&R](const QString& Err) {
        R.Action = TCmdLine::Exit;
        R.ExitCode = CmdLineUsageExit;
        R.Err = QStringLiteral("dorsena: ") + Err + u'\n';
        return R;
    };
    for (const auto& [Option, File] :
         {std::pair{"settings", R.SettingsFile}, std::pair{"record", R.RecordFile}}) {
        if (const QFileInfo Info(File); !File.isEmpty() && Info.exists() && !Info.isFile())
            return Refuse(QStringLiteral("the option '--%1' names '%2', which is not a regular "
                                         "file.")
                              .arg(QLatin1String(Option), File));
    }
    if (R.RecordFile.isEmpty())
        return R;
    if (!R.SettingsFile.isEmpty()) {
        if (FileSameFile(R.RecordFile, R.SettingsFile))
            return Refuse(QStringLiteral("the options '--record' ('%1') and '--settings' ('%2') "
                                         "name the same file; the settings would be written over "
                                         "the record.")
                              .arg(R.RecordFile, R.SettingsFile));
        return R;
    }
    for (const QString& Usual : UsualSettings) {
        if (FileSameFile(R.RecordFile, Usual))
            return Refuse(QStringLiteral("the option '--record' names '%1', the same file as the "
                                         "settings file '%2' that is used without '--settings'.")
                              .arg(R.RecordFile, Usual));
    }
    return R;
}
