#include "TestApp.h"

#include "main/uApp.h"
#include "main/uMainDs.h"
#include "platform/uIniUserPlace.h"

#include <QDir>
#include <QTest>
#include <QTimer>

#include <memory>

void ResetMonitorState() {
    std::destroy_at(&MonitorState);
    std::construct_at(&MonitorState);
}

TTestApp::TTestApp() {
    HadConfigHome = qEnvironmentVariableIsSet(IniUserPlaceVar);
    SavedConfigHome = qEnvironmentVariable(IniUserPlaceVar);
    qputenv(IniUserPlaceVar, UserDir.path().toLocal8Bit());
    ResetMonitorState();
    ClockSetNow(StartTime);
    ClockSetWall(WallStart);
    CreateTopLevelObjects();
    fMainDs->tmr1->stop();
    MonitorState.IniPath = Dir.path() + QDir::separator();
}

TTestApp::~TTestApp() {
    DestroyTopLevelObjects();
    ClockUseReal();
    if (HadConfigHome)
        qputenv(IniUserPlaceVar, SavedConfigHome.toLocal8Bit());
    else
        qunsetenv(IniUserPlaceVar);
}

void TTestApp::Tick() {
    fMainDs->tmr1Timer();
}

void TTestApp::TickAfter(qint64 Ms) {
    ClockAdvance(Ms);
    Tick();
}

bool TTestApp::TickUntil(const std::function<bool()>& Done, int MaxTicks) {
    for (int I = 0; I < MaxTicks; ++I) {
        if (Done())
            return true;
        static_cast<void>(QTest::qWaitFor([] { return MonitorState.RxFlag; }, 50));
        Tick();
    }
    return Done();
}

void TTestApp::RunFor(qint64 Ms, qint64 StepMs) {
    for (qint64 T = 0; T < Ms; T += StepMs)
        TickAfter(StepMs);
}

bool WaitDone(const TDoneDeadline& Done) {
    return QTest::qWaitFor([&Done] { return Done.load() != NeverTime; }, 5000);
}
