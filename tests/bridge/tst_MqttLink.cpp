// libmosquitto against a real broker (TMqttBroker), as the bridge will use it:
// the network loop on a thread of its own, retained QoS 1 messages, refused
// credentials, TLS verified against the broker's CA, and the fixture's
// restart on the same port with nothing kept.
#include "MqttBroker.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QTest>

#include <mosquitto.h>

namespace {

constexpr int WaitMs = 5000;
constexpr int KeepAliveS = 10;

struct TMessage {
    QString Topic;
    QByteArray Payload;
    int Qos = -1;
    bool Retain = false;
};

// One client with its network loop on a thread of its own; what the loop
// reports is kept for the test's thread.
class TClient {
public:
    explicit TClient(const char* Id) : M(mosquitto_new(Id, true, this)) {
        mosquitto_connect_callback_set(M, [](mosquitto*, void* Self, int Code) {
            auto* C = static_cast<TClient*>(Self);
            QMutexLocker Lock(&C->Mutex);
            C->Connack = Code;
        });
        mosquitto_publish_callback_set(M, [](mosquitto*, void* Self, int Mid) {
            auto* C = static_cast<TClient*>(Self);
            QMutexLocker Lock(&C->Mutex);
            C->Acked.append(Mid);
        });
        mosquitto_subscribe_callback_set(M, [](mosquitto*, void* Self, int Mid, int, const int*) {
            auto* C = static_cast<TClient*>(Self);
            QMutexLocker Lock(&C->Mutex);
            C->Acked.append(Mid);
        });
        mosquitto_message_callback_set(M, [](mosquitto*, void* Self, const mosquitto_message* Msg) {
            auto* C = static_cast<TClient*>(Self);
            QMutexLocker Lock(&C->Mutex);
            C->Received.append({QString::fromUtf8(Msg->topic),
                                QByteArray(static_cast<const char*>(Msg->payload), Msg->payloadlen),
                                Msg->qos, Msg->retain});
        });
    }
    ~TClient() {
        if (Looping) {
            mosquitto_disconnect(M);
            mosquitto_loop_stop(M, false);
        }
        mosquitto_destroy(M);
    }
    TClient(const TClient&) = delete;
    TClient& operator=(const TClient&) = delete;

    // mosquitto_connect's result; on success the loop runs and the CONNACK is
    // awaited with WaitConnack.
    int Connect(const TMqttBroker& Broker, const QString& CaFile = {}, const QString& User = {},
                const QString& Password = {}) {
        const int Rc = Begin(Broker, CaFile, User, Password);
        if (Rc == MOSQ_ERR_SUCCESS)
            Looping = mosquitto_loop_start(M) == MOSQ_ERR_SUCCESS;
        return Rc;
    }
    // Connects with the loop on this thread, up to the CONNACK: the first
    // error, else MOSQ_ERR_SUCCESS once the CONNACK came (-1 when it did not).
    int Handshake(const TMqttBroker& Broker, const QString& CaFile) {
        int Rc = Begin(Broker, CaFile, {}, {});
        for (int I = 0; Rc == MOSQ_ERR_SUCCESS && Connacked() < 0 && I < WaitMs / 100; ++I)
            Rc = mosquitto_loop(M, 100, 1);
        return Rc != MOSQ_ERR_SUCCESS || Connacked() >= 0 ? Rc : -1;
    }
    // The CONNACK's code once it came; -1 when none came within WaitMs.
    int WaitConnack() {
        static_cast<void>(QTest::qWaitFor([this] { return Connacked() >= 0; }, WaitMs));
        return Connacked();
    }
    // Until the broker acknowledged the publish or subscription Mid.
    bool WaitAcked(int Mid) {
        return QTest::qWaitFor(
            [&] {
                QMutexLocker Lock(&Mutex);
                return Acked.contains(Mid);
            },
            WaitMs);
    }
    bool WaitMessages(int N) {
        return QTest::qWaitFor([&] { return Messages().size() >= N; }, WaitMs);
    }
    QList<TMessage> Messages() {
        QMutexLocker Lock(&Mutex);
        return Received;
    }

    mosquitto* const M;

private:
    int Begin(const TMqttBroker& Broker, const QString& CaFile, const QString& User,
              const QString& Password) {
        if (!CaFile.isEmpty()) {
            const int Rc = mosquitto_tls_set(M, QFile::encodeName(CaFile).constData(), nullptr,
                                             nullptr, nullptr, nullptr);
            if (Rc != MOSQ_ERR_SUCCESS)
                return Rc;
        }
        if (!User.isNull())
            mosquitto_username_pw_set(M, User.toUtf8().constData(),
                                      Password.isNull() ? nullptr : Password.toUtf8().constData());
        return mosquitto_connect(M, Broker.Host().toUtf8().constData(), Broker.Port(), KeepAliveS);
    }
    int Connacked() {
        QMutexLocker Lock(&Mutex);
        return Connack;
    }

    bool Looping = false;
    QMutex Mutex;
    int Connack = -1;
    QList<int> Acked;
    QList<TMessage> Received;
};

// Publishes Payload to Topic at QoS 1 and waits for the broker's PUBACK.
bool PublishAcked(TClient& Client, const QString& Topic, const QByteArray& Payload, bool Retain) {
    int Mid = 0;
    const QByteArray T = Topic.toUtf8();
    return mosquitto_publish(Client.M, &Mid, T.constData(), int(Payload.size()),
                             Payload.constData(), 1, Retain) == MOSQ_ERR_SUCCESS &&
           Client.WaitAcked(Mid);
}

bool SubscribeAcked(TClient& Client, const char* Filter) {
    int Mid = 0;
    return mosquitto_subscribe(Client.M, &Mid, Filter, 1) == MOSQ_ERR_SUCCESS &&
           Client.WaitAcked(Mid);
}

} // namespace

Q_DECLARE_METATYPE(TMqttStop)

class TMqttLinkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QCOMPARE(mosquitto_lib_init(), MOSQ_ERR_SUCCESS); }
    void cleanupTestCase() { mosquitto_lib_cleanup(); }

    void retainedQos1ReadBack_data() {
        QTest::addColumn<bool>("Tls");
        QTest::newRow("plain") << false;
        QTest::newRow("TLS, verifying the test CA") << true;
    }
    void retainedQos1ReadBack() {
        QFETCH(bool, Tls);
        TMqttBrokerOptions Options;
        Options.Tls = Tls;
        TMqttBroker Broker(Options);
        MQTT_BROKER_START(Broker);
        {
            TClient Writer("dorsena-test-writer");
            QCOMPARE(Writer.Connect(Broker, Broker.CaFile()), MOSQ_ERR_SUCCESS);
            QCOMPARE(Writer.WaitConnack(), 0);
            QVERIFY(PublishAcked(Writer, QStringLiteral("dorsena/test/output/1"), "1", true));
        }
        TClient Reader("dorsena-test-reader");
        QCOMPARE(Reader.Connect(Broker, Broker.CaFile()), MOSQ_ERR_SUCCESS);
        QCOMPARE(Reader.WaitConnack(), 0);
        QVERIFY(SubscribeAcked(Reader, "dorsena/test/#"));
        QVERIFY2(Reader.WaitMessages(1), qPrintable(Broker.Log()));
        const TMessage Got = Reader.Messages().first();
        QCOMPARE(Got.Topic, QStringLiteral("dorsena/test/output/1"));
        QCOMPARE(Got.Payload, QByteArray("1"));
        QCOMPARE(Got.Qos, 1);
        QVERIFY(Got.Retain);
    }

    void credentials_data() {
        QTest::addColumn<QString>("User");
        QTest::addColumn<QString>("Password");
        QTest::addColumn<int>("Connack");
        QTest::newRow("right password") << "bridge"
                                        << "s3cret:é" << 0;
        QTest::newRow("wrong password") << "bridge"
                                        << "s3cret" << 5;
        QTest::newRow("unknown user") << "nobody"
                                      << "s3cret:é" << 5;
        QTest::newRow("anonymous") << QString() << QString() << 5;
    }
    void credentials() {
        QFETCH(QString, User);
        QFETCH(QString, Password);
        QFETCH(int, Connack);
        TMqttBrokerOptions Options;
        Options.AllowAnonymous = false;
        Options.Users = {{QStringLiteral("bridge"), QStringLiteral("s3cret:é")}};
        TMqttBroker Broker(Options);
        MQTT_BROKER_START(Broker);
        TClient Client("dorsena-test-login");
        QCOMPARE(Client.Connect(Broker, {}, User, Password), MOSQ_ERR_SUCCESS);
        QCOMPARE(Client.WaitConnack(), Connack);
        if (Connack == 5)
            QCOMPARE(QString::fromUtf8(mosquitto_connack_string(Connack)),
                     QStringLiteral("Connection Refused: not authorised."));
    }

    // Only the broker's own CA gets a client through.
    void tlsRefusesAnotherCa() {
        TMqttBrokerOptions Options;
        Options.Tls = true;
        TMqttBroker Broker(Options);
        TMqttBroker Other(Options);
        MQTT_BROKER_START(Broker);
        MQTT_BROKER_START(Other);
        TClient Trusting("dorsena-test-tls");
        QCOMPARE(Trusting.Handshake(Broker, Broker.CaFile()), MOSQ_ERR_SUCCESS);
        TClient Mistrusting("dorsena-test-tls");
        QCOMPARE(Mistrusting.Handshake(Broker, Other.CaFile()), MOSQ_ERR_TLS);
    }

    void restartKeepsPortAndNothingElse_data() {
        QTest::addColumn<TMqttStop>("How");
        QTest::newRow("stopped") << TMqttStop::Graceful;
        QTest::newRow("killed") << TMqttStop::Kill;
    }
    void restartKeepsPortAndNothingElse() {
        QFETCH(TMqttStop, How);
        TMqttBroker Broker;
        MQTT_BROKER_START(Broker);
        const quint16 Port = Broker.Port();
        {
            TClient Writer("dorsena-test-writer");
            QCOMPARE(Writer.Connect(Broker), MOSQ_ERR_SUCCESS);
            QCOMPARE(Writer.WaitConnack(), 0);
            QVERIFY(PublishAcked(Writer, QStringLiteral("dorsena/test/output/1"), "1", true));
        }
        QVERIFY2(Broker.Stop(How), qPrintable(Broker.Error()));
        QVERIFY(!Broker.Running());
        TClient Late("dorsena-test-late");
        QCOMPARE(Late.Connect(Broker), MOSQ_ERR_ERRNO);

        QVERIFY2(Broker.Restart(), qPrintable(Broker.Error()));
        QCOMPARE(Broker.Port(), Port);
        TClient Reader("dorsena-test-reader");
        QCOMPARE(Reader.Connect(Broker), MOSQ_ERR_SUCCESS);
        QCOMPARE(Reader.WaitConnack(), 0);
        QVERIFY(SubscribeAcked(Reader, "dorsena/test/#"));
        // A retained message kept would arrive before this one.
        QVERIFY(PublishAcked(Reader, QStringLiteral("dorsena/test/marker"), "m", false));
        QVERIFY(Reader.WaitMessages(1));
        QCOMPARE(Reader.Messages().first().Topic, QStringLiteral("dorsena/test/marker"));
    }
};

QTEST_MAIN(TMqttLinkTest)
#include "tst_MqttLink.moc"
