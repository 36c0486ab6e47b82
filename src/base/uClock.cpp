#include "base/uClock.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <atomic>

namespace {

constexpr qint64 RealClock = std::numeric_limits<qint64>::min();
std::atomic<TDeadline> FrozenNow{RealClock};
std::atomic<qint64> FrozenWall{RealClock};

QElapsedTimer& Monotonic() {
    static QElapsedTimer Timer = [] {
        QElapsedTimer T;
        T.start();
        return T;
    }();
    return Timer;
}

} // namespace

TDeadline Now() {
    const TDeadline Frozen = FrozenNow.load(std::memory_order_acquire);
    if (Frozen != RealClock)
        return Frozen;
    // Offset keeps real values well away from 0 and negative sentinels.
    return Monotonic().elapsed() + 1000000;
}

qint64 WallNow() {
    const qint64 Frozen = FrozenWall.load(std::memory_order_acquire);
    if (Frozen != RealClock)
        return Frozen;
    return QDateTime::currentMSecsSinceEpoch();
}

void ClockSetNow(TDeadline Value) {
    FrozenNow.store(Value, std::memory_order_release);
}

void ClockAdvance(qint64 Ms) {
    ClockSetNow(Now() + Ms);
    qint64 Wall = FrozenWall.load(std::memory_order_acquire);
    while (Wall != RealClock &&
           !FrozenWall.compare_exchange_weak(Wall, Wall + Ms, std::memory_order_acq_rel))
        ;
}

void ClockSetWall(qint64 Ms) {
    FrozenWall.store(Ms, std::memory_order_release);
}

void ClockUseReal() {
    FrozenNow.store(RealClock, std::memory_order_release);
    FrozenWall.store(RealClock, std::memory_order_release);
}
