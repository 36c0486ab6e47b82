#include "MqttProbe.h"

#include <QTest>

#include <mosquitto.h>

#include <atomic>
#include <chrono>
#include <mutex>

struct TMqttProbe::TState {
    QString Host;
    quint16 Port = 0;
    QByteArray Filter;
    TMqttProbeOptions Options;
    mosquitto* M = nullptr;
    mutable std::mutex Mutex;
    QList<TMqttMsg> Msgs;
    std::atomic<bool> Subscribed{false};
    std::atomic<int> Acked{0};
    bool Looping = false;
};

qint64 TMqttProbe::SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TMqttProbe::TMqttProbe(const QString& Host, quint16 Port, const QString& Filter,
                       const TMqttProbeOptions& Options)
    : S(std::make_shared<TState>()) {
    mosquitto_lib_init();
    S->Host = Host;
    S->Port = Port;
    S->Filter = Filter.toUtf8();
    S->Options = Options;
    S->M = mosquitto_new(nullptr, true, S.get());
    mosquitto_connect_callback_set(S->M, [](mosquitto* M, void* Obj, int Rc) {
        if (Rc == 0)
            mosquitto_subscribe(M, nullptr, static_cast<TState*>(Obj)->Filter.constData(), 1);
    });
    mosquitto_subscribe_callback_set(S->M, [](mosquitto*, void* Obj, int, int, const int*) {
        static_cast<TState*>(Obj)->Subscribed = true;
    });
    mosquitto_publish_callback_set(
        S->M, [](mosquitto*, void* Obj, int) { ++static_cast<TState*>(Obj)->Acked; });
    mosquitto_message_callback_set(S->M, [](mosquitto*, void* Obj, const mosquitto_message* Msg) {
        auto* St = static_cast<TState*>(Obj);
        TMqttMsg R;
        R.At = SteadyMs();
        R.Topic = QByteArray(Msg->topic);
        R.Payload = QByteArray(static_cast<const char*>(Msg->payload), Msg->payloadlen);
        R.Retained = Msg->retain;
        std::lock_guard L(St->Mutex);
        St->Msgs.append(R);
    });
}

TMqttProbe::~TMqttProbe() {
    if (S->Looping) {
        mosquitto_disconnect(S->M);
        mosquitto_loop_stop(S->M, false);
    }
    mosquitto_destroy(S->M);
}

bool TMqttProbe::Connect(int Ms) {
    if (!S->Options.User.isEmpty())
        mosquitto_username_pw_set(S->M, S->Options.User.toUtf8().constData(),
                                  S->Options.Password.toUtf8().constData());
    if (!S->Options.CaFile.isEmpty())
        mosquitto_tls_set(S->M, S->Options.CaFile.toLocal8Bit().constData(), nullptr, nullptr,
                          nullptr, nullptr);
    if (mosquitto_connect(S->M, S->Host.toUtf8().constData(), S->Port, 30) != MOSQ_ERR_SUCCESS)
        return false;
    if (mosquitto_loop_start(S->M) != MOSQ_ERR_SUCCESS)
        return false;
    S->Looping = true;
    return QTest::qWaitFor([this] { return S->Subscribed.load(); }, Ms);
}

QList<TMqttMsg> TMqttProbe::Messages() const {
    std::lock_guard L(S->Mutex);
    return S->Msgs;
}

QHash<QByteArray, QByteArray> TMqttProbe::Latest() const {
    QHash<QByteArray, QByteArray> R;
    for (const TMqttMsg& M : Messages())
        R.insert(M.Topic, M.Payload);
    return R;
}

void TMqttProbe::Clear() {
    std::lock_guard L(S->Mutex);
    S->Msgs.clear();
}

bool TMqttProbe::WaitFor(const std::function<bool(const QList<TMqttMsg>&)>& Done, int Ms) const {
    return QTest::qWaitFor([&] { return Done(Messages()); }, Ms);
}

bool TMqttProbe::WaitForTopic(const QByteArray& Topic, const QByteArray& Payload, int Ms) const {
    return WaitFor(
        [&](const QList<TMqttMsg>& Msgs) {
            for (const TMqttMsg& M : Msgs) {
                if (M.Topic == Topic && (Payload.isNull() || M.Payload == Payload))
                    return true;
            }
            return false;
        },
        Ms);
}

bool TMqttProbe::Publish(const QByteArray& Topic, const QByteArray& Payload, bool Retain, int Ms) {
    const int Before = S->Acked;
    if (mosquitto_publish(S->M, nullptr, Topic.constData(), int(Payload.size()),
                          Payload.constData(), 1, Retain) != MOSQ_ERR_SUCCESS)
        return false;
    return QTest::qWaitFor([&] { return S->Acked > Before; }, Ms);
}
