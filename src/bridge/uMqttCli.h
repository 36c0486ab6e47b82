#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

// How the client reaches its broker.
struct TMqttConnect {
    QString Host;
    int Port = 1883;
    bool Tls = false;
    QString CaFile; // TLS: the certificate of the broker's CA; empty: the system's store
    QString User;   // empty: none
    QString Password;
    QByteArray WillTopic; // empty: no last will
    QByteArray WillPayload;
    QByteArray Subscribe; // a topic filter whose messages come as Received; empty: none
};

// An MQTT client (libmosquitto; QoS 1, MQTT 3.1.1) whose network runs on a
// thread of its own: connecting, name look-up, TLS and the protocol never
// hold up the caller's thread. It connects again after every failure, waiting
// longer each time (RetryMs), except when the broker refuses the credentials.
// Its signals come on the thread that made it.
class TMqttCli : public QObject {
    Q_OBJECT

public:
    explicit TMqttCli(const TMqttConnect& C, QObject* Parent = nullptr);
    // Closes, waiting at most CloseWaitMs.
    ~TMqttCli() override;

    void Open();
    // Queues a message (QoS 1) for the broker; false while not connected, when
    // it is dropped. Safe from any thread, never waits on the network.
    bool Publish(const QByteArray& Topic, const QByteArray& Payload, bool Retain);
    bool IsConnected() const;
    // Lets what was published be acknowledged (at most WaitMs in all),
    // disconnects in order, so the broker sends no last will, and ends the
    // network thread. True when all that was done within WaitMs; otherwise
    // the thread is left to end alone and Closed never comes.
    bool Close(int WaitMs);
    // The same without waiting; Closed tells when it is over.
    void CloseLater(int WaitMs);

    // False when the library was built without TLS.
    static bool TlsSupported();
    // The pause before the next attempt after Failures attempts in a row
    // failed (1 or more): one step, then doubling, at most MaxRetrySteps steps.
    static int RetryMs(int Failures);
    static std::atomic<int> RetryStepMs; // tests shorten it
    static constexpr int MaxRetrySteps = 30;
    // A connection the broker has not answered (CONNACK) by then is given up.
    static std::atomic<int> ConnackToutMs;
    static constexpr int KeepaliveS = 30;
    static constexpr int CloseWaitMs = 1500;
    // The bytes of a received payload that Received carries.
    static constexpr qsizetype ReceivedHead = 64;

signals:
    void Connected();
    // The broker refused the credentials, or the connection cannot be made as
    // configured: it is not tried again, and the network thread ends.
    void Refused(const QString& Text);
    // Lost, or the attempt failed; the next one comes after RetryMs.
    void Failed(const QString& Text, int RetryMs);
    // Head: the payload's first bytes (at most ReceivedHead); Size: all of it.
    void Received(const QByteArray& Topic, const QByteArray& Head, qsizetype Size, bool Retained);
    void SubscribeRefused(const QByteArray& Filter);
    void Closed();

private:
    struct TLink;
    std::shared_ptr<TLink> Link;
    std::thread Net;
};
