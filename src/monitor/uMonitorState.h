#pragma once

#include "base/uClock.h"
#include "protocol/uOrvane97.h"
#include "protocol/uTarvo.h"

#include <QByteArray>
#include <QChar>
#include <QString>

#include <atomic>
#include <optional>

// A done deadline is stored by the HTTP worker thread after its results are in
// place (release) and read by the tick before the reader runs (acquire).
class TDoneDeadline {
public:
    TDeadline load() const { return Value.load(std::memory_order_acquire); }
    void store(TDeadline V) { Value.store(V, std::memory_order_release); }
    // Disarms only if the worker has not stored a newer time meanwhile, so a
    // second completion that lands during the tick is not lost.
    void disarm(TDeadline Seen) {
        Value.compare_exchange_strong(Seen, NeverTime, std::memory_order_acq_rel);
    }

private:
    std::atomic<TDeadline> Value{NeverTime};
};

// How far ahead the deadlines are armed, in milliseconds.
inline constexpr qint64 BusyStepMs = 300;          // the busy indicator turns
inline constexpr qint64 ResumeMs = 1000;           // settings request of a resumed run
inline constexpr qint64 WebToutMs = 5000;          // "Get timeout" after a web request starts
inline constexpr qint64 FreshStartMs = 1000;       // first live-state read after the settings
inline constexpr qint64 PollNextMs = 1000;         // next read after a good one
inline constexpr qint64 PollAfterStatusMs = 10000; // after a failed one that had a status
inline constexpr qint64 PollRetryMs = 30000;       // after a poll's start, should nothing come
inline constexpr qint64 IoCycleMs = 300;           // next I/O cycle after an answer
inline constexpr qint64 AckToutMs = 2000;          // an answer must have come by then
inline constexpr qint64 SockCloseMs = 1000;        // closing after a failure
inline constexpr qint64 SockOpenMs = 30000;        // reopening after the close
inline constexpr qint64 ErrShowMs = 5000;          // the overlay after an error
inline constexpr qint64 RunRetryMs = 10000;        // --headless: a failed start, again

// Everything a monitoring run needs, program-wide. Nothing resets the whole set.
struct TMonitorState {
    // Switches, device facts and counters
    bool Tracking = false;
    qint32 DevMode = -1;
    qint32 HttpStatus = -1;
    QChar WebOutCmd = QChar(0);
    qint32 WebOutNo = -1;
    QString DevInfo;
    qint32 DevInMax = -1;
    qint32 DevOutMax = -1;
    qint32 InNameNo = 0;
    qint32 OutNameNo = 0;
    qint32 OrvPort = 10001;
    QString LastIpAdr; // address field of the last Start: states belong to that module
    QByteArray InfoStr;
    qint32 ProductNo = -1;
    qint32 SerialNo = -1;
    // The S/N of the settings document last read (empty when it gave none);
    // none before one was read, and from a Start with another address.
    std::optional<QString> DevSn;

    // Deadlines, in the order the tick tests them
    TDeadline TmBusyStep = NeverTime;
    TDeadline TmSetXmlStart = NeverTime;
    TDoneDeadline TmSetXmlDone;
    TDeadline TmSetXmlTout = NeverTime;
    TDeadline TmFreshStart = NeverTime;
    TDoneDeadline TmFreshDone;
    TDeadline TmFreshTout = NeverTime;
    TDeadline TmPollStart = NeverTime;
    TDoneDeadline TmPollDone;
    TDeadline TmPollTout = NeverTime;
    TDeadline TmIoCycle = NeverTime;
    TDeadline TmGetNames = NeverTime;
    TDeadline TmGetIo = NeverTime;
    TDeadline TmAckTout = NeverTime;
    TDeadline TmSockClose = NeverTime;
    TDeadline TmSockOpen = NeverTime;
    TDeadline TmTrackOff = NeverTime;
    TDeadline TmErrShow = NeverTime;
    TDeadline TmRunRetry = NeverTime;

    // Receive staging: socket read handler -> tick -> frame processor
    bool RxFlag = false;
    QByteArray RxStage;
    bool RxLock = false;
    QByteArray RxStage2;
    QByteArray RxBuf;

    // Input and output states, kept across Stop and Start
    TTarvoIOArray InStt;
    TTarvoIOArray OutStt;
    TTarvoIOArray OutSet;

    // Program-wide values
    bool DebugOn = false;
    QString IniPath;
    bool TimerBusy = false;
    QString DebugCapHead;
    QString DebugCapTail = QStringLiteral(" - ???");
};

extern TMonitorState MonitorState;

// Received bytes not yet parsed (RxStage, RxStage2 and RxBuf) are at most
// this many; more wait in the socket, and TCP holds the module back.
// Twice the longest frame: one still waiting for its bytes can always complete.
inline constexpr qsizetype RxBacklogMax = 2 * OrvaneFrameMax;

// What a read may still take before the backlog reaches RxBacklogMax.
inline qsizetype RxBacklogRoom(const TMonitorState& M) {
    return RxBacklogMax - M.RxStage.size() - M.RxStage2.size() - M.RxBuf.size();
}
