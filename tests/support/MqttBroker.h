#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <utility>
#include <vector>

// How TMqttBroker::Stop ends the broker.
enum class TMqttStop {
    Graceful, // SIGTERM: it closes its connections and ends
    Kill,     // SIGKILL: it vanishes as in a crash
};

struct TMqttBrokerOptions {
    bool AllowAnonymous = true;
    // Users and their passwords, hashed into the password file.
    std::vector<std::pair<QString, QString>> Users;
    // The text of the ACL file (mosquitto.conf(5), acl_file); empty: no ACL.
    QString Acl;
    // TLS on the port, with a certificate for 127.0.0.1 signed by a CA made
    // for this broker (CaFile).
    bool Tls = false;
};

// A private MQTT broker for a test: Debian's mosquitto on 127.0.0.1 with a
// free port and a configuration of its own in a temporary folder, never the
// system's service. Persistence is off, so a restarted broker is empty.
class TMqttBroker {
public:
    explicit TMqttBroker(TMqttBrokerOptions Options = {});
    ~TMqttBroker();
    TMqttBroker(const TMqttBroker&) = delete;
    TMqttBroker& operator=(const TMqttBroker&) = delete;

    // Why this machine cannot run the broker; empty when it can.
    QString Missing() const;
    bool Start();
    bool Stop(TMqttStop How = TMqttStop::Graceful);
    // Starts it again, empty, on the same port.
    bool Restart();
    bool Running() const { return Up; }

    QString Host() const { return QStringLiteral("127.0.0.1"); }
    quint16 Port() const { return PortNo; }
    QString CaFile() const;
    QString Error() const { return Err; }

    static constexpr int WaitMs = 5000;

private:
    QString Local(const QString& Name) const { return Dir.filePath(Name); }
    bool Prepare();
    bool Launch();
    bool Run(const QString& Program, const QStringList& Args);

    TMqttBrokerOptions Options;
    QTemporaryDir Dir;
    std::unique_ptr<QProcess> Proc;
    quint16 PortNo = 0;
    bool Prepared = false;
    bool Up = false;
    QString Err;
};

// In a test function: skips the test when this machine cannot run the broker,
// else starts it and fails the test when it does not come up.
#define MQTT_BROKER_START(Broker)                                                                  \
    do {                                                                                           \
        if (const QString Why = (Broker).Missing(); !Why.isEmpty())                                \
            QSKIP(qPrintable(Why));                                                                \
        QVERIFY2((Broker).Start(), qPrintable((Broker).Error()));                                  \
    } while (false)
