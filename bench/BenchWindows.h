#pragma once

// The program's windows for a benchmark: offscreen, with the 10 ms timer
// stopped and the clocks frozen, so that only what is measured runs.
#include "base/uClock.h"
#include "main/uApp.h"
#include "main/uMainDs.h"

#include <QApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <functional>

inline int BenchWindowsMain(int argc, char** argv, const std::function<void()>& Prepare) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    CreateTopLevelObjects();
    fMainDs->tmr1->stop();
    ClockSetNow(1'000'000'000);
    ClockSetWall(1'797'109'503'000);
    Prepare();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyTopLevelObjects();
    return 0;
}
