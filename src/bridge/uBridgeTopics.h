#pragma once

#include "history/uHistRing.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The module as the window shows it, all the bridge publishes beyond the
// history's events. The application's wiring reads it off the main window.
struct TBridgeTile {
    QString Name;  // as the tile's caption shows it
    QString State; // as the tile's state label shows it; empty until the first reading
};

struct TBridgeModule {
    QString Name;              // the module's name or location
    QString Device;            // the device text of the settings document
    std::optional<QString> Sn; // its S/N; none until a settings document was read
    QString Address;           // the address field
    QString Road;              // "TCP", "WEB", or empty before the mode is known
    QList<TBridgeTile> In;
    QList<TBridgeTile> Out;
    QString Status; // the status line
};

struct TBridgeMsg {
    QByteArray Topic;
    QByteArray Payload;
    friend bool operator==(const TBridgeMsg&, const TBridgeMsg&) = default;
};

inline constexpr char BridgeBaseRoot[] = "dorsena";

// Text as one topic level: letters, digits, '.', '-' and '_' stay, anything
// else (a '/', a wildcard, a blank, other letters) becomes '_'.
QString BridgeTopicLevel(const QString& S);
// dorsena/<S/N>; without one dorsena/<address>, so that ':' comes out as '_'.
QString BridgeBaseDefault(const QString& Sn, const QString& Address);

QByteArray BridgeTopic(const QString& Base, const char* Leaf);
// BASE/input/N and BASE/output/N (N from 1), with Leaf after a '/' if given.
QByteArray BridgeTileTopic(const QString& Base, THistSide Side, int No, const char* Leaf = nullptr);
// What the bridge subscribes to for commands: BASE/output/+/set.
QByteArray BridgeSetFilter(const QString& Base);
// N of BASE/output/N/set (1 or more, in plain decimal digits); 0 for any other topic.
int BridgeSetTopicNo(const QString& Base, const QByteArray& Topic);

// Every retained topic but the discovery configs, as the module stands: availability, status,
// info, and each tile's state and name.
QList<TBridgeMsg> BridgeRetained(const TBridgeModule& M, const QString& Base, bool Online,
                                 const QString& Version);
