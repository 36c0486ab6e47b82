// The framing alone, per byte, on what a module sends and on garbage: the cost
// must follow the number of bytes, not what they hold. No window.
#include "BenchStreams.h"
#include "protocol/uOrvaneFraming.h"

#include <benchmark/benchmark.h>

namespace {

void Cut(benchmark::State& State, const QByteArray& Stream) {
    for (auto _ : State) {
        qsizetype Pos = 0;
        qsizetype Frames = 0;
        TOrvaneFormat97 Rec;
        TOrvaneCutMemo Memo;
        for (;;) {
            qsizetype Start = 0;
            const TOrvaneCut C = OrvaneFrameCut(Stream, Pos, Start, Rec, Memo);
            if (C == TOrvaneCut::Empty || C == TOrvaneCut::Wait)
                break;
            ++Frames;
        }
        benchmark::DoNotOptimize(Frames);
    }
    State.SetBytesProcessed(State.iterations() * Stream.size());
}

constexpr qsizetype MiB = 1 << 20;

void BM_FramingValid(benchmark::State& State) {
    Cut(State, ValidAnswers(MiB));
}
void BM_FramingStarFlood(benchmark::State& State) {
    Cut(State, StarFlood(MiB));
}
void BM_FramingSwallowing(benchmark::State& State) {
    Cut(State, SwallowingStarts(MiB));
}
void BM_FramingNestedSwallowing(benchmark::State& State) {
    Cut(State, NestedSwallowingStarts(MiB));
}
void BM_FramingRandom(benchmark::State& State) {
    Cut(State, RandomBytes(MiB));
}

BENCHMARK(BM_FramingValid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramingStarFlood)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramingSwallowing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramingNestedSwallowing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramingRandom)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
