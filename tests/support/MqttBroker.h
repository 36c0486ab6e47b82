#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <utility>
#include <vector>

// How TMqttBroker::Stop ends the broker.
enum class TMqttStop {
    Graceful, // SIGTERM: it closes its connections and ends
    Kill,     // SIGKILL: it vanishes as in a crash; clients notice by their keep-alive
};

struct TMqttBrokerOptions {
    bool AllowAnonymous = true;
    // Users and their passwords, hashed into the password file.
    std::vector<std::pair<QString, QString>> Users;
    // The text of the ACL file (mosquitto.conf(5), acl_file); empty: no ACL.
    QString Acl;
    // TLS on the port, with a certificate for 127.0.0.1 and localhost signed
    // by a CA made for this broker (CaFile).
    bool Tls = false;
};

// A private MQTT broker for a test: Debian's mosquitto on 127.0.0.1 with a
// free port and a configuration of its own in a temporary folder, never the
// system's service. Persistence is off, so a restarted broker is empty. Every
// wait is bounded by WaitMs and every failure says why in Error(). The same
// for a Windows test under Wine, where the broker is the host's (HostShell.h);
// a broker outlives a test that crashed by at most LifetimeS.
// Start it in a test function with MQTT_BROKER_START(Broker).
class TMqttBroker {
public:
    explicit TMqttBroker(TMqttBrokerOptions Options = {});
    // Kills a broker still running.
    ~TMqttBroker();
    TMqttBroker(const TMqttBroker&) = delete;
    TMqttBroker& operator=(const TMqttBroker&) = delete;

    // Why this machine cannot run the broker (a program missing); empty when
    // it can.
    QString Missing() const;
    // Makes the certificates and the password file (the first time), picks a
    // free port and starts the broker; true once it accepts connections.
    bool Start();
    // Ends the broker and waits until it has.
    bool Stop(TMqttStop How = TMqttStop::Graceful);
    // Starts it again, empty, on the same port; stops it first (gracefully)
    // when it runs.
    bool Restart();
    // Started and not ended, whether by Stop or by itself.
    bool Running() const;

    QString Host() const { return QStringLiteral("127.0.0.1"); }
    quint16 Port() const { return PortNo; }
    // The CA's certificate for a client to verify the broker with (a path of
    // this program's platform); empty without TLS.
    QString CaFile() const;
    // What went wrong last, with the end of the log concerned.
    QString Error() const { return Err; }
    // Everything the broker has logged, over all its starts.
    QString Log() const;

    static constexpr int WaitMs = 5000;
    static constexpr int LifetimeS = 600;

private:
    QString Local(const QString& Name) const { return Dir.filePath(Name); }
    bool Prepare();
    bool Launch();
    bool WriteConfig() const;
    bool HostRun(const QString& Name, const QString& Body) const;
    bool WaitFor(const QString& Name) const;
    bool Fail(const QString& What, const QStringList& LogNames);

    TMqttBrokerOptions Options;
    QTemporaryDir Dir;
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
