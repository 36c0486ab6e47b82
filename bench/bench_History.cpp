// What the history costs: recording a tile's state (the path every answer
// takes for every tile, unchanged or changed, with and without a record file),
// the memory a full history holds by the names its events carry, the
// timeline's paint by the events on screen while the ring is full, and the
// History window's refresh while 64 inputs flip every 10 ms.
#include "BenchWindows.h"
#include "ui/uHistTimeline.h"
#include "ui/uHistory.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <malloc.h>
#include <memory>

namespace {

constexpr int Inputs = 64;
constexpr qint64 FlipMs = 10;

QTemporaryDir* RecordDir = nullptr;

// Every input flips every 10 ms: 6 400 events a second.
void Flip(qint64 Ticks) {
    static int Level = 0;
    for (qint64 T = 0; T < Ticks; ++T) {
        ClockAdvance(FlipMs);
        Level ^= 1;
        for (int N = 0; N < Inputs; ++N)
            fMainDs->HistTile(THistSide::Input, N, Level);
    }
}

// More than the ring holds, flipping from now on: it is full and has dropped the oldest.
void Fill() {
    Flip(HistRingCap / Inputs + 100);
}

void BM_HistTileUnchanged(benchmark::State& State) {
    fMainDs->HistTile(THistSide::Input, 0, 1);
    for (auto _ : State)
        fMainDs->HistTile(THistSide::Input, 0, 1);
}

// Argument: no record file (0) or one (1). The tick after each change only
// queues the row; the writer's thread writes it.
void BM_HistTileChange(benchmark::State& State) {
    if (State.range(0))
        fMainDs->Hist.RecordOpen(RecordDir->filePath(QStringLiteral("bench.csv")));
    int Level = 0;
    for (auto _ : State) {
        Level ^= 1;
        fMainDs->HistTile(THistSide::Input, 0, Level);
        fMainDs->HistTick();
    }
    fMainDs->Hist.RecordClose();
    State.SetItemsProcessed(State.iterations());
}

// Bytes of the heap in use (glibc): the small blocks and the large ones it maps
// apart, such as the ring's array.
qint64 HeapInUse() {
    const auto I = mallinfo2();
    return qint64(I.uordblks + I.hblkhd);
}

// A full history (100 000 events held, more gone) of one tile flipping, whose
// name is, per argument: the same throughout (0); new at every event, 256
// characters (1); new at every event, 400 000 characters (2), as a module
// that renames its tiles on every read can do. What the history holds then.
void BM_HistoryMemory(benchmark::State& State) {
    const int Kind = int(State.range(0));
    // Names that differ in their first letter, taken in turn: every event a
    // name other than the one before.
    QStringList Names;
    for (char16_t L = u'a'; L <= u'z'; ++L)
        Names.append(QString(L) + QString(Kind == 2 ? 400000 : 255, u'n'));
    qint64 Held = 0;
    for (auto _ : State) {
        const qint64 Before = HeapInUse();
        {
            auto S = std::make_unique<THistStream>();
            THistEvent E;
            E.Kind = THistKind::State;
            E.Side = THistSide::Input;
            E.No = 1;
            E.Name = Kind == 0 ? QStringLiteral("Door") : QString();
            for (qint64 I = 0; I < HistRingCap + 1000; ++I) {
                if (Kind != 0) {
                    // A copy of its own, as a name read from a document is.
                    E.Name = Names[I % Names.size()].left(300);
                    if (Kind == 2)
                        E.Name = Names[I % Names.size()];
                }
                E.State = int(I % 2);
                S->Add(E);
            }
            Held = HeapInUse() - Before;
            benchmark::DoNotOptimize(S->Ring().Count());
        }
    }
    State.counters["MiB_held"] = double(Held) / (1024 * 1024);
    State.counters["bytes_per_event"] = double(Held) / double(HistRingCap);
}

// The ring full (100 000 events); argument: milliseconds on screen, ending now.
void BM_TimelinePaint(benchmark::State& State) {
    Fill();
    THistTimeline View(&fMainDs->Hist.Ring(), [] { return fMainDs->Hist.TimeNow(); });
    View.RowsUpdate();
    View.resize(1200, View.minimumHeight());
    View.SetView(fMainDs->Hist.TimeNow(), State.range(0));
    QImage Img(View.size(), QImage::Format_ARGB32_Premultiplied);
    const THistRing& R = fMainDs->Hist.Ring();
    const qint64 T1 = View.RightTime();
    const qint64 OnScreen = R.EndSeqNo() - R.SeqAtOrAfter(T1 - View.Span());
    for (auto _ : State) {
        View.render(&Img);
        benchmark::DoNotOptimize(Img.constBits());
    }
    State.counters["events_on_screen"] = double(OnScreen);
    State.counters["events_held"] = double(R.Count());
}

// 100 ms of 64 flipping inputs (6 400 events), then what the open window does
// at its refresh: list and timeline brought up to date and the window painted.
void BM_HistoryWindowRefresh(benchmark::State& State) {
    Fill();
    fMainDs->HistShow();
    TfHistory* W = fMainDs->fHistory;
    W->tmrRefresh->stop();
    W->resize(1200, 800);
    W->Timeline->SetView(fMainDs->Hist.TimeNow(), State.range(0));
    W->Timeline->FollowNow();
    QImage Img(W->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : State) {
        Flip(TfHistory::RefreshMs / FlipMs);
        W->Refresh();
        W->render(&Img);
        benchmark::DoNotOptimize(Img.constBits());
    }
    W->close();
}

BENCHMARK(BM_HistTileUnchanged);
BENCHMARK(BM_HistTileChange)->Arg(0)->Arg(1);
BENCHMARK(BM_HistoryMemory)->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimelinePaint)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(60000)
    ->Arg(24 * 3600 * 1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryWindowRefresh)->Arg(10000)->Arg(60000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir Dir;
    RecordDir = &Dir;
    return BenchWindowsMain(argc, argv, [] {
        for (int N = 1; N <= Inputs; ++N)
            fMainDs->PnlInItemAdd(N);
        fMainDs->HistStart();
    });
}
