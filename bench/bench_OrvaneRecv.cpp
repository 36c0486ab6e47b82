// The whole receive path, per byte: framing, dispatch, tiles, status line and,
// with the debug log open, its trace. A damaged or hostile stream must cost at
// most about what the same number of good answers costs.
#include "BenchStreams.h"
#include "BenchWindows.h"
#include "ui/uDebug.h"

#include <QListWidget>

namespace {

constexpr qsizetype MiB = 1 << 20;

void Receive(benchmark::State& State, const QByteArray& Stream) {
    auto& M = MonitorState;
    M.Tracking = true;
    M.DebugOn = State.range(0) != 0;
    fDebug->lst1->clear();
    for (auto _ : State) {
        M.RxBuf = Stream;
        fMainDs->OrvaneTimerRecv_Buf_Rx();
        benchmark::DoNotOptimize(M.RxBuf.size());
    }
    M.DebugOn = false;
    State.SetBytesProcessed(State.iterations() * Stream.size());
}

void BM_RecvValid(benchmark::State& State) {
    Receive(State, ValidAnswers(MiB));
}
void BM_RecvStarFlood(benchmark::State& State) {
    Receive(State, StarFlood(MiB));
}
// 2000 answers in one read, as the flooding module sends them.
void BM_RecvNothingFlood(benchmark::State& State) {
    Receive(State, NothingFlood(2000));
}
void BM_RecvRandom(benchmark::State& State) {
    Receive(State, RandomBytes(MiB));
}

// Argument: debug log closed (0) or open (1).
BENCHMARK(BM_RecvValid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecvStarFlood)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecvNothingFlood)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecvRandom)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return BenchWindowsMain(argc, argv, [] {
        for (int N = 1; N <= 8; ++N)
            fMainDs->PnlInItemAdd(N);
    });
}
