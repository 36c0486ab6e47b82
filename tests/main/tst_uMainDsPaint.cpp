// What the main window repaints while it monitors a module whose inputs and
// outputs stand still: every answer goes through the tile and status
// operations again, and only what changed may be painted.
#include "FakeHttpModule.h"
#include "OrvaneLink.h"
#include "TestApp.h"
#include "main/uMainDs.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScrollArea>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Paint, move and resize events of the main window's widgets, the painted
// parts gathered in window coordinates.
class TPaintLog : public QObject {
public:
    QRegion Painted;
    int Paints = 0;
    int Moves = 0;
    int Resizes = 0;
    QHash<const QWidget*, int> PaintsOf;

    void Clear() {
        Painted = QRegion();
        Paints = Moves = Resizes = 0;
        PaintsOf.clear();
    }

protected:
    bool eventFilter(QObject* O, QEvent* E) override {
        auto* W = qobject_cast<QWidget*>(O);
        if (!W || !fMainDs || W->window() != fMainDs)
            return false;
        switch (E->type()) {
        case QEvent::Paint:
            ++Paints;
            ++PaintsOf[W];
            Painted +=
                static_cast<QPaintEvent*>(E)->region().translated(W->mapTo(fMainDs, QPoint()));
            break;
        case QEvent::Move:
            ++Moves;
            break;
        case QEvent::Resize:
            ++Resizes;
            break;
        default:
            break;
        }
        return false;
    }
};

QRect InWindow(const QWidget* W) {
    return QRect(W->mapTo(fMainDs, QPoint()), W->size());
}

// Lets every pending update be painted. Updates are posted events, so a few
// rounds of the event loop paint them all; no clock is involved.
void Flush() {
    for (int I = 0; I < 5; ++I)
        QCoreApplication::processEvents();
}

QString Why(const TPaintLog& Log) {
    QStringList Parts;
    for (auto It = Log.PaintsOf.cbegin(); It != Log.PaintsOf.cend(); ++It)
        Parts.append(QStringLiteral("%1 x%2").arg(It.key()->metaObject()->className()).arg(*It));
    const QRect B = Log.Painted.boundingRect();
    return QStringLiteral("painted %1,%2 %3x%4 by %5")
        .arg(B.x())
        .arg(B.y())
        .arg(B.width())
        .arg(B.height())
        .arg(Parts.join(QStringLiteral(", ")));
}

enum TRepeat {
    InState,
    OutState,
    InName,
    OutDefaultName,
    Layout,
    StatusInfo,
    StatusError,
};

} // namespace

Q_DECLARE_METATYPE(TRepeat)

class TstMainDsPaint : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void repeatPaintsNothing_data();
    void repeatPaintsNothing();
    void tcpCyclesPaintOnlyTheIndicator();
    void webReadsPaintOnlyTheIndicator();

private:
    std::unique_ptr<TTestApp> App;
    TPaintLog Log;

    void ShowWindow();
    // Ticks at the frozen time, letting the socket events in, until Done holds.
};

void TstMainDsPaint::init() {
    App = std::make_unique<TTestApp>();
    qApp->installEventFilter(&Log);
}

void TstMainDsPaint::cleanup() {
    qApp->removeEventFilter(&Log);
    App.reset();
}

void TstMainDsPaint::ShowWindow() {
    fMainDs->show();
    QVERIFY(QTest::qWaitForWindowExposed(fMainDs));
    Flush();
}

void TstMainDsPaint::repeatPaintsNothing_data() {
    QTest::addColumn<TRepeat>("what");
    QTest::newRow("input state") << InState;
    QTest::newRow("output state") << OutState;
    QTest::newRow("input name") << InName;
    QTest::newRow("output without a name") << OutDefaultName;
    QTest::newRow("layout") << Layout;
    QTest::newRow("information") << StatusInfo;
    QTest::newRow("error") << StatusError;
}

// Done once it shows, then again: the second time paints, moves and resizes nothing.
void TstMainDsPaint::repeatPaintsNothing() {
    QFETCH(TRepeat, what);
    TfMainDs* W = fMainDs;
    MakeTiles(8, 8);
    W->PnlInPosUpdate();
    W->PnlOutPosUpdate();
    ShowWindow();
    const std::function<void()> Do = [W, what] {
        switch (what) {
        case InState:
            W->PnlInSetColor(5, 1);
            break;
        case OutState:
            W->PnlOutSetColor(2, -1);
            break;
        case InName:
            W->PnlInSetName(3, QStringLiteral("Smoke"));
            break;
        case OutDefaultName:
            W->PnlOutSetName(7, QString());
            break;
        case Layout:
            W->PnlInPosUpdate();
            W->PnlOutPosUpdate();
            break;
        case StatusInfo:
            W->SttInfoStr(SttInfo, QStringLiteral("Receive OK"));
            break;
        case StatusError:
            W->SttInfoStr(SttError, QStringLiteral("Orv ack tout err"));
            break;
        }
    };

    Do();
    Flush();
    Log.Clear();
    Do();
    Flush();
    QVERIFY2(Log.Paints == 0, qPrintable(Why(Log)));
    QCOMPARE(Log.Moves, 0);
    QCOMPARE(Log.Resizes, 0);

    // What it shows is still what the operation promises.
    switch (what) {
    case InState:
        QCOMPARE(W->PnlIn[5].lblStt->text(), QStringLiteral("1"));
        QVERIFY(!W->PnlIn[5].imgStt->pixmap().isNull());
        break;
    case OutState:
        QCOMPARE(W->PnlOut[2].lblStt->text(), QStringLiteral("-1"));
        break;
    case InName:
        QCOMPARE(W->PnlIn[3].lblName->text(), QStringLiteral("Smoke"));
        break;
    case OutDefaultName:
        QCOMPARE(W->PnlOut[7].lblName->text(), QStringLiteral("Output 8"));
        break;
    case Layout:
        QCOMPARE(W->PnlOut[0].pnlMain->pos(), QPoint(4, 156));
        QCOMPARE(W->lblOutputs->y(), 132);
        QVERIFY(W->lblOutputs->isVisible());
        break;
    case StatusInfo:
        QCOMPARE(W->lblSttInfo->text(), QStringLiteral("Receive OK"));
        break;
    case StatusError:
        QCOMPARE(W->lblSttInfo->text(), QStringLiteral("Orv ack tout err"));
        break;
    }
}

void TstMainDsPaint::tcpCyclesPaintOnlyTheIndicator() {
    auto& M = MonitorState;
    TOrvaneLink Link(8, 8);
    Link.State.Inputs[0] = true;
    Link.State.Outputs[6] = true;
    // The first show reads the settings file, the address included.
    ShowWindow();
    Link.Aim();
    fMainDs->TrackOnProc(NeverTime);
    M.DevMode = 0;
    MakeTiles(8, 8);
    fMainDs->PnlInPosUpdate();
    fMainDs->PnlOutPosUpdate();
    QVERIFY(fMainDs->SockCliOrvOn());
    QVERIFY(Link.WaitConnected());
    App->TickAfter(1);
    QVERIFY(App->TickUntil([&] { return M.TmGetIo != NeverTime; }));
    App->TickAfter(1);
    QVERIFY(App->TickUntil([&] { return !M.InStt.isEmpty() && !M.OutStt.isEmpty(); }));
    QCOMPARE(fMainDs->PnlIn[0].lblStt->text(), QStringLiteral("1"));

    // One I/O cycle: 301 ms on, outputs and inputs asked, both answered.
    int Frames = int(Link.Module.Received().size());
    const auto Cycle = [&] {
        App->TickAfter(301);
        // Outputs, then inputs asked: the inputs answer comes last and fills this again.
        M.InStt.clear();
        Frames += 2;
        const bool Answered = Link.WaitFrames(Frames) &&
                              App->TickUntil([&] { return !M.InStt.isEmpty(); }) &&
                              M.TmAckTout == NeverTime && M.TmIoCycle == Now() + 300;
        Flush();
        return Answered;
    };
    QVERIFY(Cycle());

    Log.Clear();
    for (int I = 0; I < 10; ++I)
        QVERIFY(Cycle());
    QCOMPARE(fMainDs->lblSttInfo->text(), QStringLiteral("Receive OK"));
    // The indicator turns once a cycle and repaints each time; nothing else does.
    QCOMPARE(Log.PaintsOf.value(fMainDs->pnl4), 10);
    QVERIFY2(InWindow(fMainDs->pnl4).contains(Log.Painted.boundingRect()), qPrintable(Why(Log)));

    // An input that changes repaints its own tile.
    Link.State.Inputs[5] = true;
    Log.Clear();
    QVERIFY(Cycle());
    QCOMPARE(fMainDs->PnlIn[5].lblStt->text(), QStringLiteral("1"));
    const QRegion Tile = InWindow(fMainDs->PnlIn[5].pnlMain);
    QVERIFY2(!(Log.Painted & Tile).isEmpty(), qPrintable(Why(Log)));
    QVERIFY2((Log.Painted - Tile - InWindow(fMainDs->pnl4)).isEmpty(), qPrintable(Why(Log)));
    fMainDs->btnTrackSwClick();
}

void TstMainDsPaint::webReadsPaintOnlyTheIndicator() {
    auto& M = MonitorState;
    TFakeModuleState State;
    State.Mode = 3;
    State.Name = QStringLiteral("Hall");
    State.InNames = {QStringLiteral("Door"), QStringLiteral("Window"), QStringLiteral("Smoke"),
                     QStringLiteral("Water"), QStringLiteral("Key")};
    State.OutNames = {QStringLiteral("Light"), QStringLiteral("Fan")};
    State.Inputs = {true, false, true, false, false};
    State.Outputs = {true, false};
    TFakeHttpModule Fake(&State);
    QVERIFY(Fake.Listen());
    ShowWindow();
    fMainDs->edtIpAdr->setText(Fake.HostPort());

    fMainDs->btnTrackSwClick();
    App->TickAfter(10);
    QVERIFY(WaitDone(M.TmSetXmlDone));
    App->TickAfter(10);
    App->TickAfter(1010);
    QVERIFY(WaitDone(M.TmFreshDone));
    App->TickAfter(10);
    QCOMPARE(fMainDs->PnlIn.size(), 5);

    // One read: the poll is due 1000 ms after the last answer.
    const auto Read = [&] {
        ClockSetNow(M.TmPollStart);
        App->TickAfter(1);
        const bool Answered = WaitDone(M.TmPollDone);
        App->TickAfter(1);
        Flush();
        return Answered && M.TmPollStart == Now() + 1000;
    };
    QVERIFY(Read());

    Log.Clear();
    for (int I = 0; I < 10; ++I)
        QVERIFY(Read());
    QCOMPARE(fMainDs->lblSttInfo->text(), QStringLiteral("GET OK"));
    QCOMPARE(fMainDs->lbl4->text(), QStringLiteral("Hall"));
    QCOMPARE(Log.PaintsOf.value(fMainDs->pnl4), 10);
    QVERIFY2(InWindow(fMainDs->pnl4).contains(Log.Painted.boundingRect()), qPrintable(Why(Log)));
    QCOMPARE(Log.Moves, 0);
    QCOMPARE(Log.Resizes, 0);

    // An input that changes repaints its own tile.
    State.Inputs[4] = true;
    Log.Clear();
    QVERIFY(Read());
    QCOMPARE(fMainDs->PnlIn[4].lblStt->text(), QStringLiteral("1"));
    const QRegion Tile = InWindow(fMainDs->PnlIn[4].pnlMain);
    QVERIFY2(!(Log.Painted & Tile).isEmpty(), qPrintable(Why(Log)));
    QVERIFY2((Log.Painted - Tile - InWindow(fMainDs->pnl4)).isEmpty(), qPrintable(Why(Log)));
    fMainDs->btnTrackSwClick();
}

QTEST_MAIN(TstMainDsPaint)
#include "tst_uMainDsPaint.moc"
