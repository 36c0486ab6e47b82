// A megabyte live-state document read with the debug log open: the reader,
// its "Response : " line and the list's next paint; and documents of long
// names, read as the tick reads them (the reader, the layout and the
// window's next paint). The window must keep answering (a tick or a paint
// well under 50 ms).
#include "BenchWindows.h"
#include "ui/uDebug.h"
#include "web/udmHttpCliThr.h"

#include <QListWidget>

namespace {

constexpr qsizetype MiB = 1 << 20;

// What a module sends, padded with blanks to a megabyte.
QString PaddedDocument() {
    QString D = QStringLiteral("<fresh><status location=\"Hall\"/>");
    for (int N = 1; N <= 8; ++N)
        D += QStringLiteral("<din id=\"%1\" name=\"In %1\" val=\"%2\"/>").arg(N).arg(N % 2);
    for (int N = 1; N <= 8; ++N)
        D += QStringLiteral("<dout id=\"%1\" name=\"Out %1\" val=\"%2\"/>").arg(N).arg(N % 2);
    D += QString(MiB - D.size() - 8, u' ') + QStringLiteral("</fresh>");
    return D;
}

// The most work the readers' rules allow: every item found, none of their
// states closed, so every search runs to the end of the megabyte.
QString HostileDocument() {
    QString D;
    for (int N = 1; N <= 300; ++N)
        D += QStringLiteral("<din id=\"%1\" name=\"x\"<dout id=\"%1\" name=\"y\"").arg(N);
    D += QString(MiB - D.size() - 10, u' ') + QStringLiteral(" val=\"1 ");
    return D;
}

// Tiles per side and the length of every name, each name starting with
// Lead so that two documents can name every tile differently.
QString LongNamesDocument(int PerSide, qsizetype NameLength, QChar Lead) {
    QString D = QStringLiteral("<fresh>");
    D.reserve(2 * PerSide * (NameLength + 40) + 16);
    const QString Name = Lead + QString(NameLength - 1, u'n');
    for (int N = 1; N <= PerSide; ++N)
        D += QStringLiteral("<din id=\"%1\" name=\"%2\" val=\"%3\"/>").arg(N).arg(Name).arg(N % 2);
    for (int N = 1; N <= PerSide; ++N)
        D += QStringLiteral("<dout id=\"%1\" name=\"%2\" val=\"%3\"/>").arg(N).arg(Name).arg(N % 2);
    return D + QStringLiteral("</fresh>");
}

void Read(benchmark::State& State, const QString& Body) {
    auto& M = MonitorState;
    M.DebugOn = true;
    dmHttpCli->StatusCode = 200;
    dmHttpCli->ExcErrStr.clear();
    dmHttpCli->Response = Body;
    for (auto _ : State) {
        fMainDs->GetFreshXmlEnd();
        fDebug->lst1->viewport()->repaint();
    }
    State.SetBytesProcessed(State.iterations() * Body.size());
}

void BM_ReadPaddedMiB(benchmark::State& State) {
    Read(State, PaddedDocument());
}
void BM_ReadHostileMiB(benchmark::State& State) {
    Read(State, HostileDocument());
}

// What one live-state read costs the window: the reader, the layout the tick
// does after it and the next paint. Renamed: every read names every tile
// anew, alternating between two documents. First: every read starts from no
// tiles, as the first read after Start does.
enum TLongRead { Same, Renamed, First };

void ReadLong(benchmark::State& State, int PerSide, qsizetype NameLength, TLongRead How) {
    MonitorState.DebugOn = State.range(0) != 0;
    dmHttpCli->StatusCode = 200;
    dmHttpCli->ExcErrStr.clear();
    const QString Bodies[2] = {LongNamesDocument(PerSide, NameLength, u'a'),
                               LongNamesDocument(PerSide, NameLength, u'b')};
    fMainDs->PnlInClear();
    fMainDs->PnlOutClear();
    dmHttpCli->Response = Bodies[0];
    fMainDs->GetFreshXmlEnd();
    QCoreApplication::sendPostedEvents();
    qint64 Reads = 0;
    for (auto _ : State) {
        if (How == First) {
            State.PauseTiming();
            fMainDs->PnlInClear();
            fMainDs->PnlOutClear();
            QCoreApplication::sendPostedEvents();
            State.ResumeTiming();
        }
        dmHttpCli->Response = Bodies[How == Renamed ? ++Reads % 2 : 0];
        fMainDs->GetFreshXmlEnd();
        fMainDs->PnlInPosUpdate();
        fMainDs->PnlOutPosUpdate();
        // What the event loop does before the next tick: the events the
        // read posted, then the paint.
        QCoreApplication::sendPostedEvents();
        fMainDs->repaint();
    }
    State.SetBytesProcessed(State.iterations() * Bodies[0].size());
}

void BM_Read512Names1800(benchmark::State& State) {
    ReadLong(State, 256, 1800, Same);
}
void BM_Read512Names1800Renamed(benchmark::State& State) {
    ReadLong(State, 256, 1800, Renamed);
}
void BM_Read512Names1800First(benchmark::State& State) {
    ReadLong(State, 256, 1800, First);
}
void BM_Read512Names8First(benchmark::State& State) {
    ReadLong(State, 256, 8, First);
}
void BM_Read2Names400k(benchmark::State& State) {
    ReadLong(State, 1, 400000, Same);
}
void BM_Read2Names400kRenamed(benchmark::State& State) {
    ReadLong(State, 1, 400000, Renamed);
}
void BM_Read2Names400kFirst(benchmark::State& State) {
    ReadLong(State, 1, 400000, First);
}

// The log line alone: added, then painted.
void BM_LogLineMiB(benchmark::State& State) {
    MonitorState.DebugOn = true;
    const QString Line = QStringLiteral("Response : ") + QString(MiB, u'x');
    for (auto _ : State) {
        fDebug->Add(Line);
        fDebug->lst1->viewport()->repaint();
    }
}

BENCHMARK(BM_ReadPaddedMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadHostileMiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogLineMiB)->Unit(benchmark::kMillisecond);
// The argument: the debug log closed (0) or open (1).
BENCHMARK(BM_Read512Names1800)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read512Names1800Renamed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read512Names1800First)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read512Names8First)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read2Names400k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read2Names400kRenamed)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read2Names400kFirst)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return BenchWindowsMain(argc, argv, [] {
        fMainDs->show();
        MonitorState.DebugOn = true;
        fDebug->show();
        QCoreApplication::processEvents();
    });
}
