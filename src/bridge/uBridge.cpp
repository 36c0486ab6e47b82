#include "bridge/uBridge.h"

#include "base/uClock.h"
#include "bridge/uBridgeDiscovery.h"
#include "bridge/uBridgePayload.h"
#include "bridge/uMqttCli.h"

#include <QDeadlineTimer>
#include <QTimer>

#include <utility>

TBridge::TBridge(const TBridgeConfig& Config, QObject* Parent) : QObject(Parent), C(Config) {
    CmdTimer = new QTimer(this);
    CmdTimer->setInterval(CmdRetryMs);
    connect(CmdTimer, &QTimer::timeout, this, [this] { CommandsFeed(); });
}

TBridge::~TBridge() = default;

QString TBridge::BrokerName() const {
    return C.Url.Host + u':' + QString::number(C.Url.Port);
}

QString TBridge::BaseFor(const TBridgeModule& M) const {
    if (!C.Url.Base.isEmpty())
        return C.Url.Base;
    return M.Sn ? BridgeBaseDefault(*M.Sn, M.Address) : QString();
}

bool TBridge::IsConnected() const {
    return Cli && !CliBase.isEmpty() && Cli->IsConnected();
}

void TBridge::StateSet(const QString& Text) {
    if (State == Text)
        return;
    State = Text;
    emit StateChanged();
}

void TBridge::Start() {
    if (!Cli && !Ended)
        ClientOpen(BaseFor(Module()));
}

void TBridge::ClientOpen(const QString& Base) {
    TMqttConnect K;
    K.Host = C.Url.Host;
    K.Port = C.Url.Port;
    K.Tls = C.Url.Tls;
    K.CaFile = C.CaFile;
    K.User = C.Url.User;
    K.Password = C.Password;
    if (!Base.isEmpty()) {
        K.WillTopic = BridgeTopic(Base, "availability");
        K.WillPayload = BridgeAvailabilityPayload(false);
        if (C.Commands)
            K.Subscribe = BridgeSetFilter(Base);
    }
    Cli = std::make_unique<TMqttCli>(K);
    CliBase = Base;
    Held.clear();
    WasConnected = false;
    connect(Cli.get(), &TMqttCli::Connected, this, &TBridge::OnConnected);
    connect(Cli.get(), &TMqttCli::Failed, this, &TBridge::OnFailed);
    connect(Cli.get(), &TMqttCli::Refused, this, &TBridge::OnRefused);
    connect(Cli.get(), &TMqttCli::Received, this, &TBridge::OnReceived);
    connect(Cli.get(), &TMqttCli::SubscribeRefused, this, [this](const QByteArray& Filter) {
        if (Link)
            Link(QStringLiteral("MQTT: commands not allowed"));
        if (Line)
            Line(QStringLiteral("the MQTT broker refused the subscription to %1: "
                                "commands cannot arrive")
                     .arg(QString::fromUtf8(Filter)));
    });
    StateSet(QStringLiteral("MQTT: connecting to %1").arg(BrokerName()));
    Cli->Open();
}

// The connection of a base no longer in use ends in the background; its
// availability is offline first, as a last will would have it.
void TBridge::ClientRetire() {
    if (!Cli)
        return;
    if (!CliBase.isEmpty())
        Cli->Publish(BridgeTopic(CliBase, "availability"), BridgeAvailabilityPayload(false), true);
    TMqttCli* Old = Cli.get();
    Old->disconnect(this);
    // Deleted later: Closed is still being sent when this runs.
    connect(Old, &TMqttCli::Closed, this, [this, Old] {
        for (auto& P : Retiring) {
            if (P.get() == Old)
                P.release()->deleteLater();
        }
        std::erase(Retiring, nullptr);
    });
    Old->CloseLater(TMqttCli::CloseWaitMs);
    Retiring.push_back(std::move(Cli));
}

void TBridge::OnConnected() {
    LastFailure.clear();
    if (CliBase.isEmpty()) {
        StateSet(QStringLiteral("MQTT: connected to %1, waiting for the module's S/N")
                     .arg(BrokerName()));
        return;
    }
    WasConnected = true;
    Held.clear();
    StateSet(QStringLiteral("MQTT: connected to %1, topics under %2").arg(BrokerName(), CliBase));
    Refresh(true);
    const QList<THistEvent> Waiting = std::exchange(EventsWaiting, {});
    for (const THistEvent& E : Waiting)
        EventSend(E);
    if (Link)
        Link(QStringLiteral("MQTT connected"));
    if (EventsDropped > 0 && Line)
        Line(QStringLiteral("%1 events of the history were not sent: more than %2 came while "
                            "the MQTT broker was away")
                 .arg(EventsDropped)
                 .arg(EventsHeldMax));
    EventsDropped = 0;
}

void TBridge::OnFailed(const QString& Why, int RetryMs) {
    const QString Retry = QStringLiteral("next attempt in %1 s").arg((RetryMs + 999) / 1000);
    if (WasConnected) {
        WasConnected = false;
        if (Link)
            Link(QStringLiteral("MQTT disconnected: ") + Why);
    } else if (Why != LastFailure && Link) {
        // A broker that stays away is told once, not at every attempt.
        Link(QStringLiteral("MQTT: ") + Why);
    }
    LastFailure = Why;
    Held.clear();
    if (Line)
        Line(QStringLiteral("MQTT broker %1: %2; %3").arg(BrokerName(), Why, Retry));
    StateSet(QStringLiteral("MQTT: %1: %2; %3").arg(BrokerName(), Why, Retry));
}

void TBridge::OnRefused(const QString& Why) {
    Refused = true;
    if (Link)
        Link(QStringLiteral("MQTT: ") + Why);
    if (Line)
        Line(QStringLiteral("MQTT broker %1 refused the connection: %2; not trying again")
                 .arg(BrokerName(), Why));
    StateSet(QStringLiteral("MQTT: %1 refused the connection: %2").arg(BrokerName(), Why));
    emit CredentialsRefused(Why);
}

void TBridge::Put(const QByteArray& Topic, const QByteArray& Payload) {
    const auto It = Held.constFind(Topic);
    if (It != Held.cend() && *It == Payload)
        return;
    if (Cli->Publish(Topic, Payload, true))
        Held.insert(Topic, Payload);
}

void TBridge::Refresh(bool Always) {
    const qint64 T = Now();
    if (!Always && T - RefreshedAt < RefreshMs)
        return;
    RefreshedAt = T;
    RefreshWith(Module());
}

void TBridge::RefreshWith(const TBridgeModule& M) {
    const QString B = BaseFor(M);
    if (Refused || Ended)
        return;
    if (!B.isEmpty() && B != CliBase) {
        // A probe gives way, or another module stands at the address now.
        ClientRetire();
        ClientOpen(B);
        return;
    }
    if (!IsConnected())
        return;
    for (const TBridgeMsg& Msg : BridgeRetained(M, CliBase, Online, C.Version))
        Put(Msg.Topic, Msg.Payload);
    if (!C.Discovery.isEmpty()) {
        for (const TBridgeMsg& Msg : BridgeDiscovery(M, CliBase, C.Discovery, C.Commands))
            Put(Msg.Topic, Msg.Payload);
    }
}

void TBridge::EventSend(const THistEvent& E) {
    Cli->Publish(BridgeTopic(CliBase, "event"), BridgeEventJson(E), false);
    if (E.Kind == THistKind::Link)
        return;
    Put(BridgeTileTopic(CliBase, E.Side, E.No), QByteArray::number(E.State));
    Put(BridgeTileTopic(CliBase, E.Side, E.No, "name"), E.Name.toUtf8());
}

void TBridge::EventAdd(const THistEvent& E) {
    if (IsConnected()) {
        EventSend(E);
        return;
    }
    if (Refused || Ended)
        return;
    if (EventsWaiting.size() >= EventsHeldMax) {
        EventsWaiting.removeFirst();
        ++EventsDropped;
    }
    EventsWaiting.append(E);
}

void TBridge::StatusSet(bool Error, const QString& Text) {
    if (Ended)
        return;
    const bool WasOnline = Online;
    Online = BridgeOnline(Online, Error, Text);
    const bool Changed = Text != Status || Online != WasOnline;
    Status = Text;
    // Back from an outage, every state goes out again, whatever the broker holds.
    if (Online && !WasOnline)
        Held.clear();
    Refresh(Changed);
}

void TBridge::OnReceived(const QByteArray& Topic, const QByteArray& Head, qsizetype Size,
                         bool Retained) {
    if (!C.Commands || Ended)
        return;
    const auto Ignore = [&](const QString& Why) {
        if (Line)
            Line(QStringLiteral("MQTT command ignored: %1 %2 (%3)")
                     .arg(QString::fromUtf8(Topic), BridgePayloadShown(Head, Size), Why));
    };
    // A retained command would switch the output again at every start.
    if (Retained)
        return Ignore(QStringLiteral("retained"));
    const int No = BridgeSetTopicNo(CliBase, Topic);
    if (No == 0)
        return Ignore(QStringLiteral("not an output's set topic"));
    const std::optional<bool> On = Size == Head.size() ? BridgeSetPayload(Head) : std::nullopt;
    if (!On)
        return Ignore(QStringLiteral("the payload is none of 1, 0, ON, OFF, true, false"));
    Cmds.Put({No, *On});
    CommandsFeed();
}

void TBridge::CommandsFeed() {
    while (!Cmds.IsEmpty()) {
        const TBridgeCmd Cmd = Cmds.Front();
        QString Why;
        const TBridgeCmdFate Fate = CommandTry ? CommandTry(Cmd, Why) : TBridgeCmdFate::Refused;
        if (Fate == TBridgeCmdFate::Wait) {
            if (!CmdTimer->isActive())
                CmdTimer->start();
            return;
        }
        Cmds.PopFront();
        if (Fate == TBridgeCmdFate::Refused && Line)
            Line(QStringLiteral("MQTT command ignored: %1 \"%2\" (%3)")
                     .arg(QString::fromUtf8(
                              BridgeTileTopic(CliBase, THistSide::Output, Cmd.No, "set")),
                          Cmd.On ? QStringLiteral("1") : QStringLiteral("0"), Why));
    }
    CmdTimer->stop();
}

void TBridge::Stop(int WaitMs) {
    Ended = true;
    CmdTimer->stop();
    Cmds.Clear();
    if (Cli) {
        if (IsConnected())
            Cli->Publish(BridgeTopic(CliBase, "availability"), BridgeAvailabilityPayload(false),
                         true);
    }
    const QDeadlineTimer By(WaitMs);
    if (Cli)
        Cli->Close(int(By.remainingTime()));
    Cli.reset();
    for (auto& Old : Retiring)
        Old->Close(int(By.remainingTime()));
    Retiring.clear();
}
