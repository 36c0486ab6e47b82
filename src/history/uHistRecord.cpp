#include "history/uHistRecord.h"

#include "history/uHistCsv.h"
#include "platform/uFileIdentity.h"
#include "platform/uFileSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <system_error>

std::function<bool(QFileDevice&)> HistRecordSyncProc = FileSync;

namespace {

// One write call takes the rows of about this many bytes.
constexpr qsizetype ChunkMax = 64 * 1024;

qsizetype RowCost(const QByteArray& Row) {
    return Row.size() + THistRecord::RowOverhead;
}

// A file that ends in half a row (killed while the disk was full) gets the
// next row on a line of its own. One that cannot be read counts as such: a
// blank line is the lesser harm.
bool EndsInLineBreak(const QString& Name, qint64 Size) {
    QFile F(Name);
    char Last = 0;
    return F.open(QIODevice::ReadOnly) && F.seek(Size - 1) && F.getChar(&Last) && Last == '\n';
}

} // namespace

THistRecord::~THistRecord() {
    Close();
}

void THistRecord::Open(const QString& FileName) {
    Close();
    Name = FileName;
    {
        std::lock_guard L(M);
        Beat = true; // opens the file at once
        Stopping = false;
        Problem.clear();
        Lost = 0;
    }
    try {
        Writer = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        std::lock_guard L(M);
        Problem = QStringLiteral("Unable to write to ") + Name +
                  QStringLiteral(" (the system has no thread left for it)");
        Notice(Problem);
    }
}

qint64 THistRecord::Close() {
    if (!Writer.joinable())
        return 0;
    {
        std::lock_guard L(M);
        Stopping = true;
    }
    Wake.notify_one();
    Writer.join();
    std::lock_guard L(M);
    const qint64 Left = Waiting + Lost;
    Rows.clear();
    Out.clear();
    OutDone = 0;
    RowsBytes = 0;
    Waiting = 0;
    Lost = 0;
    return Left;
}

void THistRecord::Append(const THistEvent& E) {
    if (!Writer.joinable())
        return;
    QByteArray Row = HistCsvRow(E);
    const qsizetype Cost = RowCost(Row);
    std::lock_guard L(M);
    if (RowsBytes + Cost > KeepMax) {
        if (Lost++ == 0)
            Notice(QStringLiteral("Events are no longer kept for %1: %2 MiB of rows wait for it")
                       .arg(Name)
                       .arg(KeepMax / (1024 * 1024)));
        return;
    }
    RowsBytes += Cost;
    ++Waiting;
    Rows.push_back(std::move(Row));
    Queued = true;
}

void THistRecord::Tick(TDeadline TimeNow) {
    if (!Writer.joinable())
        return;
    const bool BeatDue = TimeNow - LastBeat >= BeatMs;
    if (!Queued && !BeatDue)
        return;
    {
        std::lock_guard L(M);
        Kick = Kick || Queued;
        Beat = Beat || BeatDue;
    }
    if (BeatDue)
        LastBeat = TimeNow;
    Queued = false;
    Wake.notify_one();
}

THistRecord::TState THistRecord::State() const {
    std::lock_guard L(M);
    return {Problem, Waiting, Lost};
}

QStringList THistRecord::NoticesTake() {
    std::lock_guard L(M);
    return std::exchange(NoticeTexts, {});
}

bool THistRecord::WaitIdle(int Ms) const {
    std::unique_lock L(M);
    return Idle.wait_for(L, std::chrono::milliseconds(Ms),
                         [this] { return !Busy && !Kick && !Beat; });
}

void THistRecord::Notice(const QString& Text) {
    NoticeTexts.append(Text);
    NoticeCount.fetch_add(1, std::memory_order_acq_rel);
}

void THistRecord::Run() {
    QFile F;
    std::unique_lock L(M);
    for (;;) {
        const bool Woken = Wake.wait_for(L, std::chrono::milliseconds(BeatMs),
                                         [this] { return Kick || Beat || Stopping; });
        // A beat without the tick (a message box holds it, or a long paint)
        // is a beat all the same: rows still reach the disk within a second.
        const bool DoBeat = Beat || !Woken || Stopping;
        const bool Last = Stopping;
        const bool Failing = !Problem.isEmpty();
        Kick = false;
        Beat = false;
        Busy = true;
        for (QByteArray& Row : Rows)
            Out.push_back(std::move(Row));
        Rows.clear();
        L.unlock();
        const TCycle C = Cycle(F, DoBeat, Failing);
        L.lock();
        Waiting -= C.Rows;
        RowsBytes -= C.Cost;
        if (!C.Problem.isEmpty()) {
            const QString P = QStringLiteral("Unable to write to ") + Name + QStringLiteral(" (") +
                              C.Problem + u')';
            if (P != Problem) {
                Problem = P;
                Notice(P);
            }
        } else if (C.Tried && Out.empty() && (!Problem.isEmpty() || Lost > 0)) {
            Notice(Lost ? QStringLiteral("Writing to %1 again; %2 events before this one are "
                                         "missing from it")
                              .arg(Name)
                              .arg(Lost)
                        : QStringLiteral("Writing to %1 again").arg(Name));
            Problem.clear();
            Lost = 0;
        }
        Busy = false;
        Idle.notify_all();
        if (Last)
            break;
    }
}

QString THistRecord::Reopen(QFile& F) {
    const QString Folder = QFileInfo(Name).absolutePath();
    QDir().mkpath(Folder);
    // Never a device or a FIFO, which could block this thread for good.
    if (const QFileInfo Info(Name); Info.exists() && !Info.isFile())
        return QStringLiteral("not a regular file");
    F.setFileName(Name);
    if (!F.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return F.errorString();
    const qint64 Size = F.size();
    if (Size == 0) {
        Lead = HistCsvBom + HistCsvHeader();
        FolderUnsynced = true;
    } else if (!EndsInLineBreak(Name, Size)) {
        Lead = QByteArrayLiteral("\r\n");
    } else {
        Lead.clear();
    }
    return QString();
}

THistRecord::TCycle THistRecord::Cycle(QFile& F, bool Beat, bool Failing) {
    TCycle C;
    // A failing file is tried again once a beat, not at every row.
    if (Failing && !Beat)
        return C;
    C.Tried = true;
    if (F.isOpen() && Beat && !FileIsAtPath(F, Name)) {
        // Deleted or renamed away: the rows go to a new file at the name. A
        // row cut in half in the old one is written whole into the new.
        F.close();
        OutDone = 0;
        std::lock_guard L(M);
        Notice(QStringLiteral("%1 was moved or deleted: a new one is started").arg(Name));
    }
    if (!F.isOpen()) {
        C.Problem = Reopen(F);
        if (!C.Problem.isEmpty())
            return C;
        Unsynced = true;
    }
    auto Failed = [&F, &C] {
        C.Problem = F.errorString();
        if (C.Problem.isEmpty())
            C.Problem = QStringLiteral("nothing could be written");
    };
    while (!Lead.isEmpty() && C.Problem.isEmpty()) {
        F.unsetError();
        const qint64 N = F.write(Lead);
        if (N <= 0)
            Failed();
        else
            Lead.remove(0, N);
        Unsynced = true;
    }
    QByteArray Chunk;
    while (!Out.empty() && C.Problem.isEmpty()) {
        Chunk = Out.front().mid(OutDone);
        for (size_t I = 1; I < Out.size() && Chunk.size() + Out[I].size() <= ChunkMax; ++I)
            Chunk += Out[I];
        F.unsetError();
        const qint64 N = F.write(Chunk);
        if (N <= 0) {
            Failed();
            break;
        }
        Unsynced = true;
        // What went, row by row; a row cut short is finished by the next write.
        qint64 Left = N;
        while (Left > 0) {
            const qsizetype Rest = Out.front().size() - OutDone;
            if (Left < Rest) {
                OutDone += Left;
                break;
            }
            Left -= Rest;
            C.Cost += RowCost(Out.front());
            ++C.Rows;
            Out.pop_front();
            OutDone = 0;
        }
    }
    if (Beat && Unsynced) {
        if (!HistRecordSyncProc(F)) {
            if (C.Problem.isEmpty())
                C.Problem = QStringLiteral("the system could not put it on the disk");
        } else {
            Unsynced = false;
            // A new file's entry in its folder, or a power cut could lose the file.
            if (FolderUnsynced)
                FolderUnsynced = !FileFolderSync(QFileInfo(Name).absolutePath());
        }
    }
    return C;
}
