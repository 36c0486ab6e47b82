// What the history costs: recording a tile's state (the path every answer
// takes for every tile, unchanged or changed, with and without a record file),
// the timeline's paint by the events on screen while the ring is full, and the
// History window's refresh while 64 inputs flip every 10 ms.
#include "BenchWindows.h"
#include "ui/uHistTimeline.h"
#include "ui/uHistory.h"

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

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

// Argument: no record file (0) or one (1).
void BM_HistTileChange(benchmark::State& State) {
    if (State.range(0)) {
        QString Err;
        fMainDs->HistRecordOpen(RecordDir->filePath(QStringLiteral("bench.csv")), Err);
    }
    int Level = 0;
    for (auto _ : State) {
        Level ^= 1;
        fMainDs->HistTile(THistSide::Input, 0, Level);
        fMainDs->HistTick();
    }
    fMainDs->HistRec.Close();
    State.SetItemsProcessed(State.iterations());
}

// The ring full (100 000 events); argument: milliseconds on screen, ending now.
void BM_TimelinePaint(benchmark::State& State) {
    Fill();
    THistTimeline View(&fMainDs->Hist, [] { return fMainDs->HistWallTime(Now()); });
    View.RowsUpdate();
    View.resize(1200, View.minimumHeight());
    View.SetView(fMainDs->HistWallTime(Now()), State.range(0));
    QImage Img(View.size(), QImage::Format_ARGB32_Premultiplied);
    const THistRing& R = fMainDs->Hist;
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
    W->Timeline->SetView(fMainDs->HistWallTime(Now()), State.range(0));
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
