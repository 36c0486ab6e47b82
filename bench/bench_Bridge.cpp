// What the bridge to MQTT costs in time and what it delivers, against a
// private mosquitto on this machine:
// - BM_TickToSubscriber: from the tick that applies an input's change (the
//   answer taken off the socket's bytes) to a subscriber receiving the
//   input's topic; median and 99th percentile, and the tick itself;
// - BM_Flip64: 64 inputs that all flip at every I/O cycle of the TCP road for
//   60 s, the real timer and clock running: every change the history records
//   must reach the subscriber, each input's in order, on its topic and as an
//   event.
#include "BenchWindows.h"
#include "FakeOrvaneModule.h"
#include "bridge/uBridgeTopics.h"
#include "main/uAppBridge.h"
#include "protocol/uOrvane97.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <mosquitto.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

const QString Base = QStringLiteral("bench");

qint64 SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A private broker for the run.
struct TBroker {
    QTemporaryDir Dir;
    QProcess Proc;
    quint16 Port = 0;

    bool Start() {
        QTcpServer Probe;
        Probe.listen(QHostAddress::LocalHost);
        Port = Probe.serverPort();
        Probe.close();
        QFile Conf(Dir.filePath("mosquitto.conf"));
        Conf.open(QIODevice::WriteOnly);
        Conf.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\n"
                                  "persistence false\nmax_queued_messages 0\n")
                       .arg(Port)
                       .toUtf8());
        Conf.close();
        QString Exe = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
        if (Exe.isEmpty())
            Exe = QStringLiteral("/usr/sbin/mosquitto");
        Proc.start(Exe, {QStringLiteral("-c"), Conf.fileName()});
        for (int I = 0; I < 100; ++I) {
            QTcpSocket S;
            S.connectToHost(QHostAddress::LocalHost, Port);
            if (S.waitForConnected(100))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    ~TBroker() {
        Proc.terminate();
        Proc.waitForFinished(3000);
    }
};

// A subscriber on its own thread, as any other program on the machine.
struct TSubscriber {
    struct TMsg {
        QByteArray Topic;
        QByteArray Payload;
        qint64 At;
    };
    mosquitto* M = nullptr;
    std::mutex Mutex;
    std::condition_variable Cv;
    std::vector<TMsg> Msgs;
    std::atomic<bool> Subscribed{false};

    TSubscriber(quint16 Port, const char* Filter) {
        mosquitto_lib_init();
        M = mosquitto_new(nullptr, true, this);
        mosquitto_connect_callback_set(M, [](mosquitto* Mq, void* Obj, int) {
            auto* S = static_cast<TSubscriber*>(Obj);
            mosquitto_subscribe(Mq, nullptr, S->FilterText.constData(), 1);
        });
        mosquitto_subscribe_callback_set(M, [](mosquitto*, void* Obj, int, int, const int*) {
            static_cast<TSubscriber*>(Obj)->Subscribed = true;
        });
        mosquitto_message_callback_set(M, [](mosquitto*, void* Obj, const mosquitto_message* Msg) {
            auto* S = static_cast<TSubscriber*>(Obj);
            const qint64 At = SteadyNs();
            std::lock_guard L(S->Mutex);
            S->Msgs.push_back({QByteArray(Msg->topic),
                               QByteArray(static_cast<const char*>(Msg->payload), Msg->payloadlen),
                               At});
            S->Cv.notify_all();
        });
        FilterText = Filter;
        mosquitto_connect(M, "127.0.0.1", Port, 30);
        mosquitto_loop_start(M);
        for (int I = 0; I < 200 && !Subscribed; ++I)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~TSubscriber() {
        mosquitto_disconnect(M);
        mosquitto_loop_stop(M, false);
        mosquitto_destroy(M);
    }
    // Waits (at most Ms) until N messages have come.
    bool WaitCount(size_t N, int Ms) {
        std::unique_lock L(Mutex);
        return Cv.wait_for(L, std::chrono::milliseconds(Ms), [&] { return Msgs.size() >= N; });
    }
    QByteArray FilterText;
};

TBroker* Broker = nullptr;

std::unique_ptr<TBridge> BridgeUp() {
    TBridgeConfig C;
    C.Url.Host = QStringLiteral("127.0.0.1");
    C.Url.Port = Broker->Port;
    C.Url.Base = Base;
    C.Version = QStringLiteral("bench");
    auto B = BridgeWire(fMainDs, C);
    B->Line = [](const QString&) {};
    B->Start();
    QElapsedTimer T;
    T.start();
    while (!B->StateText().contains(QLatin1String("connected")) && T.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return B;
}

double Percentile(std::vector<double> V, double P) {
    if (V.empty())
        return 0;
    std::sort(V.begin(), V.end());
    return V[std::min(V.size() - 1, size_t(P * double(V.size() - 1) + 0.5))];
}

void BM_TickToSubscriber(benchmark::State& State) {
    auto& M = MonitorState;
    M.Tracking = true;
    M.DevMode = 0;
    fMainDs->PnlInClear();
    for (int N = 1; N <= 8; ++N)
        fMainDs->PnlInItemAdd(N);
    auto Bridge = BridgeUp();
    TSubscriber Sub(Broker->Port, "bench/input/1");
    std::vector<double> Latency;
    std::vector<double> AboveTick;
    std::vector<double> Tick;
    int Level = 0;
    for (auto _ : State) {
        Level ^= 1;
        const QByteArray Frame =
            FrameBuild(OrvAdr, OrvSigInputs, OrvAckOk, QByteArray(1, char(Level ? 0x01 : 0x00)));
        size_t Before = 0;
        {
            std::lock_guard L(Sub.Mutex);
            Before = Sub.Msgs.size();
        }
        const qint64 T0 = SteadyNs();
        M.RxStage = Frame;
        M.RxFlag = true;
        fMainDs->tmr1Timer();
        const qint64 T1 = SteadyNs();
        if (!Sub.WaitCount(Before + 1, 2000)) {
            State.SkipWithError("the subscriber got nothing within 2 s");
            break;
        }
        qint64 At = 0;
        {
            std::lock_guard L(Sub.Mutex);
            At = Sub.Msgs.back().At;
        }
        State.SetIterationTime(double(At - T0) / 1e9);
        Latency.push_back(double(At - T0) / 1e6);
        AboveTick.push_back(double(At - T1) / 1e6);
        Tick.push_back(double(T1 - T0) / 1e6);
        // Changes come at most every I/O cycle; this keeps the broker's queue empty.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    State.counters["median_ms"] = Percentile(Latency, 0.5);
    State.counters["p99_ms"] = Percentile(Latency, 0.99);
    State.counters["above_tick_median_ms"] = Percentile(AboveTick, 0.5);
    State.counters["above_tick_p99_ms"] = Percentile(AboveTick, 0.99);
    State.counters["tick_median_ms"] = Percentile(Tick, 0.5);
    Bridge->Stop(1500);
}

// Flips every input at each inputs request, before the module answers it.
void BM_Flip64(benchmark::State& State) {
    constexpr int Inputs = 64;
    const int Seconds = int(State.range(0));
    auto& M = MonitorState;
    TFakeModuleState Module;
    Module.Inputs.resize(Inputs);
    Module.Outputs.resize(1);
    TFakeOrvaneModule Orv(&Module);
    Orv.Listen();
    QObject::connect(&Orv, &TFakeOrvaneModule::FrameReceived, [&](const QByteArray& F) {
        if (F.size() > 5 && quint8(F[5]) == OrvSigInputs)
            for (int I = 0; I < Inputs; ++I)
                Module.Inputs[I] = !Module.Inputs[I];
    });
    TSubscriber Sub(Broker->Port, "bench/#");
    for (auto _ : State) {
        ClockUseReal();
        fMainDs->PnlInClear();
        fMainDs->PnlOutClear();
        fMainDs->TrackOnProc(NeverTime);
        M.DevMode = 0;
        M.OrvPort = Orv.Port();
        for (int N = 1; N <= Inputs; ++N)
            fMainDs->PnlInItemAdd(N);
        fMainDs->PnlOutItemAdd(1);
        fMainDs->edtIpAdr->setText(QStringLiteral("127.0.0.1"));
        auto Bridge = BridgeUp();
        const qint64 FirstSeq = fMainDs->Hist.Ring().EndSeqNo();
        fMainDs->tmr1->start();
        fMainDs->SockCliOrvOn();
        QEventLoop Loop;
        QTimer::singleShot(Seconds * 1000, &Loop, &QEventLoop::quit);
        Loop.exec();
        fMainDs->tmr1->stop();
        fMainDs->SockCliOrvOff();
        // Changes the history recorded: each must arrive as a state and an event.
        qint64 Changes = 0;
        for (qint64 S = FirstSeq; S < fMainDs->Hist.Ring().EndSeqNo(); ++S) {
            const THistEvent& E = fMainDs->Hist.Ring().At(S);
            Changes += E.Side == THistSide::Input && E.Kind != THistKind::Link;
        }
        Bridge->Stop(1500);
        QThread::msleep(500);
        std::lock_guard L(Sub.Mutex);
        qint64 States = 0, Events = 0, OutOfOrder = 0;
        std::vector<QByteArray> Last(Inputs);
        std::vector<int> LastEventState(Inputs, -1);
        for (const auto& Msg : Sub.Msgs) {
            if (Msg.Topic == "bench/event") {
                const QJsonObject O = QJsonDocument::fromJson(Msg.Payload).object();
                if (O.value("side") != QLatin1String("input"))
                    continue;
                ++Events;
                const int No = O.value("number").toInt() - 1;
                const int St = O.value("state").toInt();
                OutOfOrder += LastEventState[No] == St;
                LastEventState[No] = St;
                continue;
            }
            const QList<QByteArray> Parts = Msg.Topic.split('/');
            if (Parts.size() != 3 || Parts[1] != "input")
                continue;
            const int No = Parts[2].toInt() - 1;
            ++States;
            // Each input's states alternate: a repeat means one was lost or reordered.
            OutOfOrder += Last[No] == Msg.Payload;
            Last[No] = Msg.Payload;
        }
        State.counters["changes"] = double(Changes);
        State.counters["state_msgs"] = double(States);
        State.counters["event_msgs"] = double(Events);
        State.counters["lost"] = double(std::max<qint64>(0, Changes - std::min(States, Events)));
        State.counters["out_of_order"] = double(OutOfOrder);
        State.counters["changes_per_s"] = double(Changes) / Seconds;
    }
}

BENCHMARK(BM_TickToSubscriber)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Flip64)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    const int Rc = BenchWindowsMain(argc, argv, [] {
        Broker = new TBroker;
        if (!Broker->Start())
            qFatal("bench_Bridge: mosquitto did not start");
    });
    delete Broker;
    return Rc;
}
