#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// A message as a subscriber got it; At: steady milliseconds of its arrival.
struct TMqttMsg {
    QByteArray Topic;
    QByteArray Payload;
    bool Retained = false;
    qint64 At = 0;
};

struct TMqttProbeOptions {
    QString User;
    QString Password;
    QString CaFile; // TLS with this CA
};

// A subscriber of its own (libmosquitto, its network on a thread) that keeps
// every message whole, for tests to see what the broker gives out. Its waits
// run the caller's event loop and are bounded.
class TMqttProbe {
public:
    TMqttProbe(const QString& Host, quint16 Port, const QString& Filter = QStringLiteral("#"),
               const TMqttProbeOptions& Options = {});
    ~TMqttProbe();
    TMqttProbe(const TMqttProbe&) = delete;
    TMqttProbe& operator=(const TMqttProbe&) = delete;

    // Connects and subscribes; true once the subscription stands (at most Ms).
    bool Connect(int Ms = 5000);
    QList<TMqttMsg> Messages() const;
    // The latest payload of every topic.
    QHash<QByteArray, QByteArray> Latest() const;
    void Clear();
    // Runs the event loop until Done holds for the messages so far, at most Ms.
    bool WaitFor(const std::function<bool(const QList<TMqttMsg>&)>& Done, int Ms = 5000) const;
    // Until a message on Topic (with Payload, when given) has come.
    bool WaitForTopic(const QByteArray& Topic, const QByteArray& Payload = QByteArray(),
                      int Ms = 5000) const;
    // QoS 1; true once the broker has it.
    bool Publish(const QByteArray& Topic, const QByteArray& Payload, bool Retain = false,
                 int Ms = 5000);

    static qint64 SteadyMs();

private:
    struct TState;
    std::shared_ptr<TState> S;
};
