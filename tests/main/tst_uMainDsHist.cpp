// What the history records from the main window: tile states on both roads,
// the baseline after Start, link events, and the record file.
#include "FakeHttpModule.h"
#include "OrvaneLink.h"
#include "TestApp.h"
#include "history/uHistCsv.h"
#include "main/uMainDs.h"
#include "ui/uHistory.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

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
    const THistRing& R = fMainDs->Hist;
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
    void cleanup() { App.reset(); }

    void tcpAnswers_data();
    void tcpAnswers();
    void onlyTilesTheModuleHas();
    void baselineAgainAfterStopAndStart();
    void statusMarkers_data();
    void statusMarkers();
    void connectAndDisconnectOfALink();
    void webRoad();
    void wallTimesFollowTheClock();
    void recordFile();
    void recordFileAppends();
    void recordFileThatCannotBeOpened();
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
    QCOMPARE(fMainDs->Hist.TileCount(THistSide::Input), 3);
    QCOMPARE(fMainDs->Hist.TileCount(THistSide::Output), 0);
}

void TstMainDsHist::baselineAgainAfterStopAndStart() {
    StartHere();
    MakeTiles(2, 0);
    Feed(InAnswer(0b01));
    fMainDs->btnTrackSwClick(); // Stop
    StartHere();
    const qint64 From = fMainDs->Hist.EndSeqNo() - 1;
    QCOMPARE(Events(From), QStringList{"link Start"});
    MakeTiles(2, 0); // Start cleared the tiles; the settings read makes them again
    Feed(InAnswer(0b01));
    QCOMPARE(Events(), (QStringList{"link Start", "baseline in 1 Input 1=1",
                                    "baseline in 2 Input 2=0", "link Stop", "link Start",
                                    "baseline in 1 Input 1=1", "baseline in 2 Input 2=0"}));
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

void TstMainDsHist::wallTimesFollowTheClock() {
    fMainDs->HistWallOffset = 1'700'000'000'000 - TTestApp::StartTime;
    StartHere();
    MakeTiles(1, 0);
    ClockAdvance(250);
    Feed(InAnswer(1));
    ClockAdvance(1234);
    Feed(InAnswer(0));
    const THistRing& R = fMainDs->Hist;
    QCOMPARE(Events(),
             (QStringList{"link Start", "baseline in 1 Input 1=1", "state in 1 Input 1=0"}));
    QCOMPARE(R.At(0).Time, 1'700'000'000'000);
    QCOMPARE(R.At(1).Time, 1'700'000'000'250);
    QCOMPARE(R.At(2).Time, 1'700'000'001'484);
}

// Rows reach the file within a second of the event, moved by the injected clock.
void TstMainDsHist::recordFile() {
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("rec.csv"));
    QString Err;
    QVERIFY(fMainDs->HistRecordOpen(Name, Err));
    const QByteArray Head = HistCsvBom + HistCsvHeader();
    QCOMPARE(FileBytes(Name), Head);

    StartHere();
    MakeTiles(1, 0);
    fMainDs->PnlInSetName(0, QStringLiteral("Dveře, \"hlavní\""));
    Feed(InAnswer(1));
    App->TickAfter(500);
    QCOMPARE(FileBytes(Name), Head); // still buffered
    App->TickAfter(510);
    const QByteArray Rows = FileBytes(Name).mid(Head.size());
    QByteArray Expected;
    for (qint64 S = 0; S < fMainDs->Hist.EndSeqNo(); ++S)
        Expected += HistCsvRow(fMainDs->Hist.At(S));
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
    QString Err;
    QVERIFY(fMainDs->HistRecordOpen(Name, Err));
    fMainDs->SttInfoStr(SttError, QStringLiteral("Disconnect"));
    App->TickAfter(1001);
    const QByteArray All = FileBytes(Name);
    QVERIFY(All.startsWith(HistCsvBom + HistCsvHeader() + "earlier row\r\n"));
    QCOMPARE(All.count(HistCsvHeader()), 1);
    QCOMPARE(All.count(HistCsvBom), 1);
    QVERIFY(All.endsWith(",link,,,,,Disconnect\r\n"));
}

void TstMainDsHist::recordFileThatCannotBeOpened() {
    QTemporaryDir Dir;
    QString Err;
    // A folder stands where the file would be.
    QVERIFY(!fMainDs->HistRecordOpen(Dir.path(), Err));
    QVERIFY(!Err.isEmpty());
    QVERIFY(!fMainDs->HistRec.IsOpen());
    fMainDs->SttInfoStr(SttError, QStringLiteral("Disconnect"));
    App->TickAfter(1001);
    QCOMPARE(Events(), QStringList{"link Disconnect"});
    // The History window names the file.
    fMainDs->HistShow();
    QVERIFY2(fMainDs->fHistory->lblHeld->text().contains(
                 QStringLiteral("not recording: cannot write ") + Dir.path()),
             qPrintable(fMainDs->fHistory->lblHeld->text()));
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
