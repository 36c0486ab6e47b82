#include "main/uCmdLine.h"

#include "platform/uFileIdentity.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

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
    P.addOption(Help);
    P.addOption(Version);
    P.addOption(Settings);
    P.addOption(Record);
    for (const char* Name : QtValueOptions)
        AddHidden(P, Name, QStringLiteral("value"));
    for (const char* Name : QtFlagOptions)
        AddHidden(P, Name, QString());

    if (!P.parse(Args)) {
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
    return CmdLineFilesCheck(R, UsualSettings);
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
