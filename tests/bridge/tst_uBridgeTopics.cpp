// The topic table: the base, the topics of tiles and commands, and the
// retained topics of a module as it stands. Names are payloads only.
#include "bridge/uBridgeTopics.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Exercises the bridge's topic helpers as pure functions through Qt Test data-driven slots.
// BridgeBaseDefault builds a base topic from a serial number, or from the address when there is
// none. BridgeSetTopicNo reads an output number out of a command topic under a given base.
// BridgeRetained turns one module's state into topic and payload messages. Each _data slot only
// fills rows that QFETCH and QTEST read in the slot of the same name, and the slots share no
// state. The retained checks index the messages by topic, so a topic emitted twice shows up as a
// size mismatch.
class TstBridgeTopics : public QObject {
    Q_OBJECT

private slots:
    void baseDefault_data();
    void baseDefault();
    void setTopicNo_data();
    void setTopicNo();
    void retainedTopics();
    void namesStayPayloads();
};

void TstBridgeTopics::baseDefault_data() {
    QTest::addColumn<QString>("sn");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("base");

    // Every expected base starts with the same fixed prefix, and a non-blank S/N is used as it is,
    // except for the characters the rows below replace.
    QTest::newRow("S/N") << "20817"
                         << "192.168.1.254"
                         << "dorsena/20817";
    // With an empty S/N the address stands in, and its ':' is replaced by '_'.
    QTest::newRow("no S/N: the address, ':' as '_'") << ""
                                                     << "192.168.1.254:8080"
                                                     << "dorsena/192.168.1.254_8080";
    // An S/N of blanks only counts as none, so the address is used.
    QTest::newRow("blank S/N") << "  "
                               << "10.0.0.9"
                               << "dorsena/10.0.0.9";
    // '/', '+' and '#' each become '_', so the S/N stays a single topic level and carries no
    // wildcard.
    QTest::newRow("S/N with a slash and wildcards") << "A/B+C#D"
                                                    << "x"
                                                    << "dorsena/A_B_C_D";
    // A non-ASCII letter and a blank each become one '_', so 'Č 7' gives '__7'.
    QTest::newRow("S/N with other letters and blanks") << "Č 7"
                                                       << "x"
                                                       << "dorsena/__7";
    // A leading '$' is replaced, because MQTT brokers reserve topics beginning with it for their
    // own use.
    QTest::newRow("S/N beginning with $") << "$SYS"
                                          << "x"
                                          << "dorsena/_SYS";
    // With neither S/N nor address the level is a single '_' rather than empty.
    QTest::newRow("nothing at all") << ""
                                    << ""
                                    << "dorsena/_";
}

void TstBridgeTopics::baseDefault() {
    QFETCH(QString, sn);
    QFETCH(QString, address);
    QTEST(BridgeBaseDefault(sn, address), "base");
}

void TstBridgeTopics::setTopicNo_data() {
    QTest::addColumn<QByteArray>("topic");
    QTest::addColumn<int>("no");

    // Only a plain decimal output number directly under this base and followed by '/set' yields
    // its number, and every other row expects 0. The 'output 0' row also gives 0, so 0 cannot be
    // told apart from 'not a command'.
    QTest::newRow("output 1") << QByteArray("plant/hall/output/1/set") << 1;
    QTest::newRow("output 256") << QByteArray("plant/hall/output/256/set") << 256;
    QTest::newRow("output 0") << QByteArray("plant/hall/output/0/set") << 0;
    // Leading zeros are refused, so each number has one accepted spelling.
    QTest::newRow("leading zero") << QByteArray("plant/hall/output/01/set") << 0;
    QTest::newRow("sign") << QByteArray("plant/hall/output/+1/set") << 0;
    QTest::newRow("blank") << QByteArray("plant/hall/output/ 1/set") << 0;
    QTest::newRow("letters") << QByteArray("plant/hall/output/x/set") << 0;
    // Ten digits are refused even though this value would fit in an int, while the 256 row shows
    // that three digits pass.
    QTest::newRow("too many digits") << QByteArray("plant/hall/output/1234567890/set") << 0;
    QTest::newRow("an input") << QByteArray("plant/hall/input/1/set") << 0;
    QTest::newRow("another base") << QByteArray("plant/lab/output/1/set") << 0;
    // Without '/set' this is the state topic, not a command.
    QTest::newRow("the state topic") << QByteArray("plant/hall/output/1") << 0;
    QTest::newRow("nothing between") << QByteArray("plant/hall/output//set") << 0;
}

void TstBridgeTopics::setTopicNo() {
    QFETCH(QByteArray, topic);
    QTEST(BridgeSetTopicNo(QStringLiteral("plant/hall"), topic), "no");
}

void TstBridgeTopics::retainedTopics() {
    TBridgeModule M;
    M.Name = QStringLiteral("Hall");
    M.Sn = QStringLiteral("20817");
    M.Address = QStringLiteral("192.168.1.254");
    M.Road = QStringLiteral("TCP");
    M.Status = QStringLiteral("Receive OK");
    // The first input has a state, the second has an empty one, and the single output is at -1.
    M.In = {{QStringLiteral("Door"), QStringLiteral("1")}, {QStringLiteral("Input 2"), QString()}};
    M.Out = {{QStringLiteral("Pump"), QStringLiteral("-1")}};
    // The third argument chooses the availability payload, 'online' here and 'offline' below. The
    // last argument is not checked by this test.
    const QList<TBridgeMsg> R = BridgeRetained(M, QStringLiteral("dorsena/20817"), true, "1.2");

    QHash<QByteArray, QByteArray> T;
    for (const TBridgeMsg& Msg : R)
        T.insert(Msg.Topic, Msg.Payload);
    // The hash keeps one value per key, so equal sizes mean that no topic was emitted twice.
    QCOMPARE(T.size(), R.size()); // each topic once
    QCOMPARE(T.value("dorsena/20817/availability"), QByteArray("online"));
    QCOMPARE(T.value("dorsena/20817/status"), QByteArray("Receive OK"));
    // Inputs are numbered from 1 in list order, and each has a state topic plus a '/name'
    // subtopic.
    QCOMPARE(T.value("dorsena/20817/input/1"), QByteArray("1"));
    QCOMPARE(T.value("dorsena/20817/input/1/name"), QByteArray("Door"));
    // No state shown yet: nothing published for it, the name still is.
    QVERIFY(!T.contains("dorsena/20817/input/2"));
    QCOMPARE(T.value("dorsena/20817/input/2/name"), QByteArray("Input 2"));
    QCOMPARE(T.value("dorsena/20817/output/1"), QByteArray("-1"));
    // The info payload is JSON with the input and output counts, and the input without a state
    // still counts.
    const QJsonObject Info = QJsonDocument::fromJson(T.value("dorsena/20817/info")).object();
    QCOMPARE(Info.value("inputs").toInt(), 2);
    QCOMPARE(Info.value("outputs").toInt(), 1);
    // With false, the first message is availability set to 'offline' under the base that was
    // passed.
    QCOMPARE(BridgeRetained(M, QStringLiteral("b"), false, "1.2").front(),
             (TBridgeMsg{"b/availability", "offline"}));
}

void TstBridgeTopics::namesStayPayloads() {
    TBridgeModule M;
    // The names hold topic separators, wildcards and non-ASCII text.
    const QStringList Names = {QStringLiteral("a/b"), QStringLiteral("+"), QStringLiteral("#"),
                               QStringLiteral("Dveře – vstup"), QStringLiteral("门")};
    for (const QString& N : Names)
        M.In.append({N, QStringLiteral("0")});
    const QList<TBridgeMsg> R = BridgeRetained(M, QStringLiteral("base"), true, "1");
    for (int I = 0; I < Names.size(); ++I) {
        const QByteArray Topic = "base/input/" + QByteArray::number(I + 1) + "/name";
        const auto It = std::find_if(R.begin(), R.end(),
                                     [&](const TBridgeMsg& Msg) { return Msg.Topic == Topic; });
        QVERIFY2(It != R.end(), Topic.constData());
        // Each name must come back unchanged as the UTF-8 payload of its own '/name' topic.
        QCOMPARE(QString::fromUtf8(It->Payload), Names[I]);
    }
    // No topic may hold a wildcard or more than three '/'. A name such as 'a/b' placed in the
    // topic would push 'base/input/N/name' past that limit.
    for (const TBridgeMsg& Msg : R)
        QVERIFY2(!Msg.Topic.contains('+') && !Msg.Topic.contains('#') && Msg.Topic.count('/') <= 3,
                 Msg.Topic.constData());
}

QTEST_MAIN(TstBridgeTopics)
#include "tst_uBridgeTopics.moc"
