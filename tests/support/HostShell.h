#pragma once

#include <QString>

// The Linux machine the tests run on, as a test program reaches it: a Linux
// test is on it; a Windows test under Wine reaches its programs (the MQTT
// broker, openssl) through Wine, which starts a Unix executable when asked
// to start one, though without a process handle to wait on. So the host's
// programs run from shell scripts that report through files.

// Why this test program cannot start the host's programs; empty when it can.
QString HostShellMissing();

// Starts /bin/sh HostScript on the host and does not wait for it. False when
// it could not be started.
bool HostShellStart(const QString& HostScript);

// The host's path of a local file, and the local path of a host file (empty
// when there is none).
QString HostPath(const QString& Local);
QString LocalPath(const QString& Host);
