#pragma once

#include "base/uClock.h"
#include "history/uHistRing.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class QFile;
class QFileDevice;

// The continuous record of --record: every event appended to a CSV file as it
// happens. The tick only queues rows; a writer thread of its own writes them
// at once and puts them on the disk every BeatMs (sync), so neither a slow
// disk nor a message box holds anything up, and a killed process or a power
// cut loses at most the last second. The header (and byte-order mark) goes
// into a file that starts empty; a file ending in half a row gets a line
// break first. Each beat the writer also makes sure the file it writes is
// still the one the name leads to: deleted or renamed away (log rotation), a
// new one is started, its folder made again if need be.
//
// A file that cannot be written keeps its rows in memory, up to KeepMax bytes,
// and is tried again every beat; rows past that are counted, not kept. When
// the file takes rows again they follow in order, a row cut in half finished
// or, in a new file, written whole.
class THistRecord {
public:
    THistRecord() = default;
    ~THistRecord();
    THistRecord(const THistRecord&) = delete;
    THistRecord& operator=(const THistRecord&) = delete;

    // Starts the writer for FileName, which opens (or makes) the file at once;
    // what comes of it is in State().
    void Open(const QString& FileName);
    // Writes what waits, syncs and ends the writer. The rows it could not
    // write (and those not kept) are lost then: their number.
    qint64 Close();
    bool IsOpen() const { return Writer.joinable(); }
    QString FileName() const { return Name; }

    // UI thread: the event's row joins the queue; nothing waits for the disk.
    void Append(const THistEvent& E);
    // UI thread, after every tick: wakes the writer for the rows queued since,
    // and every BeatMs for a sync, a look at the file and a retry.
    void Tick(TDeadline TimeNow);

    struct TState {
        QString Problem; // "Unable to write to FILE (reason)"; empty while all goes well
        qint64 Waiting;  // rows queued and not yet written
        qint64 Lost;     // rows not kept since the problem began
    };
    TState State() const;
    // What the writer has to say, in order, each once: a problem as it begins
    // or changes, the file taking rows again, a new file started. The tick
    // polls Notices() (cheap) and takes them.
    quint64 Notices() const { return NoticeCount.load(std::memory_order_acquire); }
    QStringList NoticesTake();

    // Tests: waits until the writer has done what it was woken for, at most
    // Ms of real time; whether it has.
    bool WaitIdle(int Ms = 5000) const;

    static constexpr qint64 BeatMs = 500;
    static constexpr qsizetype KeepMax = 8 * 1024 * 1024;
    // What a queued row costs beside its bytes.
    static constexpr qsizetype RowOverhead = 48;

private:
    struct TCycle {
        bool Tried = false; // false: nothing was tried (a failing file waits for a beat)
        QString Problem;    // why the file could not be written; empty when it could
        qint64 Rows = 0;    // rows written whole
        qsizetype Cost = 0; // what they cost in the queue
    };
    void Run();
    // Writer thread: (re)opens the file when needed, writes Out (the first row
    // from OutDone on) and, on a beat, makes sure of the file and syncs it.
    TCycle Cycle(QFile& F, bool Beat, bool Failing);
    // Writer thread: opens the file the name leads to; the reason when it cannot.
    QString Reopen(QFile& F);
    void Notice(const QString& Text); // under M

    QString Name;
    std::thread Writer;
    mutable std::mutex M;
    std::condition_variable Wake;
    mutable std::condition_variable Idle;
    // Under M:
    std::deque<QByteArray> Rows;
    qsizetype RowsBytes = 0;
    qint64 Waiting = 0;
    qint64 Lost = 0;
    QString Problem;
    QStringList NoticeTexts;
    bool Kick = false;
    bool Beat = false;
    bool Stopping = false;
    bool Busy = false;
    std::atomic<quint64> NoticeCount{0};
    // Writer thread only:
    std::deque<QByteArray> Out;
    qsizetype OutDone = 0;
    QByteArray Lead; // header or line break a reopened file needs first
    bool Unsynced = false;
    bool FolderUnsynced = false;
    // UI thread only:
    bool Queued = false;
    TDeadline LastBeat = 0;
};

// The writer's way to the disk (FileSync); tests put a slow or failing one here.
extern std::function<bool(QFileDevice&)> HistRecordSyncProc;
