// What the history records from the main window: tile states on both roads,
// the baseline after Start, link events, and the record file.
#include "FakeHttpModule.h"
#include "LocalZone.h"
#include "OrvaneLink.h"
#include "TestApp.h"
#include "history/uHistCsv.h"
#include "main/uMainDs.h"
#include "platform/uFileSync.h"
#include "ui/uHistory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>

namespace {

// One event as a line: "baseline in 1 Door=1", "state out 2 =0", "link Start".
QString EventText(const THistEvent& E) {
    if (E.Kind == THistKind::Link)
        return QStringLiteral("link ") + E.Text;
    return QString(E.Kind == THistKind::Baseline ? "baseline " : "state ") +
           (E.Side == THistSide::Input ? "in " : "out ") + QString::number(E.No) + u' ' + E.Name +
           u'=' + QString::number(E.State);
}

QStringList Events(qint64 FromSeq = 0) {
    QStringList Out;
    const THistRing& R = fMainDs->Hist.Ring();
    for (qint64 S = qMax(FromSeq, R.BeginSeqNo()); S < R.EndSeqNo(); ++S)
        Out.append(EventText(R.At(S)));
    return Out;
}

QByteArray InAnswer(quint8 Bits) {
    return Answer(4, 0, QByteArray(1, char(Bits)));
}

QByteArray OutAnswer(quint8 Bits) {
    return Answer(5, 0, QByteArray(1, char(Bits)));
}

QByteArray FileBytes(const QString& Name) {
    QFile F(Name);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

} // namespace

class TstMainDsHist : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestApp> App;
    std::atomic<int> Syncs{0};

    void Feed(const QByteArray& Bytes) {
        MonitorState.RxStage.append(Bytes);
        MonitorState.RxFlag = true;
        App->Tick();
    }
    // Start as the button does, without the settings request going anywhere.
    void StartHere() {
        fMainDs->btnTrackSwClick();
        MonitorState.TmSetXmlStart = NeverTime;
    }

private slots:
    void init() {
        App = std::make_unique<TTestApp>();
        MonitorState.DevMode = 0;
    }
    // The record's writer may sync until the window goes.
    void cleanup() {
        App.reset();
        HistRecordSyncProc = FileSync;
    }

    void tcpAnswers_data();
    void tcpAnswers();
    void onlyTilesTheModuleHas();
    void baselineAgainAfterStopAndStart();
    void readingAfterStopIsABaseline();
    void statusMarkers_data();
    void statusMarkers();
    void connectAndDisconnectOfALink();
    void webRoad();
    void wallTimes_data();
    void wallTimes();
    void wallTimesAcrossDaylightSaving_data();
    void wallTimesAcrossDaylightSaving();
    void recordFile();
    void recordFileAppends();
    void recordFileThatCannotBeWritten();
    void recordWhileTheTickIsHeld();
    void ctrlHAndMenuOpenOneWindow();
};

void TstMainDsHist::tcpAnswers_data() {
    QTest::addColumn<QList<QByteArray>>("answers");
    QTest::addColumn<QStringList>("events");

    const QString Start = QStringLiteral("link Start");
    const QStringList InBase = {Start, "baseline in 1 Input 1=1", "baseline in 2 Input 2=0",
                                "baseline in 3 Input 3=1"};
    QTest::newRow("first inputs are the baseline") << QList<QByteArray>{InAnswer(0b101)} << InBase;
    QTest::newRow("the same answer again adds nothing")
        << QList<QByteArray>{InAnswer(0b101), InAnswer(0b101), InAnswer(0b101)} << InBase;
    QTest::newRow("one input flips and back")
        << QList<QByteArray>{InAnswer(0b101), InAnswer(0b100), InAnswer(0b101)}
        << (InBase + QStringList{"state in 1 Input 1=0", "state in 1 Input 1=1"});
    QTest::newRow("two inputs in one answer")
        << QList<QByteArray>{InAnswer(0b101), InAnswer(0b010)}
        << (InBase +
            QStringList{"state in 1 Input 1=0", "state in 2 Input 2=1", "state in 3 Input 3=0"});
    QTest::newRow("outputs read") << QList<QByteArray>{OutAnswer(0b01), OutAnswer(0b11)}
                                  << QStringList{Start, "baseline out 1 Output 1=1",
                                                 "baseline out 2 Output 2=0",
                                                 "state out 2 Output 2=1"};
    QTest::newRow("inputs and outputs keep their own baselines")
        << QList<QByteArray>{InAnswer(0), OutAnswer(0), InAnswer(0), OutAnswer(0b10)}
        << QStringList{Start,
                       "baseline in 1 Input 1=0",
                       "baseline in 2 Input 2=0",
                       "baseline in 3 Input 3=0",
                       "baseline out 1 Output 1=0",
                       "baseline out 2 Output 2=0",
                       "state out 2 Output 2=1"};
    QTest::newRow("a refused inputs answer changes nothing")
        << QList<QByteArray>{InAnswer(0b101), Answer(4, 1, QByteArray(1, char(0)))} << InBase;
}

void TstMainDsHist::tcpAnswers() {
    QFETCH(QList<QByteArray>, answers);
    QFETCH(QStringList, events);
    StartHere();
    MakeTiles(3, 2);
    for (const QByteArray& A : answers)
        Feed(A);
    QCOMPARE(Events(), events);
}

// A tile passed over by an add that jumped numbers has no controls, and
// answers carry no more inputs than there are tiles.
void TstMainDsHist::onlyTilesTheModuleHas() {
    StartHere();
    fMainDs->PnlInItemAdd(3);
    fMainDs->PnlInSetName(2, QStringLiteral("Dveře"));
    Feed(InAnswer(0xFF));
    QCOMPARE(Events(), (QStringList{"link Start", "baseline in 3 Dveře=1"}));
    QCOMPARE(fMainDs->Hist.Ring().TileCount(THistSide::Input), 3);
    QCOMPARE(fMainDs->Hist.Ring().TileCount(THistSide::Output), 0);
}

void TstMainDsHist::baselineAgainAfterStopAndStart() {
    StartHere();
    MakeTiles(2, 0);
    Feed(InAnswer(0b01));
    fMainDs->btnTrackSwClick(); // Stop
    StartHere();
    const qint64 From = fMainDs->Hist.Ring().EndSeqNo() - 1;
    QCOMPARE(Events(From), QStringList{"link Start"});
    MakeTiles(2, 0); // Start cleared the tiles; the settings read makes them again
    Feed(InAnswer(0b01));
    QCOMPARE(Events(), (QStringList{"link Start", "baseline in 1 Input 1=1",
                                    "baseline in 2 Input 2=0", "link Stop", "link Start",
                                    "baseline in 1 Input 1=1", "baseline in 2 Input 2=0"}));
}

// Stop leaves every level unknown, so the next reading, even one equal to the
// last (an answer still on its way), is a baseline again.
void TstMainDsHist::readingAfterStopIsABaseline() {
    StartHere();
    MakeTiles(1, 0);
    Feed(InAnswer(1));
    fMainDs->btnTrackSwClick(); // Stop
    Feed(InAnswer(1));
    QCOMPARE(Events(), (QStringList{"link Start", "baseline in 1 Input 1=1", "link Stop",
                                    "baseline in 1 Input 1=1"}));
    const THistRing& R = fMainDs->Hist.Ring();
    QCOMPARE(R.LevelsBefore(R.EndSeqNo()).In.value(0, HistNoState), 1);
}

void TstMainDsHist::statusMarkers_data() {
    QTest::addColumn<char>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("recorded");
    QTest::newRow("Connect") << SttInfo << "Connect" << true;
    QTest::newRow("Disconnect") << SttError << "Disconnect" << true;
    QTest::newRow("Sock err") << SttError << "Sock err : 111" << true;
    QTest::newRow("Orv ack tout err") << SttError << "Orv ack tout err" << true;
    QTest::newRow("Get timeout") << SttError << "Get timeout" << true;
    QTest::newRow("Status code") << SttError << "Status code : 404" << true;
    QTest::newRow("Receive OK") << SttInfo << "Receive OK" << false;
    QTest::newRow("GET OK") << SttInfo << "GET OK" << false;
    QTest::newRow("Stopped") << SttInfo << "Stopped" << false;
}

void TstMainDsHist::statusMarkers() {
    QFETCH(char, kind);
    QFETCH(QString, text);
    QFETCH(bool, recorded);
    fMainDs->SttInfoStr(kind, text);
    fMainDs->SttInfoStr(kind, text);
    const QStringList Want = recorded ? QStringList{"link " + text, "link " + text} : QStringList();
    QCOMPARE(Events(), Want);
    QCOMPARE(fMainDs->lblSttInfo->text(), text);
}

// The real socket to a fake module: its connect event, then the module
// closing the connection, then Stop.
void TstMainDsHist::connectAndDisconnectOfALink() {
    TOrvaneLink Link(2, 1);
    StartHere();
    QVERIFY(Link.Open());
    Link.Module.CloseClients();
    QElapsedTimer T;
    T.start();
    while (fMainDs->SockCliConnected && T.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QVERIFY(!fMainDs->SockCliConnected);
    fMainDs->btnTrackSwClick();
    QCOMPARE(Events(), (QStringList{"link Start", "link Connect", "link Disconnect", "link Stop"}));
}

void TstMainDsHist::webRoad() {
    TFakeModuleState State;
    State.Mode = 3;
    State.InNames = {QStringLiteral("Door"), QStringLiteral("Window")};
    State.OutNames = {QStringLiteral("Light")};
    State.Inputs = {true, false};
    State.Outputs = {false};
    TFakeHttpModule Fake(&State);
    QVERIFY(Fake.Listen());
    fMainDs->edtIpAdr->setText(Fake.HostPort());
    fMainDs->btnTrackSwClick();
    App->TickAfter(10);
    QVERIFY(WaitDone(MonitorState.TmSetXmlDone));
    App->TickAfter(10);
    QCOMPARE(MonitorState.DevMode, 3);
    App->TickAfter(1010);
    QVERIFY(WaitDone(MonitorState.TmFreshDone));
    App->TickAfter(10);
    const QStringList Base = {"link Start", "baseline in 1 Door=1", "baseline in 2 Window=0",
                              "baseline out 1 Light=0"};
    QCOMPARE(Events(), Base);

    // The next reads: one unchanged, then a change of an input and the output.
    for (int Read = 0; Read < 2; ++Read) {
        if (Read == 1) {
            State.Inputs = {true, true};
            State.Outputs = {true};
        }
        ClockSetNow(MonitorState.TmPollStart + 10);
        App->Tick();
        QVERIFY(WaitDone(MonitorState.TmPollDone));
        App->TickAfter(10);
    }
    const QStringList Want = Base + QStringList{"state in 2 Window=1", "state out 1 Light=1"};
    QCOMPARE(Events(), Want);
}

void TstMainDsHist::wallTimes_data() {
    QTest::addColumn<qint64>("monotonic");
    QTest::addColumn<qint64>("wallJump");
    QTest::addColumn<qint64>("later");
    QTest::newRow("time passing") << qint64(1234) << qint64(0) << qint64(1234);
    QTest::newRow("an 8-hour suspend: the monotonic clock stood still")
        << qint64(0) << qint64(8 * 3600 * 1000) << qint64(8 * 3600 * 1000);
    QTest::newRow("set back an hour: never before the event before")
        << qint64(250) << qint64(-3600 * 1000) << qint64(0);
}

// The baseline, then the clocks move, then a change: the change is stamped
// by the wall clock, whatever the monotonic clock did.
void TstMainDsHist::wallTimes() {
    QFETCH(qint64, monotonic);
    QFETCH(qint64, wallJump);
    QFETCH(qint64, later);
    StartHere();
    MakeTiles(1, 0);
    Feed(InAnswer(1));
    ClockAdvance(monotonic);
    ClockSetWall(WallNow() + wallJump);
    Feed(InAnswer(0));
    const THistRing& R = fMainDs->Hist.Ring();
    QCOMPARE(Events(),
             (QStringList{"link Start", "baseline in 1 Input 1=1", "state in 1 Input 1=0"}));
    QCOMPARE(R.At(1).Time, TTestApp::WallStart);
    QCOMPARE(R.At(2).Time, TTestApp::WallStart + later);
}

void TstMainDsHist::wallTimesAcrossDaylightSaving_data() {
    QTest::addColumn<qint64>("wall");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("spring") << qint64(1774745999500) << "2026-03-29T01:59:59.500+01:00"
                            << "2026-03-29T03:00:00.500+02:00";
    QTest::newRow("autumn") << qint64(1792889999500) << "2026-10-25T02:59:59.500+02:00"
                            << "2026-10-25T02:00:00.500+01:00";
}

// Prague's clocks change between two events a second apart: the record says
// a second passed, each time with the offset then in force.
void TstMainDsHist::wallTimesAcrossDaylightSaving() {
    QFETCH(qint64, wall);
    QFETCH(QString, first);
    QFETCH(QString, second);
    if (!LocalZoneSet("Europe/Prague"))
        QSKIP("Windows takes the local zone from the system's settings, which a test cannot "
              "change, and its C runtime reads TZ with the United States' rules only");
    ClockSetWall(wall);
    fMainDs->SttInfoStr(SttError, QStringLiteral("Disconnect"));
    ClockAdvance(1000);
    fMainDs->SttInfoStr(SttError, QStringLiteral("Sock err : 111"));
    const THistRing& R = fMainDs->Hist.Ring();
    QCOMPARE(QString::fromUtf8(HistCsvRow(R.At(0))),
             first + QStringLiteral(",link,,,,,Disconnect\r\n"));
    QCOMPARE(QString::fromUtf8(HistCsvRow(R.At(1))),
             second + QStringLiteral(",link,,,,,Sock err : 111\r\n"));
}

// Rows reach the file at the next tick, in the CSV form of the ring.
void TstMainDsHist::recordFile() {
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("rec.csv"));
    fMainDs->Hist.RecordOpen(Name);
    App->Tick();
    QVERIFY(fMainDs->Hist.Record().WaitIdle());
    const QByteArray Head = HistCsvBom + HistCsvHeader();
    QCOMPARE(FileBytes(Name), Head);

    StartHere();
    MakeTiles(1, 0);
    fMainDs->PnlInSetName(0, QStringLiteral("Dveře, \"hlavní\""));
    Feed(InAnswer(1));
    QVERIFY(fMainDs->Hist.Record().WaitIdle());
    const QByteArray Rows = FileBytes(Name).mid(Head.size());
    QByteArray Expected;
    for (qint64 S = 0; S < fMainDs->Hist.Ring().EndSeqNo(); ++S)
        Expected += HistCsvRow(fMainDs->Hist.Ring().At(S));
    QCOMPARE(Rows, Expected);
    QVERIFY(Rows.contains(
        QStringLiteral(",baseline,input,1,\"Dveře, \"\"hlavní\"\"\",1,\r\n").toUtf8()));
}

void TstMainDsHist::recordFileAppends() {
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("rec.csv"));
    {
        QFile F(Name);
        QVERIFY(F.open(QIODevice::WriteOnly));
        F.write(HistCsvBom + HistCsvHeader() + "earlier row\r\n");
    }
    fMainDs->Hist.RecordOpen(Name);
    fMainDs->SttInfoStr(SttError, QStringLiteral("Disconnect"));
    App->TickAfter(10);
    QVERIFY(fMainDs->Hist.Record().WaitIdle());
    const QByteArray All = FileBytes(Name);
    QVERIFY(All.startsWith(HistCsvBom + HistCsvHeader() + "earlier row\r\n"));
    QCOMPARE(All.count(HistCsvHeader()), 1);
    QCOMPARE(All.count(HistCsvBom), 1);
    QVERIFY(All.endsWith(",link,,,,,Disconnect\r\n"));
}

// A folder stands where the file would be: the problem is one link event,
// the History window says it, and the rows wait in memory.
void TstMainDsHist::recordFileThatCannotBeWritten() {
    QTemporaryDir Dir;
    fMainDs->Hist.RecordOpen(Dir.path());
    fMainDs->SttInfoStr(SttError, QStringLiteral("Disconnect"));
    for (int Beat = 0; Beat < 3; ++Beat) {
        App->TickAfter(THistRecord::BeatMs);
        QVERIFY(fMainDs->Hist.Record().WaitIdle());
    }
    App->Tick();
    const QString Problem = QStringLiteral("Unable to write to ") + Dir.path() +
                            QStringLiteral(" (not a regular file)");
    QCOMPARE(Events(), (QStringList{"link Disconnect", "link " + Problem}));
    QCOMPARE(fMainDs->Hist.Record().State().Waiting, 2);
    fMainDs->HistShow();
    QVERIFY2(fMainDs->fHistory->lblHeld->text().contains(
                 QStringLiteral("not recording: ") + Problem +
                 QStringLiteral("; 2 events wait for it in memory")),
             qPrintable(fMainDs->fHistory->lblHeld->text()));
}

// The mode message box runs inside the tick, which then skips every tick
// until it closes: rows still reach the file, and the disk, within a second.
void TstMainDsHist::recordWhileTheTickIsHeld() {
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("rec.csv"));
    HistRecordSyncProc = [this](QFileDevice& F) {
        ++Syncs;
        return FileSync(F);
    };
    fMainDs->Hist.RecordOpen(Name);
    TFakeModuleState State;
    State.Mode = 1; // TCP client: refused with the message box
    TFakeHttpModule Fake(&State);
    QVERIFY(Fake.Listen());
    fMainDs->edtIpAdr->setText(Fake.HostPort());
    fMainDs->btnTrackSwClick();
    App->TickAfter(10);
    QVERIFY(WaitDone(MonitorState.TmSetXmlDone));
    QVERIFY(fMainDs->Hist.Record().WaitIdle());
    const TMessageBoxProc Saved = MessageBoxProc;
    bool Shown = false;
    MessageBoxProc = [&](QWidget*, const QString&) {
        Shown = true;
        const int Before = Syncs;
        fMainDs->SttInfoStr(SttError, QStringLiteral("Sock err : 104"));
        App->TickAfter(10); // skipped: the tick is busy
        QTRY_VERIFY_WITH_TIMEOUT(FileBytes(Name).endsWith(",link,,,,,Sock err : 104\r\n"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(Syncs > Before, 5000);
    };
    App->TickAfter(10);
    MessageBoxProc = Saved;
    QVERIFY(Shown);
}

void TstMainDsHist::ctrlHAndMenuOpenOneWindow() {
    fMainDs->show();
    QVERIFY(QTest::qWaitForWindowExposed(fMainDs));
    QVERIFY(!fMainDs->fHistory);
    QTest::keyClick(fMainDs, Qt::Key_H, Qt::ControlModifier);
    QVERIFY(fMainDs->fHistory);
    QVERIFY(fMainDs->fHistory->isVisible());
    TfHistory* First = fMainDs->fHistory;
    First->close();
    QVERIFY(!First->tmrRefresh->isActive());

    // The tile area's menu, answered as soon as it shows.
    QTimer::singleShot(0, [] {
        auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(Menu);
        QCOMPARE(Menu->actions().size(), 1);
        QCOMPARE(Menu->actions().constFirst()->text(), QStringLiteral("History…"));
        Menu->actions().constFirst()->trigger();
        Menu->close();
    });
    emit fMainDs->scrlbx1Client->customContextMenuRequested(QPoint(10, 10));
    QCOMPARE(fMainDs->fHistory, First);
    QVERIFY(First->isVisible());
    QVERIFY(First->tmrRefresh->isActive());
}

QTEST_MAIN(TstMainDsHist)
#include "tst_uMainDsHist.moc"
