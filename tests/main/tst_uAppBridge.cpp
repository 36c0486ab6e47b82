// The bridge wired to the main window, against a real broker and the fake
// module on both roads: what the broker holds, the history's events, the
// module vanishing and coming back, commands through the On and Off buttons'
// path, the broker absent, restarted empty, refusing the credentials or the
// set topic, or never answering.
#include "FakeHttpModule.h"
#include "FakeOrvaneModule.h"
#include "MqttBroker.h"
#include "MqttProbe.h"
#include "OrvaneLink.h"
#include "TestApp.h"
#include "bridge/uMqttCli.h"
#include "main/uAppBridge.h"
#include "main/uMainDs.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

class TstAppBridge : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void roadBridged_data();
    void roadBridged();
    void commands_data();
    void commands();
    void brokerRestartedEmpty();
    void brokerAbsentAtStart();
    void wrongPasswordStopsTrying();
    void aclDeniesTheSetTopic();
    void silentBrokerKeepsTheWindowAnswering();
    void webRequestEnds_data();
    void webRequestEnds();

private:
    std::unique_ptr<TTestApp> App;
    TFakeModuleState State;
    std::unique_ptr<TFakeHttpModule> Http;
    std::unique_ptr<TFakeOrvaneModule> Orv;
    std::unique_ptr<TBridge> Bridge;
    QStringList Lines;

    static inline const QByteArray Base = "dorsena/SN_7__";
    void ModuleStart(int Mode);
    void BridgeStart(quint16 Port, TBridgeConfig Config = {});
    // Ticks StepMs of the frozen clock at a time, letting the network's events
    // in between, until Done holds; at most MaxTicks ticks.
    bool Drive(const std::function<bool()>& Done, int MaxTicks = 1500, int StepMs = 10);
    bool Online(const TMqttProbe& P) const {
        return P.Latest().value(Base + "/availability") == "online";
    }
    // The broker holds every tile's state as the window shows it.
    bool StatesHeld(const TMqttProbe& P) const;
    QStringList Links() const;
};

void TstAppBridge::init() {
    App = std::make_unique<TTestApp>();
    TMqttCli::RetryStepMs = 50;
    State = TFakeModuleState();
    Lines.clear();
}

void TstAppBridge::cleanup() {
    if (Bridge)
        Bridge->Stop(TMqttCli::CloseWaitMs);
    Bridge.reset();
    Orv.reset();
    Http.reset();
    App.reset();
    TMqttCli::RetryStepMs = 1000;
    TMqttCli::ConnackToutMs = 10000;
}

void TstAppBridge::ModuleStart(int Mode) {
    State.Mode = Mode;
    State.SerialNo = QStringLiteral("SN/7+#");
    State.Name = QStringLiteral("Hala č. 2");
    State.Info = QStringLiteral("Tarvo test 4/4;");
    // Names are payloads: a slash, the wildcards and any letters go through.
    State.InNames = {QStringLiteral("Dveře/+#"), QStringLiteral("Okno"),
                     Mode == 3 ? QStringLiteral("门") : QStringLiteral("Žár"), QString()};
    State.OutNames = {QStringLiteral("Čerpadlo"), QStringLiteral("Světlo"), QStringLiteral("#"),
                      QStringLiteral("+")};
    State.Inputs = ToArray(QStringLiteral("1010"));
    State.Outputs = ToArray(QStringLiteral("0000"));
    Orv = std::make_unique<TFakeOrvaneModule>(&State);
    QVERIFY(Orv->Listen());
    Http = std::make_unique<TFakeHttpModule>(&State);
    QVERIFY(Http->Listen());
    fMainDs->edtIpAdr->setText(Http->HostPort());
}

void TstAppBridge::BridgeStart(quint16 Port, TBridgeConfig Config) {
    Config.Url.Host = QStringLiteral("127.0.0.1");
    Config.Url.Port = Port;
    Config.Version = QStringLiteral("test");
    Bridge = BridgeWire(fMainDs, Config);
    Bridge->Line = [this](const QString& L) { Lines.append(L); };
    Bridge->Start();
}

bool TstAppBridge::Drive(const std::function<bool()>& Done, int MaxTicks, int StepMs) {
    for (int I = 0; I < MaxTicks; ++I) {
        if (Done())
            return true;
        QTest::qWait(2);
        App->TickAfter(StepMs);
    }
    return Done();
}

bool TstAppBridge::StatesHeld(const TMqttProbe& P) const {
    const auto L = P.Latest();
    for (int I = 0; I < State.Inputs.size(); ++I) {
        if (L.value(Base + "/input/" + QByteArray::number(I + 1)) != (State.Inputs[I] ? "1" : "0"))
            return false;
    }
    for (int I = 0; I < State.Outputs.size(); ++I) {
        if (L.value(Base + "/output/" + QByteArray::number(I + 1)) !=
            (State.Outputs[I] ? "1" : "0"))
            return false;
    }
    return true;
}

QStringList TstAppBridge::Links() const {
    QStringList R;
    for (qint64 S = fMainDs->Hist.Ring().BeginSeqNo(); S < fMainDs->Hist.Ring().EndSeqNo(); ++S) {
        if (fMainDs->Hist.Ring().At(S).Kind == THistKind::Link)
            R.append(fMainDs->Hist.Ring().At(S).Text);
    }
    return R;
}

void TstAppBridge::roadBridged_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("TCP") << 0;
    QTest::newRow("WEB") << 3;
}

void TstAppBridge::roadBridged() {
    QFETCH(int, mode);
    TMqttBroker Broker;
    MQTT_BROKER_START(Broker);
    TMqttProbe Probe(Broker.Host(), Broker.Port());
    QVERIFY(Probe.Connect());
    ModuleStart(mode);
    TBridgeConfig Config;
    Config.Discovery = QStringLiteral("homeassistant");
    BridgeStart(Broker.Port(), Config);
    fMainDs->btnTrackSwClick();
    const auto SensorConfigs = [&Probe] {
        const auto L = Probe.Latest();
        return std::count_if(L.keyBegin(), L.keyEnd(), [](const QByteArray& Topic) {
            return Topic.startsWith("homeassistant/binary_sensor/dorsena_SN_7__/");
        });
    };
    const auto Baselines = [&Probe] {
        const QList<TMqttMsg> Msgs = Probe.Messages();
        return std::count_if(Msgs.begin(), Msgs.end(), [](const TMqttMsg& M) {
            return M.Topic == Base + "/event" && M.Payload.contains("\"kind\":\"baseline\"");
        });
    };
    // The configs follow the names, and the events may come after the states
    // they carry: a slow machine takes a while for both.
    // Names may come after the states, one request a tile on the TCP road.
    const auto NamesShown = [&Probe] {
        const auto L = Probe.Latest();
        for (int I = 0; I < 4; ++I) {
            const QByteArray N = QByteArray::number(I + 1);
            if (QString::fromUtf8(L.value(Base + "/input/" + N + "/name")) !=
                    fMainDs->PnlIn[I].lblName->text() ||
                QString::fromUtf8(L.value(Base + "/output/" + N + "/name")) !=
                    fMainDs->PnlOut[I].lblName->text())
                return false;
        }
        return QString::fromUtf8(L.value(Base + "/status")) == fMainDs->lblSttInfo->text();
    };
    QVERIFY(Drive([&] {
        return Online(Probe) && StatesHeld(Probe) && SensorConfigs() == 8 && Baselines() == 8 &&
               NamesShown();
    }));

    const auto L = Probe.Latest();
    for (int I = 0; I < 4; ++I) {
        const QByteArray N = QByteArray::number(I + 1);
        QCOMPARE(QString::fromUtf8(L.value(Base + "/input/" + N + "/name")),
                 fMainDs->PnlIn[I].lblName->text());
        QCOMPARE(QString::fromUtf8(L.value(Base + "/output/" + N + "/name")),
                 fMainDs->PnlOut[I].lblName->text());
    }
    QCOMPARE(QString::fromUtf8(L.value(Base + "/input/1/name")), QStringLiteral("Dveře/+#"));
    QCOMPARE(QString::fromUtf8(L.value(Base + "/output/3/name")), QStringLiteral("#"));
    if (mode == 3)
        QCOMPARE(QString::fromUtf8(L.value(Base + "/input/3/name")), QStringLiteral("门"));
    QCOMPARE(QString::fromUtf8(L.value(Base + "/status")), fMainDs->lblSttInfo->text());
    const QJsonObject Info = QJsonDocument::fromJson(L.value(Base + "/info")).object();
    QCOMPARE(Info.value("sn").toString(), State.SerialNo);
    QCOMPARE(Info.value("road").toString(),
             mode == 0 ? QStringLiteral("TCP") : QStringLiteral("WEB"));
    QCOMPARE(Info.value("inputs").toInt(), 4);
    QCOMPARE(Info.value("address").toString(), Http->HostPort());
    // Every retained topic is retained, no topic carries a name, and the
    // discovery configs came: a binary sensor per input and per output.
    for (const TMqttMsg& M : Probe.Messages())
        QVERIFY2(!M.Topic.contains('+') && !M.Topic.contains('#'), M.Topic.constData());
    int Configs = 0;
    for (auto It = L.begin(); It != L.end(); ++It) {
        if (It.key().startsWith("homeassistant/binary_sensor/dorsena_SN_7__/")) {
            ++Configs;
            QCOMPARE(QJsonDocument::fromJson(It.value()).object().value("availability_topic"),
                     QJsonValue(QString::fromUtf8(Base + "/availability")));
        }
    }
    QCOMPARE(Configs, 8);

    // The history's events, in their order, with a baseline of every tile.
    QStringList Kinds;
    for (const TMqttMsg& M : Probe.Messages()) {
        if (M.Topic == Base + "/event") {
            QVERIFY(!M.Retained);
            Kinds.append(QJsonDocument::fromJson(M.Payload).object().value("kind").toString());
        }
    }
    QCOMPARE(Kinds.count(QStringLiteral("baseline")), 8);

    // A change: its state and an event.
    const qsizetype Before = Probe.Messages().size();
    State.Inputs[1] = true;
    QVERIFY(Drive([&] { return StatesHeld(Probe); }));
    const QList<TMqttMsg> Change = Probe.Messages().mid(Before);
    // A link event (an error of a slow road) may come first.
    const auto Event = std::find_if(Change.begin(), Change.end(), [&](const TMqttMsg& M) {
        return M.Topic == Base + "/event" &&
               QJsonDocument::fromJson(M.Payload).object().value("kind") == QLatin1String("state");
    });
    QVERIFY(Event != Change.end());
    const QJsonObject E = QJsonDocument::fromJson(Event->Payload).object();
    QCOMPARE(E.value("side").toString(), QStringLiteral("input"));
    QCOMPARE(E.value("number").toInt(), 2);
    QCOMPARE(E.value("state").toInt(), 1);

    // The module vanishes: offline from the first error.
    const quint16 HttpPort = Http->Port();
    const quint16 OrvPort = Orv->Port();
    Orv->StopListening();
    Orv->CloseClients();
    Http->Close();
    QVERIFY(Drive([&] { return !Online(Probe) && !Probe.Latest().isEmpty(); }));
    QVERIFY(!Bridge->IsOnline());

    // Back: online, and every state published again, changed or not.
    Probe.Clear();
    QVERIFY(Orv->Listen(OrvPort));
    QVERIFY(Http->Listen(QHostAddress::LocalHost, HttpPort));
    // The road's own recovery takes about 31 s (TCP) or 30 s (WEB): a second a tick.
    QVERIFY(Drive([&] { return Online(Probe) && StatesHeld(Probe); }, 120, 1000));

    // Stopped: offline, in order, within the time given.
    QElapsedTimer T;
    T.start();
    Bridge->Stop(TMqttCli::CloseWaitMs);
    QVERIFY(T.elapsed() < TMqttCli::CloseWaitMs);
    QVERIFY(Probe.WaitFor([&](const QList<TMqttMsg>&) { return !Online(Probe); }));
}

void TstAppBridge::commands_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("TCP") << 0;
    QTest::newRow("WEB") << 3;
}

void TstAppBridge::commands() {
    QFETCH(int, mode);
    TMqttBroker Broker;
    MQTT_BROKER_START(Broker);
    TMqttProbe Probe(Broker.Host(), Broker.Port());
    QVERIFY(Probe.Connect());
    // Retained commands from before would switch the output at every start.
    QVERIFY(Probe.Publish(Base + "/output/3/set", "1", true));
    ModuleStart(mode);
    TBridgeConfig Config;
    Config.Commands = true;
    BridgeStart(Broker.Port(), Config);
    fMainDs->btnTrackSwClick();
    QVERIFY(Drive([&] {
        return Online(Probe) && StatesHeld(Probe) &&
               (mode == 3 || MonitorState.OutSet.size() == 4) &&
               Lines.filter(QStringLiteral("output/3/set \"1\" (retained)")).size() == 1;
    }));
    Orv->ClearReceived();
    Http->ClearRequests();

    // A thousand commands in a burst, faster than any road sends them.
    QVERIFY(Probe.Publish(Base + "/output/1/set", "ON"));
    for (int I = 0; I < 999; ++I)
        QVERIFY(Probe.Publish(Base + "/output/2/set", I % 2 ? "false" : "TRUE"));
    QVERIFY(Probe.Publish(Base + "/output/2/set", "1"));
    // And what is no command.
    QVERIFY(Probe.Publish(Base + "/output/4/set", "maybe"));
    QVERIFY(Probe.Publish(Base + "/output/4/set", QByteArray(1 << 20, '1')));
    QVERIFY(Probe.Publish(Base + "/output/9/set", "1"));
    QVERIFY(Probe.Publish(Base + "/output/01/set", "1"));
    QVERIFY(Drive([&] { return Lines.size() >= 5; }));

    QVERIFY(Drive([&] { return State.Outputs[0] && State.Outputs[1]; }));
    App->RunFor(2000);
    QCOMPARE(Bits(State.Outputs), QStringLiteral("1100"));
    QVERIFY(Drive([&] { return StatesHeld(Probe); }));
    // No more than a user's two clicks would send.
    if (mode == 0) {
        QVERIFY2(Orv->ReceivedWithSig(6).size() <= 2,
                 qPrintable(QString::number(Orv->ReceivedWithSig(6).size())));
    } else {
        const QStringList Sets = Http->Targets().filter(QStringLiteral("/set.xml"));
        QCOMPARE(Sets, (QStringList{"/set.xml?type=s&id=1", "/set.xml?type=s&id=2"}));
    }
    // Each command that is none named with its topic and payload, once.
    QCOMPARE(Lines.filter(QStringLiteral("output/4/set \"maybe\"")).size(), 1);
    QCOMPARE(Lines.filter(QStringLiteral("output/4/set \"1111")).size(), 1);
    QCOMPARE(Lines.filter(QStringLiteral("(1048576 bytes)")).size(), 1);
    QCOMPARE(Lines.filter(QStringLiteral("output/9/set \"1\" (the module has no output 9)")).size(),
             1);
    QCOMPARE(Lines.filter(QStringLiteral("output/01/set")).size(), 1);
}

void TstAppBridge::brokerRestartedEmpty() {
    TMqttBroker Broker;
    MQTT_BROKER_START(Broker);
    ModuleStart(0);
    BridgeStart(Broker.Port());
    fMainDs->btnTrackSwClick();
    {
        TMqttProbe Probe(Broker.Host(), Broker.Port());
        QVERIFY(Probe.Connect());
        QVERIFY(Drive([&] { return Online(Probe) && StatesHeld(Probe); }));
    }
    QVERIFY(Broker.Stop(TMqttStop::Kill));
    // While it is away, an input changes.
    State.Inputs[0] = false;
    QVERIFY(Drive([&] { return fMainDs->PnlIn[0].lblStt->text() == QLatin1String("0"); }));
    QVERIFY2(Broker.Restart(), qPrintable(Broker.Error()));
    TMqttProbe Probe(Broker.Host(), Broker.Port());
    QVERIFY(Probe.Connect());
    QVERIFY(Probe.WaitForTopic(Base + "/availability", "online"));
    // All states back within a second of the reconnection, none stale.
    const qint64 Back = Probe.Messages().front().At;
    QVERIFY(Probe.WaitFor([&](const QList<TMqttMsg>&) { return StatesHeld(Probe); }, 1000));
    const auto L = Probe.Latest();
    for (const TMqttMsg& M : Probe.Messages()) {
        if (M.Topic.startsWith(Base + "/input/") || M.Topic.startsWith(Base + "/output/"))
            QVERIFY2(M.At - Back <= 1000, M.Topic.constData());
        if (M.Topic == Base + "/input/1")
            QCOMPARE(M.Payload, QByteArray("0"));
    }
    for (const char* T : {"/status", "/info", "/input/1/name", "/output/4/name"})
        QVERIFY2(L.contains(Base + T), T);
    // The change made while the broker was away is told as an event too.
    QVERIFY(Probe.WaitFor([&](const QList<TMqttMsg>& Msgs) {
        for (const TMqttMsg& M : Msgs) {
            const QJsonObject E = QJsonDocument::fromJson(M.Payload).object();
            if (M.Topic == Base + "/event" && E.value("kind") == QLatin1String("state") &&
                E.value("number").toInt() == 1 && E.value("state").toInt() == 0)
                return true;
        }
        return false;
    }));
    QVERIFY(Links().contains(QStringLiteral("MQTT connected")));
    QVERIFY(Links().filter(QStringLiteral("MQTT disconnected")).size() == 1);
}

void TstAppBridge::brokerAbsentAtStart() {
    TMqttBroker Broker;
    MQTT_BROKER_START(Broker);
    QVERIFY(Broker.Stop());
    ModuleStart(3);
    BridgeStart(Broker.Port());
    fMainDs->btnTrackSwClick();
    // Monitoring goes on without the broker, which is tried again and again
    // but told of once.
    QVERIFY(Drive([&] {
        return fMainDs->PnlIn.size() == 4 && !fMainDs->PnlIn[0].lblStt->text().isEmpty() &&
               Lines.size() >= 3;
    }));
    QCOMPARE(Links().count(QStringLiteral("MQTT: connection refused")), 1);
    QVERIFY(Lines.front().contains(QStringLiteral("connection refused; next attempt in 1 s")));
    QVERIFY2(Broker.Restart(), qPrintable(Broker.Error()));
    TMqttProbe Probe(Broker.Host(), Broker.Port());
    QVERIFY(Probe.Connect());
    QVERIFY(Drive([&] { return Online(Probe) && StatesHeld(Probe); }));
    QVERIFY(fMainDs->pnl2->toolTip().contains(QStringLiteral("connected")));
}

void TstAppBridge::wrongPasswordStopsTrying() {
    TMqttBrokerOptions O;
    O.AllowAnonymous = false;
    O.Users = {{QStringLiteral("dorsena"), QStringLiteral("secret")}};
    TMqttBroker Broker(O);
    MQTT_BROKER_START(Broker);
    ModuleStart(0);
    TBridgeConfig Config;
    Config.Url.User = QStringLiteral("dorsena");
    Config.Password = QStringLiteral("wrong");
    BridgeStart(Broker.Port(), Config);
    QSignalSpy Refused(Bridge.get(), &TBridge::CredentialsRefused);
    fMainDs->btnTrackSwClick();
    QVERIFY(Refused.wait(5000));
    QVERIFY(Drive([&] { return MonitorState.DevSn.has_value(); }));
    App->RunFor(1000);
    QTest::qWait(20 * TMqttCli::RetryStepMs);
    QCOMPARE(Refused.size(), 1);
    QCOMPARE(Links().count(QStringLiteral("MQTT: not authorised")), 1);
    QVERIFY(fMainDs->pnl2->toolTip().contains(QStringLiteral("not authorised")));
    QVERIFY(!Bridge->IsConnected());
}

void TstAppBridge::aclDeniesTheSetTopic() {
    TMqttBrokerOptions O;
    O.AllowAnonymous = false;
    O.Users = {{QStringLiteral("dorsena"), QStringLiteral("d")}, {QStringLiteral("ha"), "h"}};
    O.Acl = QStringLiteral("user dorsena\ntopic readwrite dorsena/#\n"
                           "user ha\ntopic read dorsena/#\n");
    TMqttBroker Broker(O);
    MQTT_BROKER_START(Broker);
    TMqttProbe Probe(Broker.Host(), Broker.Port(), QStringLiteral("#"),
                     {QStringLiteral("ha"), QStringLiteral("h"), QString()});
    QVERIFY(Probe.Connect());
    ModuleStart(0);
    TBridgeConfig Config;
    Config.Url.User = QStringLiteral("dorsena");
    Config.Password = QStringLiteral("d");
    Config.Commands = true;
    BridgeStart(Broker.Port(), Config);
    fMainDs->btnTrackSwClick();
    QVERIFY(Drive([&] { return Online(Probe) && StatesHeld(Probe); }));
    // Not allowed to publish the set topic: nothing switches, all else goes on.
    QVERIFY(Probe.Publish(Base + "/output/1/set", "1"));
    App->RunFor(3000);
    QVERIFY(!State.Outputs[0]);
    State.Inputs[3] = true;
    QVERIFY(Drive([&] { return StatesHeld(Probe); }));
    QVERIFY(Lines.isEmpty());
}

// A broker that takes the connection and never answers: the window's event
// loop goes on turning, each tick as short as without it.
void TstAppBridge::silentBrokerKeepsTheWindowAnswering() {
    QTcpServer Silent;
    QVERIFY(Silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> Held;
    connect(&Silent, &QTcpServer::newConnection, this,
            [&] { Held.append(Silent.nextPendingConnection()); });
    TMqttCli::ConnackToutMs = 300;
    ModuleStart(0);
    BridgeStart(Silent.serverPort());
    qint64 LongestGap = 0;
    QElapsedTimer Since;
    Since.start();
    QTimer Pulse;
    connect(&Pulse, &QTimer::timeout, this,
            [&] { LongestGap = qMax(LongestGap, Since.restart()); });
    Pulse.start(5);
    qint64 LongestTick = 0;
    fMainDs->btnTrackSwClick();
    for (int I = 0; I < 300; ++I) {
        QTest::qWait(3);
        QElapsedTimer T;
        T.start();
        App->TickAfter(10);
        LongestTick = qMax(LongestTick, T.elapsed());
    }
    Pulse.stop();
    QVERIFY(fMainDs->lblSttInfo->text() == QLatin1String("Receive OK"));
    QVERIFY(Held.size() >= 2); // tried, given up, tried again
    QVERIFY(Lines.filter(QStringLiteral("no answer from the broker")).size() >= 1);
    QVERIFY2(LongestTick < 50, qPrintable(QString::number(LongestTick)));
    QVERIFY2(LongestGap < 50, qPrintable(QString::number(LongestGap)));
    Bridge->Stop(0);
    qDeleteAll(Held);
}

void TstAppBridge::webRequestEnds_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("ends");
    QTest::newRow("GET OK") << "GET OK" << true;
    QTest::newRow("status code") << "Status code : 404" << true;
    QTest::newRow("no answer at all") << "Status code : -1" << true;
    QTest::newRow("not started") << "Get start err" << true;
    QTest::newRow("time-out: it goes on") << "Get timeout" << false;
    QTest::newRow("TCP") << "Receive OK" << false;
}

void TstAppBridge::webRequestEnds() {
    QFETCH(QString, status);
    QTEST(BridgeWebRequestEnded(status), "ends");
}

QTEST_MAIN(TstAppBridge)
#include "tst_uAppBridge.moc"
