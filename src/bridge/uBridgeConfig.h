#pragma once

#include "bridge/uMqttUrl.h"

#include <QString>

// What the command line asks of the bridge (--mqtt and its companions).
struct TBridgeConfig {
    TMqttUrl Url;
    QString CaFile;   // mqtts: the CA's certificate; empty: the system's store
    QString Password; // empty: none
    bool Commands = false;
    QString Discovery; // Home Assistant's discovery prefix; empty: no discovery
    QString Version;   // Dorsena's, for BASE/info
};
