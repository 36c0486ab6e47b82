// Payloads: commands read, events and the module's info as JSON, the
// availability a status text leads to, and how a payload shows in a line.
#include "bridge/uBridgePayload.h"

#include "history/uHistCsv.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TstBridgePayload : public QObject {
    Q_OBJECT

private slots:
    void setPayload_data();
    void setPayload();
    void online_data();
    void online();
    void eventJson_data();
    void eventJson();
    void infoJson();
    void payloadShown_data();
    void payloadShown();
};

void TstBridgePayload::setPayload_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("on"); // 1, 0, or -1 for ignored

    for (const char* P : {"1", "ON", "on", "On", "true", "TRUE", "True", " on\n", "\ttrue\r\n"})
        QTest::newRow(P) << QByteArray(P) << 1;
    for (const char* P : {"0", "OFF", "off", "false", "False", "0\n"})
        QTest::newRow(P) << QByteArray(P) << 0;
    for (const char* P : {"", "2", "-1", "yes", "onn", "1 0", "{\"state\":1}", "０"})
        QTest::newRow(P) << QByteArray(P) << -1;
    QTest::newRow("nul inside") << QByteArray("1\0", 2) << -1;
    QTest::newRow("blanks beyond the longest") << QByteArray(20, ' ') + "1" << -1;
    QTest::newRow("1 MB") << QByteArray(1 << 20, '1') << -1;
}

void TstBridgePayload::setPayload() {
    QFETCH(QByteArray, payload);
    QFETCH(int, on);
    const std::optional<bool> R = BridgeSetPayload(payload);
    QCOMPARE(R.has_value() ? int(*R) : -1, on);
}

void TstBridgePayload::online_data() {
    QTest::addColumn<bool>("was");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("online");

    QTest::newRow("a TCP answer") << false << false << "Receive OK" << true;
    QTest::newRow("a web answer") << false << false << "GET OK" << true;
    QTest::newRow("connected, not yet answered") << false << false << "Connect" << false;
    QTest::newRow("Connect keeps online") << true << false << "Connect" << true;
    QTest::newRow("an error") << true << true << "Orv ack tout err" << false;
    QTest::newRow("Disconnect") << true << true << "Disconnect" << false;
    QTest::newRow("a status code") << true << true << "Status code : -1" << false;
    QTest::newRow("Stopped") << true << false << "Stopped" << false;
}

void TstBridgePayload::online() {
    QFETCH(bool, was);
    QFETCH(bool, error);
    QFETCH(QString, text);
    QTEST(BridgeOnline(was, error, text), "online");
}

void TstBridgePayload::eventJson_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("side");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    QTest::newRow("state") << int(THistKind::State) << int(THistSide::Input) << "Dveře \"A\"/+#"
                           << "";
    QTest::newRow("baseline") << int(THistKind::Baseline) << int(THistSide::Output) << "Pump"
                              << "";
    QTest::newRow("link") << int(THistKind::Link) << int(THistSide::None) << ""
                          << "Sock err : 111";
}

void TstBridgePayload::eventJson() {
    QFETCH(int, kind);
    QFETCH(int, side);
    QFETCH(QString, name);
    QFETCH(QString, text);
    THistEvent E;
    E.Time = 1'781'000'000'123;
    E.Kind = THistKind(kind);
    E.Side = THistSide(side);
    E.No = E.Kind == THistKind::Link ? 0 : 3;
    E.State = E.Kind == THistKind::Link ? 0 : 7;
    E.Name = name;
    E.Text = text;
    QJsonParseError Err;
    const QJsonObject O = QJsonDocument::fromJson(BridgeEventJson(E), &Err).object();
    QCOMPARE(Err.error, QJsonParseError::NoError);
    QCOMPARE(O.keys(), (QStringList{"kind", "name", "number", "side", "state", "text", "time"}));
    QCOMPARE(O.value("time").toString(), HistCsvTime(E.Time));
    QVERIFY(O.value("time").toString().contains(
        QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.123[+-]\\d\\d:\\d\\d$")));
    QCOMPARE(O.value("kind").toString(), HistKindText(E.Kind));
    if (E.Kind == THistKind::Link) {
        for (const char* K : {"side", "number", "name", "state"})
            QVERIFY2(O.value(K).isNull(), K);
        QCOMPARE(O.value("text").toString(), text);
    } else {
        QCOMPARE(O.value("side").toString(), HistSideText(E.Side));
        QCOMPARE(O.value("number").toInt(), 3);
        QCOMPARE(O.value("name").toString(), name);
        QCOMPARE(O.value("state").toInt(), 7);
        QVERIFY(O.value("text").isNull());
    }
}

void TstBridgePayload::infoJson() {
    TBridgeModule M;
    M.Name = QStringLiteral("Hala č. 2");
    M.Device = QStringLiteral("Tarvo 8/8");
    M.Address = QStringLiteral("192.168.1.254:80");
    M.In.resize(8);
    M.Out.resize(2);
    QJsonObject O = QJsonDocument::fromJson(BridgeInfoJson(M, "24.6.17.1")).object();
    QCOMPARE(O.keys(), (QStringList{"address", "device", "inputs", "name", "outputs", "road", "sn",
                                    "version"}));
    // Before the settings document: no S/N and no road yet.
    QVERIFY(O.value("sn").isNull());
    QVERIFY(O.value("road").isNull());
    QCOMPARE(O.value("name").toString(), M.Name);
    QCOMPARE(O.value("inputs").toInt(), 8);
    QCOMPARE(O.value("outputs").toInt(), 2);
    QCOMPARE(O.value("version").toString(), QStringLiteral("24.6.17.1"));
    M.Sn = QStringLiteral("20817");
    M.Road = QStringLiteral("WEB");
    O = QJsonDocument::fromJson(BridgeInfoJson(M, "24.6.17.1")).object();
    QCOMPARE(O.value("sn").toString(), QStringLiteral("20817"));
    QCOMPARE(O.value("road").toString(), QStringLiteral("WEB"));
}

void TstBridgePayload::payloadShown_data() {
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<QString>("shown");

    QTest::newRow("plain") << QByteArray("maybe") << qsizetype(5) << "\"maybe\"";
    QTest::newRow("empty") << QByteArray() << qsizetype(0) << "\"\"";
    QTest::newRow("control characters")
        << QByteArray("a\nb\x1b") << qsizetype(4) << "\"a\\x0ab\\x1b\"";
    QTest::newRow("quotes") << QByteArray("\"x\\") << qsizetype(3) << "\"\\\"x\\\\\"";
    QTest::newRow("letters") << QByteArray("Dveře") << qsizetype(6) << "\"Dveře\"";
    QTest::newRow("the head of a longer one")
        << QByteArray("xxxx") << qsizetype(1 << 20) << "\"xxxx\"... (1048576 bytes)";
}

void TstBridgePayload::payloadShown() {
    QFETCH(QByteArray, head);
    QFETCH(qsizetype, size);
    QTEST(BridgePayloadShown(head, size), "shown");
}

QTEST_MAIN(TstBridgePayload)
#include "tst_uBridgePayload.moc"
