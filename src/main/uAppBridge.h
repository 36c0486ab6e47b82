#pragma once

#include "bridge/uBridge.h"

#include <memory>

class TfMainDs;

// The MQTT bridge wired to the main window: it hears the history's events and
// the status line, reads the tiles, and switches outputs through the On and
// Off buttons' own path. Its broker events become link events of the history
// and lines on the standard error (and the debug log while open); its state
// shows as the bottom bar's tooltip.
std::unique_ptr<TBridge> BridgeWire(TfMainDs* W, const TBridgeConfig& Config);

// Whether a status text ends a web request's round trip: an output command
// on the WEB road is in flight until one of these.
bool BridgeWebRequestEnded(const QString& Status);
