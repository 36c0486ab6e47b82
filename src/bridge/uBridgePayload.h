#pragma once

#include "bridge/uBridgeTopics.h"
#include "history/uHistRing.h"

#include <QByteArray>
#include <QString>

#include <optional>

QByteArray BridgeAvailabilityPayload(bool Online);
// Whether the module counts as answering after the status line showed Text:
// an error takes it offline until the next good answer ("Receive OK", "GET
// OK"); "Stopped" too, since nothing watches it then; other texts change nothing.
bool BridgeOnline(bool Was, bool Error, const QString& Text);

// One history event: {"time", "kind", "side", "number", "name", "state",
// "text"}, null where the kind of event has none.
QByteArray BridgeEventJson(const THistEvent& E);
// {"name", "device", "sn", "inputs", "outputs", "address", "road", "version"}.
QByteArray BridgeInfoJson(const TBridgeModule& M, const QString& Version);

// A command's payload: 1/0, ON/OFF or true/false in any case, blanks around
// allowed; nothing for anything else.
std::optional<bool> BridgeSetPayload(const QByteArray& Payload);
// The longest payload a command can be; longer ones are not even read.
inline constexpr qsizetype BridgeSetPayloadMax = 16;

// A payload as a log line shows it: quoted, control characters escaped.
// Head holds the first bytes of a payload of Size bytes; when that is not
// all of it, the whole size is named.
QString BridgePayloadShown(const QByteArray& Head, qsizetype Size);
