#pragma once

#include "bridge/uBridgeTopics.h"

#include <QList>
#include <QString>

// Home Assistant's MQTT discovery: one device, identified by the module's S/N
// (its address without one), with a binary sensor per input and a switch per
// output; an output is a binary sensor too while commands are off. Each
// config is retained under PREFIX/<component>/dorsena_<id>/<input|output>_N/config.
inline constexpr char BridgeDiscoveryDefault[] = "homeassistant";

QString BridgeDiscoveryId(const TBridgeModule& M);
QList<TBridgeMsg> BridgeDiscovery(const TBridgeModule& M, const QString& Base,
                                  const QString& Prefix, bool Commands);
