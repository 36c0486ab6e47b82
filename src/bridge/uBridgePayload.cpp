/*
 * Turns bridge data into MQTT payloads and back: the availability text, the online flag the status
 * line implies, JSON for history events and module info, the value a command carries, and a
 * log-safe rendering of any payload. The functions keep no state; BridgeOnline is fed its own
 * previous result as Was.
 */
#include "bridge/uBridgePayload.h"

#include "history/uHistCsv.h"

#include <QJsonDocument>
#include <QJsonObject>

QByteArray BridgeAvailabilityPayload(bool Online) {
    return Online ? QByteArrayLiteral("online") : QByteArrayLiteral("offline");
}

// Error and "Stopped" are tested before the good answers, so an error flagged with the text "GET
// OK" still counts as offline.
bool BridgeOnline(bool Was, bool Error, const QString& Text) {
    if (Error || Text == QLatin1String("Stopped"))
        return false;
    if (Text == QLatin1String("Receive OK") || Text == QLatin1String("GET OK"))
        return true;
    return Was;
}

// A link event carries time, kind and text, with the tile keys null. A tile event carries side,
// number, name and state, with text null. Every key is present either way, so a reader always sees
// the same shape.
QByteArray BridgeEventJson(const THistEvent& E) {
    const bool Tile = E.Kind != THistKind::Link;
    QJsonObject O;
    O.insert(QStringLiteral("time"), HistCsvTime(E.Time));
    O.insert(QStringLiteral("kind"), HistKindText(E.Kind));
    O.insert(QStringLiteral("side"), Tile ? QJsonValue(HistSideText(E.Side)) : QJsonValue());
    O.insert(QStringLiteral("number"), Tile ? QJsonValue(E.No) : QJsonValue());
    O.insert(QStringLiteral("name"), Tile ? QJsonValue(E.Name) : QJsonValue());
    O.insert(QStringLiteral("state"), Tile ? QJsonValue(E.State) : QJsonValue());
    O.insert(QStringLiteral("text"), Tile ? QJsonValue() : QJsonValue(E.Text));
    return QJsonDocument(O).toJson(QJsonDocument::Compact);
}

// sn stays null until a settings document was read, and road stays null while the mode is unknown;
// inputs and outputs are tile counts.
QByteArray BridgeInfoJson(const TBridgeModule& M, const QString& Version) {
    QJsonObject O;
    O.insert(QStringLiteral("name"), M.Name);
    O.insert(QStringLiteral("device"), M.Device);
    O.insert(QStringLiteral("sn"), M.Sn ? QJsonValue(*M.Sn) : QJsonValue());
    O.insert(QStringLiteral("inputs"), int(M.In.size()));
    O.insert(QStringLiteral("outputs"), int(M.Out.size()));
    O.insert(QStringLiteral("address"), M.Address);
    O.insert(QStringLiteral("road"), M.Road.isEmpty() ? QJsonValue() : QJsonValue(M.Road));
    O.insert(QStringLiteral("version"), Version);
    return QJsonDocument(O).toJson(QJsonDocument::Compact);
}

std::optional<bool> BridgeSetPayload(const QByteArray& Payload) {
    // The size test comes before trimming, so 17 bytes of blanks around "on" give nothing, though
    // they would trim to "on".
    if (Payload.size() > BridgeSetPayloadMax)
        return std::nullopt;
    // toLower makes ON, On and oN equal.
    const QByteArray P = Payload.trimmed().toLower();
    if (P == "1" || P == "on" || P == "true")
        return true;
    if (P == "0" || P == "off" || P == "false")
        return false;
    return std::nullopt;
}

// Quotes and backslashes get a backslash; C0 controls and DEL become \xNN in lowercase hex, so a
// tab shows as \x09 and a newline as \x0a. Everything else passes as decoded.
QString BridgePayloadShown(const QByteArray& Head, qsizetype Size) {
    QString S;
    S.reserve(Head.size() + 2);
    S += u'"';
    // Decoded as far as it is UTF-8, so a name's letters show as written.
    for (const QChar C : QString::fromUtf8(Head)) {
        if (C == u'"' || C == u'\\')
            S += u'\\' + QString(C);
        else if (C.unicode() < 0x20 || C.unicode() == 0x7F)
            S += QStringLiteral("\\x%1").arg(C.unicode(), 2, 16, QLatin1Char('0'));
        else
            S += C;
    }
    S += u'"';
    // A head shorter than the payload was cut, e.g. 64 bytes of a 200-byte payload end in ... (200
    // bytes).
    if (Size > Head.size())
        S += QStringLiteral("... (%1 bytes)").arg(Size);
    return S;
}
