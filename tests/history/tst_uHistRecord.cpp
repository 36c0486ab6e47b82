// The record file's writer: rows written in order by a thread of its own,
// whatever the disk does. A disk that fills up, a file that cannot be
// written, one deleted or renamed away, a file ending in half a row, a device,
// memory past its bound, and a sync that takes its time while the tick goes on.
#include "FileModesEnforced.h"
#include "SmallFileSystem.h"
#include "history/uHistCsv.h"
#include "history/uHistRecord.h"
#include "platform/uFileSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

THistEvent Row(int I) {
    THistEvent E;
    E.Time = 1'797'109'503'000 + I;
    E.Kind = THistKind::State;
    E.Side = THistSide::Input;
    E.No = 1 + I % 8;
    E.State = I % 2;
    E.Name = QStringLiteral("Input with a name of some length, number %1").arg(I);
    return E;
}

QByteArray Rows(int From, int To) {
    QByteArray Out;
    for (int I = From; I < To; ++I)
        Out += HistCsvRow(Row(I));
    return Out;
}

QByteArray FileBytes(const QString& Name) {
    QFile F(Name);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

const QByteArray Head = HistCsvBom + HistCsvHeader();

// Drives a record as the tick does: each Step() is a beat and waits until the
// writer has done it.
class TDriver {
public:
    explicit TDriver(THistRecord& Rec) : Rec(Rec) {}
    bool Step() {
        Time += THistRecord::BeatMs;
        Rec.Tick(Time);
        return Rec.WaitIdle();
    }
    void Add(int From, int To) {
        for (int I = From; I < To; ++I)
            Rec.Append(Row(I));
    }
    THistRecord& Rec;
    TDeadline Time = 1'000'000'000;
};

} // namespace

class TstHistRecord : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { HistRecordSyncProc = FileSync; }
    void newFileGetsItsHeader();
    void startsOnALineOfItsOwn_data();
    void startsOnALineOfItsOwn();
    void fullDiskKeepsTheRowsInOrder();
    void fileThatCannotBeWrittenIsTriedAgain();
    void neverADevice();
    void renamedAwayStartsANewFile();
    void deletedFolderIsMadeAgain();
    void keptRowsAreBounded();
    void rowsReachTheDiskWithoutTheTick();
    void slowSyncNeverHoldsTheTick();
};

void TstHistRecord::newFileGetsItsHeader() {
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("sub/folder/rec.csv"));
    THistRecord Rec;
    TDriver D(Rec);
    Rec.Open(Name);
    QVERIFY(D.Step());
    QCOMPARE(FileBytes(Name), Head);
    D.Add(0, 3);
    QVERIFY(D.Step());
    QCOMPARE(FileBytes(Name), Head + Rows(0, 3));
    QCOMPARE(Rec.State().Problem, QString());
    QCOMPARE(Rec.State().Waiting, 0);
    QCOMPARE(Rec.Notices(), quint64(0));
}

void TstHistRecord::startsOnALineOfItsOwn_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("lead");
    QTest::newRow("an empty file gets the header") << QByteArray() << Head;
    QTest::newRow("whole rows: straight on") << (Head + "a,b\r\n") << QByteArray();
    QTest::newRow("half a row is ended first")
        << (Head + "2026-12-12T22:05:0") << QByteArray("\r\n");
    QTest::newRow("a line ended by LF alone") << QByteArray("x\n") << QByteArray();
}

// A file left in half a row (killed while the disk was full) is never glued
// to the next row.
void TstHistRecord::startsOnALineOfItsOwn() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, lead);
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("rec.csv"));
    {
        QFile F(Name);
        QVERIFY(F.open(QIODevice::WriteOnly));
        F.write(before);
    }
    THistRecord Rec;
    TDriver D(Rec);
    Rec.Open(Name);
    D.Add(0, 2);
    QVERIFY(D.Step());
    QCOMPARE(FileBytes(Name), before + lead + Rows(0, 2));
}

// 64 KiB of file system, filled up with the record's header in it: the rows
// wait, the problem is said once, and once space returns they follow in
// order, the row the full disk cut in half finished in place.
void TstHistRecord::fullDiskKeepsTheRowsInOrder() {
    TSmallFileSystem Fs(64);
    if (!Fs.IsValid())
        QSKIP(qPrintable(Fs.Why()));
    const QString Name = Fs.Path() + QStringLiteral("/rec.csv");
    THistRecord Rec;
    TDriver D(Rec);
    Rec.Open(Name);
    QVERIFY(D.Step());
    QVERIFY(FileSystemFill(Fs.Path() + QStringLiteral("/filler")) > 0);
    D.Add(0, 300); // about 24 KiB, more than the last block of the file takes
    for (int Beat = 0; Beat < 3; ++Beat)
        QVERIFY(D.Step());
    const QString Problem =
        QStringLiteral("Unable to write to ") + Name + QStringLiteral(" (No space left on device)");
    QCOMPARE(Rec.State().Problem, Problem);
    QVERIFY(Rec.State().Waiting > 0);
    QCOMPARE(Rec.NoticesTake(), QStringList{Problem});
    QVERIFY(FileBytes(Name).size() < (Head + Rows(0, 300)).size());

    QVERIFY(QFile::remove(Fs.Path() + QStringLiteral("/filler")));
    D.Add(300, 310);
    QVERIFY(D.Step());
    QCOMPARE(Rec.NoticesTake(),
             QStringList{QStringLiteral("Writing to ") + Name + QStringLiteral(" again")});
    QCOMPARE(Rec.State().Problem, QString());
    QCOMPARE(Rec.State().Waiting, 0);
    QCOMPARE(FileBytes(Name), Head + Rows(0, 310));
}

// A file made read-only: the reason is said, and the rows come once it can be
// written again.
void TstHistRecord::fileThatCannotBeWrittenIsTriedAgain() {
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("rec.csv"));
    {
        QFile F(Name);
        QVERIFY(F.open(QIODevice::WriteOnly));
        F.write(Head);
    }
    using P = QFileDevice;
    QVERIFY(QFile::setPermissions(Name, P::ReadOwner | P::ReadGroup | P::ReadOther));
    TFileModesEnforced Enforced; // the writer starts below, as a user would
    if (QFile Probe(Name); Probe.open(QIODevice::Append))
        QSKIP("this user may write a read-only file here (Wine run as root checks only the "
              "Unix modes, which root passes)");
    THistRecord Rec;
    TDriver D(Rec);
    Rec.Open(Name);
    D.Add(0, 5);
    QVERIFY(D.Step());
    QVERIFY(D.Step());
    const QString Problem = Rec.State().Problem;
    QVERIFY2(
        Problem.startsWith(QStringLiteral("Unable to write to ") + Name + QStringLiteral(" (")),
        qPrintable(Problem));
    QCOMPARE(Rec.NoticesTake(), QStringList{Problem});
    QCOMPARE(Rec.State().Waiting, 5);
    QCOMPARE(FileBytes(Name), Head);
    QVERIFY(
        QFile::setPermissions(Name, P::ReadOwner | P::WriteOwner | P::ReadGroup | P::ReadOther));
    QVERIFY(D.Step());
    QCOMPARE(FileBytes(Name), Head + Rows(0, 5));
    QCOMPARE(Rec.NoticesTake().size(), 1);
}

// A device or a FIFO may have come where the file was: never opened, as it
// could block the writer for good or take rows without keeping them.
void TstHistRecord::neverADevice() {
    const QFileInfo Full(QStringLiteral("/dev/full"));
    if (!Full.exists() || Full.isFile())
        QSKIP("this system has no /dev/full");
    THistRecord Rec;
    TDriver D(Rec);
    Rec.Open(QStringLiteral("/dev/full"));
    D.Add(0, 2);
    QVERIFY(D.Step());
    QCOMPARE(Rec.State().Problem,
             QStringLiteral("Unable to write to /dev/full (not a regular file)"));
    QCOMPARE(Rec.State().Waiting, 2);
}

// Log rotation: the file renamed away, later rows go to a new file with its
// header at the name; the old keeps what it had.
void TstHistRecord::renamedAwayStartsANewFile() {
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("rec.csv"));
    const QString Old = Dir.filePath(QStringLiteral("rec.csv.1"));
    THistRecord Rec;
    TDriver D(Rec);
    Rec.Open(Name);
    D.Add(0, 3);
    QVERIFY(D.Step());
    if (!QFile::rename(Name, Old))
        QSKIP("the system keeps a file that is open from being renamed (Windows)");
    QVERIFY(D.Step());
    D.Add(3, 5);
    QVERIFY(D.Step());
    QCOMPARE(FileBytes(Old), Head + Rows(0, 3));
    QCOMPARE(FileBytes(Name), Head + Rows(3, 5));
    QCOMPARE(Rec.NoticesTake(),
             QStringList{Name + QStringLiteral(" was moved or deleted: a new one is started")});
}

void TstHistRecord::deletedFolderIsMadeAgain() {
    QTemporaryDir Dir;
    const QString Folder = Dir.filePath(QStringLiteral("logs"));
    const QString Name = Folder + QStringLiteral("/rec.csv");
    THistRecord Rec;
    TDriver D(Rec);
    Rec.Open(Name);
    D.Add(0, 3);
    QVERIFY(D.Step());
    if (!QDir(Folder).removeRecursively())
        QSKIP("the system keeps a file that is open from being deleted (Windows)");
    D.Add(3, 5);
    QVERIFY(D.Step());
    QCOMPARE(FileBytes(Name), Head + Rows(3, 5));
    QCOMPARE(Rec.State().Problem, QString());
}

// Past KeepMax bytes, rows are counted, not kept; said when it begins and
// when the file takes rows again, with how many are missing from it.
void TstHistRecord::keptRowsAreBounded() {
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("rec.csv"));
    QVERIFY(QDir().mkpath(Name)); // a folder where the file would be
    THistRecord Rec;
    TDriver D(Rec);
    Rec.Open(Name);
    QVERIFY(D.Step());
    // Rows grow longer with their number, so the first that does not fit
    // is the last that was kept.
    qsizetype Bytes = 0;
    int Kept = 0;
    while (Bytes + HistCsvRow(Row(Kept)).size() + THistRecord::RowOverhead <= THistRecord::KeepMax)
        Bytes += HistCsvRow(Row(Kept++)).size() + THistRecord::RowOverhead;
    D.Add(0, Kept + 1000);
    QVERIFY(D.Step());
    const THistRecord::TState S = Rec.State();
    QCOMPARE(S.Waiting, Kept);
    QCOMPARE(S.Lost, 1000);
    const QStringList Said = Rec.NoticesTake();
    QCOMPARE(Said.size(), 2);
    QCOMPARE(Said[0], QStringLiteral("Unable to write to ") + Name +
                          QStringLiteral(" (not a regular file)"));
    QCOMPARE(Said[1], QStringLiteral("Events are no longer kept for ") + Name +
                          QStringLiteral(": 8 MiB of rows wait for it"));

    QVERIFY(QDir(Name).removeRecursively());
    QVERIFY(D.Step());
    QCOMPARE(Rec.NoticesTake(),
             QStringList{QStringLiteral("Writing to %1 again; %2 events before this one are "
                                        "missing from it")
                             .arg(Name)
                             .arg(S.Lost)});
    QCOMPARE(FileBytes(Name), Head + Rows(0, Kept));
}

// While the tick is held (the mode message box is open inside it), the
// writer still writes and syncs on its own.
void TstHistRecord::rowsReachTheDiskWithoutTheTick() {
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("rec.csv"));
    std::atomic<int> Syncs{0};
    HistRecordSyncProc = [&Syncs](QFileDevice& F) {
        ++Syncs;
        return FileSync(F);
    };
    THistRecord Rec;
    TDriver D(Rec);
    Rec.Open(Name);
    QVERIFY(D.Step());
    const int Before = Syncs;
    D.Add(0, 3); // and no tick after them
    QTRY_COMPARE_WITH_TIMEOUT(FileBytes(Name), Head + Rows(0, 3), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(Syncs > Before, 5000);
}

// A sync that takes seconds (a USB stick, a network drive) holds neither
// Append nor Tick: both only queue. A watchdog ends the sync after 10 s, so a
// tick that waited shows as the watchdog having had to.
void TstHistRecord::slowSyncNeverHoldsTheTick() {
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("rec.csv"));
    std::mutex Gate;
    std::condition_variable Open;
    bool Released = false;
    std::atomic<bool> InSync{false};
    HistRecordSyncProc = [&](QFileDevice& F) {
        InSync = true;
        std::unique_lock L(Gate);
        Open.wait_for(L, std::chrono::seconds(10), [&] { return Released; });
        InSync = false;
        return FileSync(F);
    };
    THistRecord Rec;
    TDriver D(Rec);
    Rec.Open(Name);
    QTRY_VERIFY_WITH_TIMEOUT(InSync, 5000);
    for (int I = 0; I < 200; ++I) {
        Rec.Append(Row(I));
        D.Time += 10;
        Rec.Tick(D.Time);
    }
    const bool StillInSync = InSync;
    {
        std::lock_guard L(Gate);
        Released = true;
    }
    Open.notify_all();
    QVERIFY2(StillInSync, "the ticks waited for the sync");
    QVERIFY(D.Step());
    QTRY_COMPARE_WITH_TIMEOUT(FileBytes(Name), Head + Rows(0, 200), 5000);
}

QTEST_MAIN(TstHistRecord)
#include "tst_uHistRecord.moc"
