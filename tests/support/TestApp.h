#pragma once

#include "base/uClock.h"
#include "monitor/uMonitorState.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <functional>

// Fresh monitor state, frozen clocks and the five top-level objects, with the
// real 10 ms timer stopped: a test moves time and ticks by hand. The settings
// file goes to a folder of its own (IniDir); per-user settings to another
// (UserConfigDir, as the per-user place's variable, IniUserPlaceVar), never to the real home.
class TTestApp {
public:
    TTestApp();
    ~TTestApp();
    TTestApp(const TTestApp&) = delete;
    TTestApp& operator=(const TTestApp&) = delete;

    // One tick at the current frozen time.
    void Tick();
    // Advances the clock by Ms, then ticks once.
    void TickAfter(qint64 Ms);
    // Ticks every StepMs until Ms have passed.
    void RunFor(qint64 Ms, qint64 StepMs = 10);
    // With the clock standing still, ticks each time received bytes wait
    // (or after at most 50 ms of real time) until Done holds, at most MaxTicks
    // times; whether it holds.
    bool TickUntil(const std::function<bool()>& Done, int MaxTicks = 200);

    QString IniDir() const { return Dir.path(); }
    QString UserConfigDir() const { return UserDir.path(); }

    static constexpr TDeadline StartTime = 1'000'000'000;
    // The wall clock at the start: 2026-12-12T21:05:03Z.
    static constexpr qint64 WallStart = 1'797'109'503'000;

private:
    QTemporaryDir Dir;
    QTemporaryDir UserDir;
    QString SavedConfigHome;
    bool HadConfigHome = false;
};

// Puts every variable of the monitor state back to its initial value.
void ResetMonitorState();

// Until a web request's done deadline is set: the worker runs in real time
// while the tick's clock stands still. False after 5 s without it.
bool WaitDone(const TDoneDeadline& Done);
