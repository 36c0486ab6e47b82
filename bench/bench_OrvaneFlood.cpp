// A module that floods the connection, through the real socket: a thread of
// its own writes "*a" as fast as loopback TCP takes it, while the window's
// read events and a 10 ms tick run as in the program, on the real clock.
// Measured: the bytes a second the tick hands to the framing, and the most
// bytes that waited unparsed (RxStage, RxStage2 and RxBuf) at any time.
#include "BenchWindows.h"
#include "ui/uDebug.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QListWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace {

// The module's side: listens, takes one connection and floods it until told.
class TFloodWriter : public QThread {
public:
    std::atomic<int> Port{0};
    std::atomic<bool> Stop{false};

protected:
    void run() override {
        QTcpServer Server;
        if (!Server.listen(QHostAddress::LocalHost))
            return;
        Port = Server.serverPort();
        if (!Server.waitForNewConnection(10000))
            return;
        QTcpSocket* Sock = Server.nextPendingConnection();
        const QByteArray Chunk = QByteArray("*a").repeated(32768);
        while (!Stop && Sock->state() == QAbstractSocket::ConnectedState) {
            if (Sock->bytesToWrite() < 4 * Chunk.size())
                Sock->write(Chunk);
            Sock->waitForBytesWritten(20);
        }
        Sock->abort();
        delete Sock;
    }
};

qsizetype Backlog() {
    const auto& M = MonitorState;
    return M.RxStage.size() + M.RxStage2.size() + M.RxBuf.size();
}

void BM_FloodThroughTheSocket(benchmark::State& State) {
    auto& M = MonitorState;
    M.DebugOn = State.range(0) != 0;
    fDebug->lst1->clear();
    ClockUseReal();
    M.RxBuf.clear();
    M.RxStage.clear();

    TFloodWriter Writer;
    Writer.start();
    QElapsedTimer Wait;
    Wait.start();
    while (Writer.Port == 0 && Wait.elapsed() < 5000)
        QThread::msleep(1);
    fMainDs->edtIpAdr->setText(QStringLiteral("127.0.0.1"));
    M.OrvPort = Writer.Port;
    fMainDs->SockCliOrvOn();
    while (!fMainDs->SockCliActive() && Wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);

    qint64 Parsed = 0;
    qsizetype Peak = 0;
    // After the program's own read handler, which was connected first.
    const QMetaObject::Connection Sample = QObject::connect(
        fMainDs->SockCli, &QTcpSocket::readyRead, [&Peak] { Peak = std::max(Peak, Backlog()); });
    QTimer Tick;
    Tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&Tick, &QTimer::timeout, [&Parsed, &Peak] {
        // Nothing refills the socket's buffer during a tick: what left it
        // went into the backlog.
        const qsizetype Before = Backlog();
        const qint64 Held = fMainDs->SockCli->bytesAvailable();
        fMainDs->tmr1Timer();
        const qint64 Taken = Held - fMainDs->SockCli->bytesAvailable();
        Peak = std::max(Peak, Before + static_cast<qsizetype>(Taken));
        Parsed += Before + Taken - Backlog();
    });
    Tick.start(10);

    for (auto _ : State) {
        const qint64 From = Parsed;
        QElapsedTimer Run;
        Run.start();
        while (Run.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        State.SetIterationTime(static_cast<double>(Run.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(Parsed - From);
    }

    Tick.stop();
    QObject::disconnect(Sample);
    Writer.Stop = true;
    fMainDs->SockCliOrvOff();
    Writer.wait();
    State.SetBytesProcessed(Parsed);
    State.counters["backlog_peak_KiB"] = static_cast<double>(Peak) / 1024;
    M.RxBuf.clear();
    M.RxStage.clear();
    M.DebugOn = false;
    ClockSetNow(1'000'000'000);
}

// Argument: debug log closed (0) or open (1). Three seconds of flood each.
BENCHMARK(BM_FloodThroughTheSocket)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return BenchWindowsMain(argc, argv, [] {
        for (int N = 1; N <= 8; ++N)
            fMainDs->PnlInItemAdd(N);
    });
}
