// Home Assistant discovery: one device by the S/N, a binary sensor per input,
// a switch per output only with commands, each pointing at the topic table.
#include "bridge/uBridgeDiscovery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TstBridgeDiscovery : public QObject {
    Q_OBJECT

private slots:
    void configs_data();
    void configs();
    void idWithoutSn_data();
    void idWithoutSn();
};

namespace {

TBridgeModule Module() {
    TBridgeModule M;
    M.Name = QStringLiteral("Hala");
    M.Device = QStringLiteral("Tarvo 2/1");
    M.Sn = QStringLiteral("20817");
    M.Address = QStringLiteral("192.168.1.254");
    M.In = {{QStringLiteral("Dveře/+#"), QStringLiteral("0")}, {QStringLiteral("Okno"), {}}};
    M.Out = {{QStringLiteral("Čerpadlo"), QStringLiteral("1")}};
    return M;
}

QHash<QByteArray, QByteArray> ByTopic(const QList<TBridgeMsg>& Msgs) {
    QHash<QByteArray, QByteArray> R;
    for (const TBridgeMsg& M : Msgs)
        R.insert(M.Topic, M.Payload);
    return R;
}

} // namespace

void TstBridgeDiscovery::configs_data() {
    QTest::addColumn<bool>("commands");
    QTest::addColumn<QByteArray>("outputTopic");
    QTest::addColumn<QByteArray>("emptied");
    QTest::newRow("commands off") << false
                                  << QByteArray("ha/binary_sensor/dorsena_20817/output_1/config")
                                  << QByteArray("ha/switch/dorsena_20817/output_1/config");
    QTest::newRow("commands on") << true << QByteArray("ha/switch/dorsena_20817/output_1/config")
                                 << QByteArray("ha/binary_sensor/dorsena_20817/output_1/config");
}

void TstBridgeDiscovery::configs() {
    QFETCH(bool, commands);
    QFETCH(QByteArray, outputTopic);
    QFETCH(QByteArray, emptied);
    const auto T = ByTopic(
        BridgeDiscovery(Module(), QStringLiteral("plant/hall"), QStringLiteral("ha"), commands));
    QCOMPARE(T.size(), 4);
    // The other kind of entity for an output, from a run with commands the
    // other way, is removed by an empty config.
    QVERIFY(T.contains(emptied));
    QVERIFY(T.value(emptied).isEmpty());

    const QJsonObject In =
        QJsonDocument::fromJson(T.value("ha/binary_sensor/dorsena_20817/input_1/config")).object();
    QCOMPARE(In.value("name").toString(), QStringLiteral("Dveře/+#"));
    QCOMPARE(In.value("unique_id").toString(), QStringLiteral("dorsena_20817_input_1"));
    QCOMPARE(In.value("state_topic").toString(), QStringLiteral("plant/hall/input/1"));
    QCOMPARE(In.value("availability_topic").toString(), QStringLiteral("plant/hall/availability"));
    QCOMPARE(In.value("payload_on").toString(), QStringLiteral("1"));
    QCOMPARE(In.value("payload_off").toString(), QStringLiteral("0"));
    QVERIFY(!In.contains("command_topic"));
    const QJsonObject Dev = In.value("device").toObject();
    QCOMPARE(Dev.value("identifiers").toArray(), QJsonArray{"dorsena_20817"});
    QCOMPARE(Dev.value("name").toString(), QStringLiteral("Hala"));
    QCOMPARE(Dev.value("model").toString(), QStringLiteral("Tarvo 2/1"));
    QVERIFY(T.contains("ha/binary_sensor/dorsena_20817/input_2/config"));

    const QJsonObject Out = QJsonDocument::fromJson(T.value(outputTopic)).object();
    QCOMPARE(Out.value("name").toString(), QStringLiteral("Čerpadlo"));
    QCOMPARE(Out.value("state_topic").toString(), QStringLiteral("plant/hall/output/1"));
    QCOMPARE(Out.value("device").toObject(), Dev);
    if (commands) {
        QCOMPARE(Out.value("command_topic").toString(), QStringLiteral("plant/hall/output/1/set"));
        QCOMPARE(Out.value("state_on").toString(), QStringLiteral("1"));
        QCOMPARE(Out.value("state_off").toString(), QStringLiteral("0"));
    } else {
        QVERIFY(!Out.contains("command_topic"));
    }
}

void TstBridgeDiscovery::idWithoutSn_data() {
    QTest::addColumn<QString>("sn");
    QTest::addColumn<QString>("id");
    QTest::newRow("S/N") << "A-7"
                         << "dorsena_A-7";
    QTest::newRow("no S/N: the address") << ""
                                         << "dorsena_192_168_1_254_8080";
    QTest::newRow("S/N with other letters") << "7.Č/2"
                                            << "dorsena_7___2";
}

void TstBridgeDiscovery::idWithoutSn() {
    QFETCH(QString, sn);
    TBridgeModule M;
    M.Sn = sn;
    M.Address = QStringLiteral("192.168.1.254:8080");
    QTEST(BridgeDiscoveryId(M), "id");
}

QTEST_MAIN(TstBridgeDiscovery)
#include "tst_uBridgeDiscovery.moc"
