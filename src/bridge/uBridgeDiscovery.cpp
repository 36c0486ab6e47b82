/*
 * Builds the retained discovery configs that let Home Assistant create entities for one module.
 * BridgeDiscoveryId gives the module a stable id from its S/N or address, and Device wraps that id
 * with the module's name and model. BridgeDiscovery then emits one config per input and output
 * tile under the topic ConfigTopic forms. Each config points at the same state topics and
 * availability topic that the bridge itself publishes. For each output it also adds an empty
 * config for the component not chosen this run.
 */
#include "bridge/uBridgeDiscovery.h"

#include "history/uHistCsv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QString BridgeDiscoveryId(const TBridgeModule& M) {
    const QString Sn = M.Sn.value_or(QString()).trimmed();
    // Home Assistant takes letters, digits, '_' and '-' in its ids.
    return QStringLiteral("dorsena_") +
           BridgeTopicLevel(Sn.isEmpty() ? M.Address.trimmed() : Sn).replace(u'.', u'_');
}

namespace {

// The device block that every entity of the module repeats, keyed by Id, which must stay the same
// between runs for the entities to stay together. Without a name the id serves as the name; model
// is left out when the device text is empty.
QJsonObject Device(const TBridgeModule& M, const QString& Id) {
    QJsonObject D;
    D.insert(QStringLiteral("identifiers"), QJsonArray{Id});
    D.insert(QStringLiteral("name"), M.Name.isEmpty() ? Id : M.Name);
    D.insert(QStringLiteral("manufacturer"), QStringLiteral("Tarvo"));
    if (!M.Device.isEmpty())
        D.insert(QStringLiteral("model"), M.Device);
    return D;
}

// Forms PREFIX/component/id/object/config, e.g. homeassistant/switch/dorsena_12/output_2/config.
QByteArray ConfigTopic(const QString& Prefix, const QString& Component, const QString& Id,
                       const QString& Object) {
    return (Prefix + u'/' + Component + u'/' + Id + u'/' + Object + QStringLiteral("/config"))
        .toUtf8();
}

} // namespace

// Inputs are always binary sensors; outputs are switches only when Commands is set. Object names
// count from 1, like the tile topics, so the third input is input_3 with its state on
// BASE/input/3.
QList<TBridgeMsg> BridgeDiscovery(const TBridgeModule& M, const QString& Base,
                                  const QString& Prefix, bool Commands) {
    const QString Id = BridgeDiscoveryId(M);
    const QJsonObject Dev = Device(M, Id);
    const QString Availability = QString::fromUtf8(BridgeTopic(Base, "availability"));
    QList<TBridgeMsg> R;
    for (const auto& [Side, Tiles] :
         {std::pair{THistSide::Input, &M.In}, std::pair{THistSide::Output, &M.Out}}) {
        const QString SideName = HistSideText(Side);
        const bool Switch = Commands && Side == THistSide::Output;
        const QString Component =
            Switch ? QStringLiteral("switch") : QStringLiteral("binary_sensor");
        for (int I = 0; I < Tiles->size(); ++I) {
            const QString Object = SideName + u'_' + QString::number(I + 1);
            QJsonObject C;
            C.insert(QStringLiteral("name"), Tiles->at(I).Name);
            C.insert(QStringLiteral("unique_id"), Id + u'_' + Object);
            C.insert(QStringLiteral("state_topic"),
                     QString::fromUtf8(BridgeTileTopic(Base, Side, I + 1)));
            C.insert(QStringLiteral("availability_topic"), Availability);
            C.insert(QStringLiteral("payload_available"), QStringLiteral("online"));
            C.insert(QStringLiteral("payload_not_available"), QStringLiteral("offline"));
            C.insert(QStringLiteral("payload_on"), QStringLiteral("1"));
            C.insert(QStringLiteral("payload_off"), QStringLiteral("0"));
            // A switch also needs a command topic, which matches BridgeSetFilter's
            // BASE/output/+/set, and state_on/state_off to read the same 1/0 from its state topic.
            if (Switch) {
                C.insert(QStringLiteral("command_topic"),
                         QString::fromUtf8(BridgeTileTopic(Base, Side, I + 1, "set")));
                C.insert(QStringLiteral("state_on"), QStringLiteral("1"));
                C.insert(QStringLiteral("state_off"), QStringLiteral("0"));
            }
            // QoS 1, the same level the client publishes with.
            C.insert(QStringLiteral("qos"), 1);
            C.insert(QStringLiteral("device"), Dev);
            // The config topic and the compact JSON; the caller publishes the list in this order.
            R.append({ConfigTopic(Prefix, Component, Id, Object),
                      QJsonDocument(C).toJson(QJsonDocument::Compact)});
            // An empty config removes an entity: a run with commands switched
            // the other way leaves no second one behind.
            if (Side == THistSide::Output)
                R.append({ConfigTopic(Prefix,
                                      Switch ? QStringLiteral("binary_sensor")
                                             : QStringLiteral("switch"),
                                      Id, Object),
                          QByteArray()});
        }
    }
    return R;
}
