/*
 * Runs one libmosquitto session after another on a thread of its own and reports to the owning
 * object through queued calls. TLink is what both sides share: the caller's thread publishes
 * through Mosq under Mutex and asks for a stop through StopMutex and StopCv. The network thread's
 * Run loops through Session, Failed and Pause until a stop or a final refusal. Callbacks fire
 * inside mosquitto_loop on the network thread and reach the owner only through Post. Close waits
 * on FinishedCv for Run to end, then joins or detaches the thread.
 */
#include "bridge/uMqttCli.h"

#include "platform/uSockSysErr.h"

#include <QMetaObject>
#include <QPointer>

#include <mosquitto.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// Read with load() at each use, so a change applies to the next session or retry.
std::atomic<int> TMqttCli::RetryStepMs{1000};
std::atomic<int> TMqttCli::ConnackToutMs{10000};

namespace {

using TClock = std::chrono::steady_clock;

// mosquitto_lib_init runs once per process, whether Run or TlsSupported comes first; call_once
// also makes a concurrent first call wait for it.
void LibInit() {
    static std::once_flag Once;
    std::call_once(Once, [] { mosquitto_lib_init(); });
}

// Errno matters only for MOSQ_ERR_ERRNO, compared with the platform's Sock* codes; other codes
// fall back to the library's own text.
QString ErrorText(int Rc, int Errno) {
    switch (Rc) {
    case MOSQ_ERR_ERRNO:
        if (Errno == SockErrRefused)
            return QStringLiteral("connection refused");
        if (Errno == SockErrReset)
            return QStringLiteral("connection reset");
        if (Errno == SockErrTimedOut)
            return QStringLiteral("no answer (timed out)");
        if (Errno == SockErrHostUnreach)
            return QStringLiteral("host unreachable");
        if (Errno == SockErrNetUnreach)
            return QStringLiteral("network unreachable");
        return QStringLiteral("system error %1").arg(Errno);
    case MOSQ_ERR_EAI:
        return QStringLiteral("host name not found");
    case MOSQ_ERR_TLS:
        return QStringLiteral("TLS handshake failed");
    case MOSQ_ERR_KEEPALIVE:
        return QStringLiteral("the broker stopped answering");
    case MOSQ_ERR_NO_CONN:
    case MOSQ_ERR_CONN_LOST:
        return QStringLiteral("connection lost");
    default:
        return QString::fromUtf8(mosquitto_strerror(Rc));
    }
}

// Rc is the CONNACK return code; Session treats 4 and 5 as final.
QString ConnackText(int Rc) {
    switch (Rc) {
    case 1:
        return QStringLiteral("protocol version refused");
    case 2:
        return QStringLiteral("client id refused");
    case 3:
        return QStringLiteral("broker unavailable");
    case 4:
        return QStringLiteral("bad user name or password");
    case 5:
        return QStringLiteral("not authorised");
    default:
        return QStringLiteral("refused (%1)").arg(Rc);
    }
}

} // namespace

// What the client object and its network thread share. The thread keeps it
// alive however long it runs; the object may be gone by then (Owner null).
struct TMqttCli::TLink {
    // Filled by the constructor before Open starts the thread; only read afterwards.
    TMqttConnect C;

    // The connection of the moment, published to under Mutex.
    std::mutex Mutex;
    mosquitto* Mosq = nullptr;
    // Read without Mutex by IsConnected and Session; OnConnect sets it and Drop clears it.
    std::atomic<bool> Up{false};
    // Messages published on it and not yet acknowledged.
    std::atomic<int> Outstanding{0};

    // Set by the callbacks during mosquitto_loop, read after it returns.
    int Connack = -1;
    // Touched only on the network thread.
    bool DisconnectSeen = false;

    std::mutex StopMutex;
    std::condition_variable StopCv;
    // StopWanted and StopBy are written once, by CloseLater under StopMutex; StopBy is the
    // deadline Finish gives the acknowledgements.
    bool StopWanted = false;
    TClock::time_point StopBy;
    // Set at the very end of Run, under StopMutex; Close waits for it on FinishedCv.
    bool Finished = false;
    std::condition_variable FinishedCv;

    std::mutex OwnerMutex;
    // Cleared by the destructor before it closes, so Post does nothing afterwards.
    TMqttCli* Owner = nullptr;

    // Calls F on the owner's thread, if the owner is still there.
    void Post(std::function<void(TMqttCli*)> F) {
        // OwnerMutex stays held while queueing, so the destructor cannot clear Owner between the
        // check and invokeMethod. Owner is the call's context object, so Qt drops a call still
        // queued when the object is deleted.
        std::lock_guard L(OwnerMutex);
        if (!Owner)
            return;
        QMetaObject::invokeMethod(
            Owner, [O = Owner, F = std::move(F)] { F(O); }, Qt::QueuedConnection);
    }

    bool Stopping() {
        std::lock_guard L(StopMutex);
        return StopWanted;
    }

    // Sleeps Ms unless a stop comes first; false when it did.
    bool Pause(int Ms) {
        std::unique_lock L(StopMutex);
        // wait_for with a predicate returns the predicate, true when a stop came; the negation
        // makes true mean the whole pause passed.
        return !StopCv.wait_for(L, std::chrono::milliseconds(Ms), [this] { return StopWanted; });
    }

    void Run();
    struct TOutcome {
        bool WasUp = false;
        bool Final = false;
        QString Why;
    };
    TOutcome Session();
    bool Configure(mosquitto* M, QString& Why);
    void Drop(mosquitto* M);
    void Finish(mosquitto* M);

    static void OnConnect(mosquitto* M, void* Obj, int Rc);
    static void OnDisconnect(mosquitto*, void* Obj, int);
    static void OnPublish(mosquitto*, void* Obj, int);
    static void OnMessage(mosquitto*, void* Obj, const mosquitto_message* Msg);
    static void OnSubscribe(mosquitto*, void* Obj, int, int Count, const int* Granted);
};

// Session reads Connack after the loop returns. Each session uses a fresh clean-session client, so
// the subscription is sent again on every connect.
void TMqttCli::TLink::OnConnect(mosquitto* M, void* Obj, int Rc) {
    auto* L = static_cast<TLink*>(Obj);
    L->Connack = Rc;
    if (Rc != 0)
        return;
    if (!L->C.Subscribe.isEmpty())
        mosquitto_subscribe(M, nullptr, L->C.Subscribe.constData(), 1);
    L->Up = true;
    L->Post([](TMqttCli* O) { emit O->Connected(); });
}

void TMqttCli::TLink::OnDisconnect(mosquitto*, void* Obj, int) {
    static_cast<TLink*>(Obj)->DisconnectSeen = true;
}

// Runs once per acknowledged QoS 1 message; Finish waits for the count to reach 0.
void TMqttCli::TLink::OnPublish(mosquitto*, void* Obj, int) {
    --static_cast<TLink*>(Obj)->Outstanding;
}

// Copies the topic and at most ReceivedHead bytes now, since Msg belongs to the library. A
// 200-byte payload arrives as a 64-byte Head with Size 200.
void TMqttCli::TLink::OnMessage(mosquitto*, void* Obj, const mosquitto_message* Msg) {
    auto* L = static_cast<TLink*>(Obj);
    const QByteArray Topic(Msg->topic);
    const qsizetype Size = Msg->payloadlen;
    const QByteArray Head(static_cast<const char*>(Msg->payload), qMin(Size, ReceivedHead));
    const bool Retained = Msg->retain;
    L->Post([=](TMqttCli* O) { emit O->Received(Topic, Head, Size, Retained); });
}

// Only one filter is subscribed, so only Granted[0] is looked at.
void TMqttCli::TLink::OnSubscribe(mosquitto*, void* Obj, int, int Count, const int* Granted) {
    auto* L = static_cast<TLink*>(Obj);
    // 0x80: the broker refused the subscription (its ACL, most often).
    if (Count > 0 && Granted[0] == 0x80)
        L->Post([F = L->C.Subscribe](TMqttCli* O) { emit O->SubscribeRefused(F); });
}

// On a failure Why says what and false comes back. Session then destroys M with Final unset, so
// Run reports Failed and tries again after the pause.
bool TMqttCli::TLink::Configure(mosquitto* M, QString& Why) {
    // Publish calls into the client from another thread.
    mosquitto_threaded_set(M, true);
    mosquitto_int_option(M, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // A change is one small packet: sent at once, not held back to join the next.
    mosquitto_int_option(M, MOSQ_OPT_TCP_NODELAY, 1);
    if (!C.User.isEmpty() &&
        mosquitto_username_pw_set(
            M, C.User.toUtf8().constData(),
            C.Password.isEmpty() ? nullptr : C.Password.toUtf8().constData()) != MOSQ_ERR_SUCCESS) {
        Why = QStringLiteral("the user name or password cannot be used");
        return false;
    }
    // Retained and at QoS 1; the broker publishes it when the connection ends without a
    // DISCONNECT.
    if (!C.WillTopic.isEmpty() &&
        mosquitto_will_set(M, C.WillTopic.constData(), int(C.WillPayload.size()),
                           C.WillPayload.constData(), 1, true) != MOSQ_ERR_SUCCESS) {
        Why = QStringLiteral("the last will cannot be set");
        return false;
    }
    if (C.Tls) {
        int Rc = MOSQ_ERR_SUCCESS;
        if (C.CaFile.isEmpty())
            Rc = mosquitto_int_option(M, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        else
            Rc = mosquitto_tls_set(M, C.CaFile.toLocal8Bit().constData(), nullptr, nullptr, nullptr,
                                   nullptr);
        if (Rc != MOSQ_ERR_SUCCESS) {
            Why = Rc == MOSQ_ERR_NOT_SUPPORTED
                      ? QStringLiteral("this build has no TLS")
                      : QStringLiteral("TLS cannot be set up with the CA file %1").arg(C.CaFile);
            return false;
        }
    }
    mosquitto_connect_callback_set(M, OnConnect);
    mosquitto_disconnect_callback_set(M, OnDisconnect);
    mosquitto_publish_callback_set(M, OnPublish);
    mosquitto_message_callback_set(M, OnMessage);
    mosquitto_subscribe_callback_set(M, OnSubscribe);
    return true;
}

// Mosq is cleared under Mutex before mosquitto_destroy, so a concurrent Publish either finishes
// first or finds null.
void TMqttCli::TLink::Drop(mosquitto* M) {
    {
        std::lock_guard L(Mutex);
        Mosq = nullptr;
        Up = false;
    }
    mosquitto_destroy(M);
    // What was queued went with it: the next connection publishes the states anew.
    Outstanding = 0;
}

// Lets the acknowledgements come, then disconnects in order.
void TMqttCli::TLink::Finish(mosquitto* M) {
    // While connected, it loops until every message is acknowledged or StopBy passes. It then
    // sends DISCONNECT and allows it up to 200 ms to go out. A session that never got up goes
    // straight to Drop.
    TClock::time_point By;
    {
        std::lock_guard L(StopMutex);
        By = StopBy;
    }
    if (Up) {
        while (Outstanding > 0 && TClock::now() < By &&
               mosquitto_loop(M, 10, 1) == MOSQ_ERR_SUCCESS) {
        }
        // Reset so that a disconnect seen earlier cannot end the wait at once.
        DisconnectSeen = false;
        if (mosquitto_disconnect(M) == MOSQ_ERR_SUCCESS) {
            const auto DisconnectBy = TClock::now() + std::chrono::milliseconds(200);
            while (!DisconnectSeen && TClock::now() < DisconnectBy &&
                   mosquitto_loop(M, 10, 1) == MOSQ_ERR_SUCCESS) {
            }
        }
    }
    Drop(M);
}

TMqttCli::TLink::TOutcome TMqttCli::TLink::Session() {
    TOutcome R;
    // A null id makes the library choose a random client id, which requires a clean session; this
    // becomes Obj in every callback.
    mosquitto* M = mosquitto_new(nullptr, true, this);
    if (!M) {
        R.Why = QStringLiteral("out of memory");
        return R;
    }
    if (!Configure(M, R.Why)) {
        mosquitto_destroy(M);
        return R;
    }
    {
        std::lock_guard L(Mutex);
        Mosq = M;
    }
    // -1: no CONNACK yet; 0: accepted; above 0: refused.
    Connack = -1;
    // Cleared so that ErrorText sees only this call's errno.
    errno = 0;
    // Looks the name up and starts connecting: on this thread, never the caller's.
    int Rc = mosquitto_connect_async(M, C.Host.toUtf8().constData(), C.Port, KeepaliveS);
    if (Rc != MOSQ_ERR_SUCCESS) {
        R.Why = ErrorText(Rc, errno);
        Drop(M);
        return R;
    }
    const auto ConnackBy = TClock::now() + std::chrono::milliseconds(ConnackToutMs.load());
    for (;;) {
        // Checked once per pass, and a pass waits at most 100 ms, so a stop is noticed within
        // about that time.
        if (Stopping()) {
            R.WasUp = Up;
            Finish(M);
            return R;
        }
        errno = 0;
        Rc = mosquitto_loop(M, 100, 1);
        const int Errno = errno;
        // Sticky: a session that was up once reports WasUp even after the loop has lost it.
        R.WasUp = R.WasUp || Up;
        if (Connack > 0) {
            R.Why = ConnackText(Connack);
            // Wrong credentials stay wrong: trying again would only lock the account out.
            R.Final = Connack == 4 || Connack == 5;
            Drop(M);
            return R;
        }
        if (Rc != MOSQ_ERR_SUCCESS) {
            // Windows tells a refused connect as a connection lost before
            // any answer, where Linux gives the reason.
            R.Why = !Up && Connack < 0 && Rc == MOSQ_ERR_CONN_LOST
                        ? QStringLiteral("connection refused")
                        : ErrorText(Rc, Errno);
            Drop(M);
            return R;
        }
        // Applies only before CONNACK; once up, keepalive and network errors end the session
        // through Rc.
        if (!Up && TClock::now() > ConnackBy) {
            R.Why = QStringLiteral("no answer from the broker");
            Drop(M);
            return R;
        }
    }
}

// Failures counts attempts in a row that never got up; a session that was up restarts the count at
// 1. Three failed attempts in a row wait RetryMs(3), 4 steps.
void TMqttCli::TLink::Run() {
    LibInit();
    int Failures = 0;
    while (!Stopping()) {
        const TOutcome O = Session();
        // A stop during the session ends without a Failed report.
        if (Stopping())
            break;
        if (O.Final) {
            Post([Why = O.Why](TMqttCli* Cli) { emit Cli->Refused(Why); });
            break;
        }
        Failures = O.WasUp ? 1 : Failures + 1;
        const int Retry = RetryMs(Failures);
        Post([Why = O.Why, Retry](TMqttCli* Cli) { emit Cli->Failed(Why, Retry); });
        if (!Pause(Retry))
            break;
    }
    // Under StopMutex, so Close's wait_for cannot miss the notify.
    std::lock_guard L(StopMutex);
    Finished = true;
    FinishedCv.notify_all();
}

TMqttCli::TMqttCli(const TMqttConnect& C, QObject* Parent)
    : QObject(Parent), Link(std::make_shared<TLink>()) {
    Link->C = C;
    Link->Owner = this;
}

// Owner is cleared first, so nothing more is posted to this object; Close then waits at most
// CloseWaitMs.
TMqttCli::~TMqttCli() {
    {
        std::lock_guard L(Link->OwnerMutex);
        Link->Owner = nullptr;
    }
    Close(CloseWaitMs);
}

// Does nothing while a thread exists. The thread holds its own shared_ptr, so TLink outlives this
// object if the thread is detached. When Run ends, the join is posted to the owner's thread.
void TMqttCli::Open() {
    if (Net.joinable())
        return;
    Net = std::thread([L = Link] {
        L->Run();
        L->Post([](TMqttCli* O) {
            // Close may already have joined or detached it.
            if (O->Net.joinable())
                O->Net.join();
            emit O->Closed();
        });
    });
}

// Mutex stays held across mosquitto_publish, so Drop cannot destroy the client mid-call;
// Outstanding counts only queued messages.
bool TMqttCli::Publish(const QByteArray& Topic, const QByteArray& Payload, bool Retain) {
    std::lock_guard L(Link->Mutex);
    if (!Link->Mosq || !Link->Up)
        return false;
    if (mosquitto_publish(Link->Mosq, nullptr, Topic.constData(), int(Payload.size()),
                          Payload.constData(), 1, Retain) != MOSQ_ERR_SUCCESS)
        return false;
    ++Link->Outstanding;
    return true;
}

bool TMqttCli::IsConnected() const {
    return Link->Up;
}

// Only the first request counts; later calls cannot move StopBy.
void TMqttCli::CloseLater(int WaitMs) {
    std::lock_guard L(Link->StopMutex);
    if (Link->StopWanted)
        return;
    Link->StopWanted = true;
    // 250 ms are kept back for the disconnect: WaitMs 1500 leaves 1250 ms for acknowledgements,
    // and under 250 leaves none.
    Link->StopBy = TClock::now() + std::chrono::milliseconds(qMax(0, WaitMs - 250));
    Link->StopCv.notify_all();
}

// Returns true at once when no thread runs; otherwise it waits up to WaitMs for Finished, then
// joins or detaches.
bool TMqttCli::Close(int WaitMs) {
    if (!Net.joinable())
        return true;
    CloseLater(WaitMs);
    std::unique_lock L(Link->StopMutex);
    const bool Done = Link->FinishedCv.wait_for(L, std::chrono::milliseconds(WaitMs),
                                                [this] { return Link->Finished; });
    L.unlock();
    if (Done)
        Net.join();
    else
        Net.detach();
    return Done;
}

// Probes with a throwaway client: mosquitto_tls_opts_set answers MOSQ_ERR_NOT_SUPPORTED in a
// library built without TLS.
bool TMqttCli::TlsSupported() {
    LibInit();
    mosquitto* M = mosquitto_new(nullptr, true, nullptr);
    if (!M)
        return false;
    const bool Tls = mosquitto_tls_opts_set(M, 1, nullptr, nullptr) != MOSQ_ERR_NOT_SUPPORTED;
    mosquitto_destroy(M);
    return Tls;
}

// With 1000 ms steps, failures 1 to 6 give 1, 2, 4, 8, 16 and 30 s, and every later one 30 s;
// Failures of 0 or less give one step.
int TMqttCli::RetryMs(int Failures) {
    const int Step = RetryStepMs.load();
    int Steps = 1;
    for (int F = 1; F < Failures && Steps < MaxRetrySteps; ++F)
        Steps *= 2;
    return Step * qMin(Steps, MaxRetrySteps);
}
