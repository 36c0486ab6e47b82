#pragma once

#include "bridge/uBridgeConfig.h"

#include <QString>
#include <QStringList>

// What the command line asks for. Every option is opt-in: without one the
// program starts as it always has.
struct TCmdLine {
    enum TAction { Run, Exit };
    TAction Action = Run;
    int ExitCode = 0;
    QString Out;          // text for stdout (help, version)
    QString Err;          // text for stderr (what was wrong)
    QString SettingsFile; // absolute; empty: the usual place
    QString RecordFile;   // absolute; empty: no record
    bool Headless = false;
    QString Address; // --address: watched instead of the settings file's; empty: that one
    bool Mqtt = false;
    TBridgeConfig Bridge; // with --mqtt
};

// Exit status of a command line that cannot be used.
inline constexpr int CmdLineUsageExit = 2;
// The password of --mqtt, when no --mqtt-password-file names one.
inline constexpr char MqttPasswordVar[] = "DORSENA_MQTT_PASSWORD";

// Args as the program got them, the program's name first. Qt's own options
// (-platform, -style, ...) are let through for the application to take.
// UsualSettings: the settings files used without --settings, which --record
// must not name.
TCmdLine CmdLineParse(const QStringList& Args, const QStringList& UsualSettings = {});

// The files named: an existing one must be a regular file, and the record
// must not be the settings file.
TCmdLine CmdLineFilesCheck(TCmdLine R, const QStringList& UsualSettings);

// "24.6.17.1", as the caption and the service panel show it.
QString DorsenaVersion();
