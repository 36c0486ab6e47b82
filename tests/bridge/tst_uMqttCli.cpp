// The MQTT client against a real broker (a private mosquitto): publishing and
// receiving, the back-off, a broker absent or killed and back, refused
// credentials, TLS with a CA of the test's own, and a broker that accepts the
// connection but never answers.
#include "bridge/uMqttCli.h"

#include "MqttBroker.h"
#include "MqttProbe.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

// Drives TMqttCli against a broker started for each test, with a separate probe client that
// publishes and watches topics. Each test fills a TMqttConnect, opens the client and waits on its
// signals through QSignalSpy: Connected, Received, Failed (with a reason and the pause before the
// next try), Refused and Closed. The statics RetryStepMs and ConnackToutMs are shared by every
// client, so init shortens the retry step and cleanup restores both before the next test. The last
// test uses a bare TCP server that never answers and times the owner's calls and the event loop's
// pulse while the client waits on it.
class TstMqttCli : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void retryMs_data();
    void retryMs();
    void publishAndReceive();
    void closeSendsWhatWasPublishedWithoutWill();
    void brokerAbsentThenUp();
    void brokerKilledAndBack();
    void credentialsRefused_data();
    void credentialsRefused();
    void tls_data();
    void tls();
    void silentBrokerHoldsNothingUp();
};

namespace {

// Copies only host and port, leaving every other field at its default for the test to set.
TMqttConnect ConnectTo(const TMqttBroker& B) {
    TMqttConnect C;
    C.Host = B.Host();
    C.Port = B.Port();
    return C;
}

} // namespace

void TstMqttCli::init() {
    // A 50 ms step keeps the backoff tests fast, and brokerAbsentThenUp expects pauses of 50, 100
    // and 200 from this value.
    TMqttCli::RetryStepMs = 50;
    TMqttCli::ConnackToutMs = 10000;
}

void TstMqttCli::cleanup() {
    // silentBrokerHoldsNothingUp lowers ConnackToutMs to 300, and resetting both statics here
    // keeps that change out of the next test.
    TMqttCli::RetryStepMs = 1000;
    TMqttCli::ConnackToutMs = 10000;
}

void TstMqttCli::retryMs_data() {
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("ms");
    // The pause doubles with each failure: 1, 2, 4 and 16 steps for failures 1, 2, 3 and 5. At the
    // sixth failure doubling would give 32000 ms, so the 30000 ms cap applies from there on.
    QTest::newRow("first") << 1 << 1000;
    QTest::newRow("second") << 2 << 2000;
    QTest::newRow("third") << 3 << 4000;
    QTest::newRow("fifth") << 5 << 16000;
    QTest::newRow("sixth: at most 30 s") << 6 << 30000;
    QTest::newRow("hundredth") << 100 << 30000;
}

void TstMqttCli::retryMs() {
    QFETCH(int, failures);
    // The step is set here instead of relying on init's 50, so that the table's numbers hold.
    TMqttCli::RetryStepMs = 1000;
    QTEST(TMqttCli::RetryMs(failures), "ms");
}

void TstMqttCli::publishAndReceive() {
    TMqttBroker Broker;
    MQTT_BROKER_START(Broker);
    TMqttProbe Probe(Broker.Host(), Broker.Port());
    QVERIFY(Probe.Connect());
    TMqttConnect C = ConnectTo(Broker);
    C.Subscribe = "m/output/+/set";
    TMqttCli Cli(C);
    QSignalSpy Connected(&Cli, &TMqttCli::Connected);
    QSignalSpy Received(&Cli, &TMqttCli::Received);
    // Before the connection is up, Publish returns false and the message is not kept for later.
    QVERIFY(!Cli.Publish("m/early", "x", true)); // not connected: dropped
    Cli.Open();
    QVERIFY(Connected.wait(5000));
    QVERIFY(Cli.IsConnected());
    QVERIFY(Cli.Publish("m/input/1", "1", true));
    QVERIFY(Probe.WaitForTopic("m/input/1", "1"));

    // Commands come whole while short; of a long one only its head and size.
    QVERIFY(Probe.Publish("m/output/2/set", "ON"));
    // For a 1 MiB payload, Received carries the topic, the first ReceivedHead bytes, the full size
    // and a retained flag.
    const QByteArray Big(1 << 20, 'x');
    QVERIFY(Probe.Publish("m/output/3/set", Big));
    QVERIFY(QTest::qWaitFor([&] { return Received.size() == 2; }, 5000));
    QCOMPARE(Received[0][0].toByteArray(), QByteArray("m/output/2/set"));
    QCOMPARE(Received[0][1].toByteArray(), QByteArray("ON"));
    // The third argument is the full payload size, here 2 for 'ON'.
    QCOMPARE(Received[0][2].value<qsizetype>(), qsizetype(2));
    // The fourth argument is the retained flag, which is false for a message delivered live.
    QCOMPARE(Received[0][3].toBool(), false);
    QCOMPARE(Received[1][1].toByteArray(), Big.left(TMqttCli::ReceivedHead));
    QCOMPARE(Received[1][2].value<qsizetype>(), Big.size());

    // A retained message reaches a new subscription marked as such.
    QVERIFY(Probe.Publish("m/output/4/set", "1", true));
    // A second client with the same subscription gets the message the broker retained, with the
    // flag set to true.
    TMqttCli Late(C);
    QSignalSpy LateReceived(&Late, &TMqttCli::Received);
    Late.Open();
    QVERIFY(LateReceived.wait(5000));
    QCOMPARE(LateReceived[0][0].toByteArray(), QByteArray("m/output/4/set"));
    QCOMPARE(LateReceived[0][3].toBool(), true);
}

void TstMqttCli::closeSendsWhatWasPublishedWithoutWill() {
    TMqttBroker Broker;
    MQTT_BROKER_START(Broker);
    TMqttProbe Probe(Broker.Host(), Broker.Port(), QStringLiteral("w/#"));
    QVERIFY(Probe.Connect());
    TMqttConnect C = ConnectTo(Broker);
    C.WillTopic = "w/availability";
    C.WillPayload = "will";
    TMqttCli Cli(C);
    QSignalSpy Connected(&Cli, &TMqttCli::Connected);
    Cli.Open();
    QVERIFY(Connected.wait(5000));
    // 200 non-retained messages are queued just before the closing one, and Close must get all of
    // them out in order.
    for (int I = 0; I < 200; ++I)
        QVERIFY(Cli.Publish("w/n", QByteArray::number(I), false));
    QVERIFY(Cli.Publish("w/availability", "offline", true));
    // Close waits up to CloseWaitMs for the queue to drain and then reports success.
    QVERIFY(Cli.Close(TMqttCli::CloseWaitMs));
    QVERIFY(Probe.WaitForTopic("w/availability", "offline"));
    // The short wait lets any late message, the will included, arrive before the count.
    QTest::qWait(200);
    const QList<TMqttMsg> Msgs = Probe.Messages();
    // The 200 numbered messages plus the 'offline' one mean that nothing was lost or duplicated.
    QCOMPARE(Msgs.size(), 201);
    for (int I = 0; I < 200; ++I)
        QCOMPARE(Msgs[I].Payload, QByteArray::number(I));
    // An orderly goodbye: the broker keeps the last will to itself.
    for (const TMqttMsg& M : Msgs)
        QVERIFY(M.Payload != "will");
}

void TstMqttCli::brokerAbsentThenUp() {
    TMqttBroker Broker;
    MQTT_BROKER_START(Broker);
    // The broker is started and then stopped, so the port is known but refuses connections.
    QVERIFY(Broker.Stop());
    TMqttCli Cli(ConnectTo(Broker));
    QSignalSpy Connected(&Cli, &TMqttCli::Connected);
    QSignalSpy Failed(&Cli, &TMqttCli::Failed);
    Cli.Open();
    // With a 50 ms step the three pauses add up to 350 ms, well inside the 5 s wait.
    QVERIFY(QTest::qWaitFor([&] { return Failed.size() >= 3; }, 5000));
    QCOMPARE(Failed[0][0].toString(), QStringLiteral("connection refused"));
    // Each pause twice the one before.
    QCOMPARE(Failed[0][1].toInt(), 50);
    QCOMPARE(Failed[1][1].toInt(), 100);
    QCOMPARE(Failed[2][1].toInt(), 200);
    QVERIFY(Connected.isEmpty());
    // Once the broker restarts, the client's own retry connects without another Open.
    QVERIFY2(Broker.Restart(), qPrintable(Broker.Error()));
    QVERIFY(Connected.wait(5000));
}

void TstMqttCli::brokerKilledAndBack() {
    TMqttBroker Broker;
    MQTT_BROKER_START(Broker);
    TMqttCli Cli(ConnectTo(Broker));
    QSignalSpy Connected(&Cli, &TMqttCli::Connected);
    QSignalSpy Failed(&Cli, &TMqttCli::Failed);
    Cli.Open();
    QVERIFY(Connected.wait(5000));
    // A kill drops the TCP connection without an orderly MQTT close, and the client must still
    // notice it as a failure.
    QVERIFY(Broker.Stop(TMqttStop::Kill));
    QVERIFY(Failed.wait(5000));
    QVERIFY(!Cli.IsConnected());
    // While the connection is down, Publish refuses instead of queueing.
    QVERIFY(!Cli.Publish("x", "y", true));
    // Lost after being up: the first attempt comes after one step.
    QCOMPARE(Failed[0][1].toInt(), 50);
    QVERIFY2(Broker.Restart(), qPrintable(Broker.Error()));
    // A second Connected shows that the same client reconnected on its own.
    QVERIFY(QTest::qWaitFor([&] { return Connected.size() == 2; }, 5000));
    QVERIFY(Cli.Publish("x", "y", true));
}

void TstMqttCli::credentialsRefused_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    // Each row is a login the broker rejects: a wrong, missing or unknown credential, or none at
    // all while anonymous access is off.
    QTest::newRow("wrong password") << "dorsena"
                                    << "wrong";
    QTest::newRow("no password") << "dorsena"
                                 << "";
    QTest::newRow("unknown user") << "nobody"
                                  << "secret";
    QTest::newRow("anonymous") << ""
                               << "";
}

void TstMqttCli::credentialsRefused() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    TMqttBrokerOptions O;
    O.AllowAnonymous = false;
    O.Users = {{QStringLiteral("dorsena"), QStringLiteral("secret")}};
    TMqttBroker Broker(O);
    MQTT_BROKER_START(Broker);
    TMqttConnect C = ConnectTo(Broker);
    C.User = user;
    C.Password = password;
    TMqttCli Cli(C);
    QSignalSpy Refused(&Cli, &TMqttCli::Refused);
    QSignalSpy Failed(&Cli, &TMqttCli::Failed);
    QSignalSpy Closed(&Cli, &TMqttCli::Closed);
    Cli.Open();
    // A rejection of credentials arrives as Refused, not Failed.
    QVERIFY(Refused.wait(5000));
    QCOMPARE(Refused[0][0].toString(), QStringLiteral("not authorised"));
    // No second attempt: the network thread has ended.
    QTRY_COMPARE_WITH_TIMEOUT(Closed.size(), 1, 5000);
    // After ten retry steps, any retry would already have produced a second Refused or a Failed.
    QTest::qWait(10 * TMqttCli::RetryStepMs);
    QCOMPARE(Refused.size(), 1);
    QVERIFY(Failed.isEmpty());

    // The same settings with the accepted credentials do connect, which shows the refusal came
    // from the credentials.
    C.Password = QStringLiteral("secret");
    C.User = QStringLiteral("dorsena");
    TMqttCli Right(C);
    QSignalSpy Connected(&Right, &TMqttCli::Connected);
    Right.Open();
    QVERIFY(Connected.wait(5000));
}

void TstMqttCli::tls_data() {
    QTest::addColumn<bool>("rightCa");
    QTest::newRow("the broker's CA") << true;
    QTest::newRow("another CA") << false;
}

void TstMqttCli::tls() {
    QFETCH(bool, rightCa);
    // The test is skipped rather than failed when the client library was built without TLS.
    if (!TMqttCli::TlsSupported())
        QSKIP("this build's MQTT library has no TLS");
    TMqttBrokerOptions O;
    O.Tls = true;
    TMqttBroker Broker(O);
    MQTT_BROKER_START(Broker);
    // The second broker only lends its own CA file, which differs from the first broker's, so the
    // handshake with it must fail.
    TMqttBroker Other(O);
    MQTT_BROKER_START(Other);
    TMqttConnect C = ConnectTo(Broker);
    C.Tls = true;
    C.CaFile = rightCa ? Broker.CaFile() : Other.CaFile();
    TMqttCli Cli(C);
    QSignalSpy Connected(&Cli, &TMqttCli::Connected);
    QSignalSpy Failed(&Cli, &TMqttCli::Failed);
    Cli.Open();
    if (rightCa) {
        QVERIFY(Connected.wait(5000));
        // The probe also connects over TLS, using the broker's CA, to read what the client sent.
        TMqttProbe Probe(Broker.Host(), Broker.Port(), QStringLiteral("#"),
                         {QString(), QString(), Broker.CaFile()});
        QVERIFY(Probe.Connect());
        QVERIFY(Cli.Publish("t", "over TLS", false));
        QVERIFY(Probe.WaitForTopic("t", "over TLS"));
    } else {
        QVERIFY(Failed.wait(5000));
        // A wrong CA surfaces as Failed with this reason, never as Refused.
        QCOMPARE(Failed[0][0].toString(), QStringLiteral("TLS handshake failed"));
        QVERIFY(Connected.isEmpty());
    }
}

// A server that takes the connection and says nothing: no call of the
// client's owner may wait for it, and the attempt is given up and repeated.
void TstMqttCli::silentBrokerHoldsNothingUp() {
    // This server accepts TCP connections but never sends a single byte back.
    QTcpServer Silent;
    QVERIFY(Silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> Held;
    // Each accepted socket is stored so that the attempts can be counted and the sockets deleted
    // at the end.
    connect(&Silent, &QTcpServer::newConnection, this,
            [&] { Held.append(Silent.nextPendingConnection()); });
    // Each attempt is given up after 300 ms without an answer, so two attempts fit easily within
    // the 5 s wait below.
    TMqttCli::ConnackToutMs = 300;
    TMqttConnect C;
    C.Host = QStringLiteral("127.0.0.1");
    C.Port = Silent.serverPort();
    C.WillTopic = "s/availability";
    C.WillPayload = "offline";
    qint64 Longest = 0;
    // Times one call made on the test thread and keeps the longest duration, checked against 50 ms
    // at the end.
    const auto Timed = [&](const std::function<void()>& F) {
        QElapsedTimer T;
        T.start();
        F();
        Longest = qMax(Longest, T.elapsed());
    };
    // The event loop's pulse while the client waits on the silent server.
    qint64 LongestGap = 0;
    QElapsedTimer Since;
    Since.start();
    QTimer Pulse;
    connect(&Pulse, &QTimer::timeout, this,
            [&] { LongestGap = qMax(LongestGap, Since.restart()); });
    // The timer fires every 5 ms, so a much longer gap means the event loop was blocked.
    Pulse.start(5);

    auto Cli = std::make_unique<TMqttCli>(C);
    QSignalSpy Failed(Cli.get(), &TMqttCli::Failed);
    Timed([&] { Cli->Open(); });
    for (int I = 0; I < 100; ++I) {
        // Publish keeps returning false while the broker stays silent, and every call must return
        // at once.
        Timed([&] { QVERIFY(!Cli->Publish("s/input/1", "1", true)); });
        QTest::qWait(5);
    }
    QVERIFY(QTest::qWaitFor([&] { return Failed.size() >= 2; }, 5000));
    QCOMPARE(Failed[0][0].toString(), QStringLiteral("no answer from the broker"));
    // At least two accepted connections show that the client gave up and tried again instead of
    // waiting forever.
    QVERIFY(Held.size() >= 2);
    // The spy is created after this call, so CloseLater must not emit Closed inside the call, or
    // the wait below would miss it.
    Timed([&] { Cli->CloseLater(TMqttCli::CloseWaitMs); });
    QSignalSpy Closed(Cli.get(), &TMqttCli::Closed);
    QVERIFY(Closed.wait(2000));
    // Destroying the client must not block either.
    Timed([&] { Cli.reset(); });
    Pulse.stop();
    // Both limits are 50 ms, ten times the pulse interval.
    QVERIFY2(Longest < 50, qPrintable(QString::number(Longest)));
    QVERIFY2(LongestGap < 50, qPrintable(QString::number(LongestGap)));
    qDeleteAll(Held);
}

QTEST_MAIN(TstMqttCli)
#include "tst_uMqttCli.moc"
