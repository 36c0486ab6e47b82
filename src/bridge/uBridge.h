#pragma once

#include "bridge/uBridgeCmdQueue.h"
#include "bridge/uBridgeConfig.h"
#include "bridge/uBridgeTopics.h"
#include "history/uHistRing.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QTimer;
class TMqttCli;

enum class TBridgeCmdFate { Applied, Wait, Refused };

// The bridge to an MQTT broker: a sink of the history's events and of the
// status line, publishing the module as the window shows it (the topic table
// of README "Bridge (MQTT)"), and the source of output commands. Everything
// here runs on the user-interface thread and none of it waits on the network.
//
// It connects once it knows the base topic, whose availability is its last
// will: the URL's, else the module's S/N from its settings document. Until
// then a connection without a will tries the broker and its credentials.
class TBridge : public QObject {
    Q_OBJECT

public:
    explicit TBridge(const TBridgeConfig& Config, QObject* Parent = nullptr);
    ~TBridge() override;

    // The application's wiring, set before Start.
    // The module as the window shows it.
    std::function<TBridgeModule()> Module;
    // Hands a command to the road as the On and Off buttons do: Wait while the
    // road cannot take it yet, Refused (saying why) when it will not.
    std::function<TBridgeCmdFate(const TBridgeCmd& Cmd, QString& Why)> CommandTry;
    // A broker event, as a link event of the history.
    std::function<void(const QString& Text)> Link;
    // A line for whoever watches the program (standard error, the debug log).
    std::function<void(const QString& Text)> Line;

    void Start();
    // The history's stream of events, and every text the status line shows.
    void EventAdd(const THistEvent& E);
    void StatusSet(bool Error, const QString& Text);
    // Publishes offline and disconnects in order, at most WaitMs.
    void Stop(int WaitMs);

    QString Base() const { return CliBase; }
    bool IsConnected() const;
    bool IsOnline() const { return Online; }
    // One line for the window's indicator.
    QString StateText() const { return State; }

    // Events kept while the broker is away, sent once it is back.
    static constexpr qsizetype EventsHeldMax = 10000;
    // A status line that keeps its text still has the tiles and names looked at this often.
    static constexpr qint64 RefreshMs = 1000;
    // While the road cannot take a command, it is offered again this often.
    static constexpr int CmdRetryMs = 10;

signals:
    void StateChanged();
    // The broker refused the credentials: nothing more is tried.
    void CredentialsRefused(const QString& Text);

private:
    QString BaseFor(const TBridgeModule& M) const;
    void ClientOpen(const QString& Base);
    void ClientRetire();
    void StateSet(const QString& Text);
    void Refresh(bool Always);
    void RefreshWith(const TBridgeModule& M);
    void Put(const QByteArray& Topic, const QByteArray& Payload);
    void EventSend(const THistEvent& E);
    void CommandsFeed();
    void OnConnected();
    void OnFailed(const QString& Why, int RetryMs);
    void OnRefused(const QString& Why);
    void OnReceived(const QByteArray& Topic, const QByteArray& Head, qsizetype Size, bool Retained);
    QString BrokerName() const;

    TBridgeConfig C;
    std::unique_ptr<TMqttCli> Cli;
    QString CliBase; // the base of Cli's will; empty: it only tries the broker
    std::vector<std::unique_ptr<TMqttCli>> Retiring;
    // Retained topics as the broker holds them from this connection.
    QHash<QByteArray, QByteArray> Held;
    QList<THistEvent> EventsWaiting;
    qsizetype EventsDropped = 0;
    bool Online = false;
    QString Status;
    qint64 RefreshedAt = 0;
    QString LastFailure;
    bool WasConnected = false;
    bool Refused = false;
    bool Ended = false; // stopped: nothing more goes out
    QString State;
    TBridgeCmdQueue Cmds;
    QTimer* CmdTimer = nullptr;
};
