// A megabyte live-state document read with the debug log open: the reader,
// its "Response : " line and the list's next paint. The window must keep
// answering (a tick or a paint well under 50 ms).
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

} // namespace

int main(int argc, char** argv) {
    return BenchWindowsMain(argc, argv, [] {
        fMainDs->show();
        MonitorState.DebugOn = true;
        fDebug->show();
        QCoreApplication::processEvents();
    });
}
