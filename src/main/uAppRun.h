#pragma once

#include "main/uCmdLine.h"

// Before the application object exists: --headless needs no display.
void AppPrepare(const TCmdLine& Cmd);

// Runs the program as the command line asks, once the application object
// exists: the window, or none (--headless), with the bridge when --mqtt names
// a broker. Returns the exit status.
int AppRun(const TCmdLine& Cmd);

// --headless ends with this when the broker refuses the credentials.
inline constexpr int MqttRefusedExit = 3;
// The bridge's goodbye at the end: of the 2 s an ending may take, the rest is for
// the record and a web request still running.
inline constexpr int AppStopBridgeMs = 1000;
