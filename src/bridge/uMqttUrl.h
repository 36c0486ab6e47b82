#pragma once

#include <QString>

// Where the bridge publishes: mqtt://[USER@]HOST[:PORT][/BASE], or mqtts:// for
// TLS. The password never comes with the URL (--mqtt-password-file or
// DORSENA_MQTT_PASSWORD).
struct TMqttUrl {
    bool Tls = false;
    QString User; // empty: no user name
    QString Host;
    int Port = 0;
    QString Base; // topic prefix without slashes at either end; empty: from the module
};

inline constexpr int MqttPort = 1883;
inline constexpr int MqttTlsPort = 8883;

// False, with what is wrong in Err (for the user, without the program's name).
bool MqttUrlParse(const QString& Text, TMqttUrl& Url, QString& Err);

// A topic or topic prefix a publisher may use: not empty, no wildcard, no
// empty level, not one of the broker's own ($...). False with the reason in Err.
bool MqttTopicPrefixCheck(const QString& Prefix, QString& Err);
