// The timeline drawn for a known sequence: each level at its x, in the tile's
// colour, markers where the link events were; zoom, drag and Home.
#include "ui/uHistTimeline.h"

#include <QImage>
#include <QMouseEvent>
#include <QTest>

namespace {

constexpr qint64 T0 = 1'700'000'000'000; // left edge of the view
constexpr int PlotW = 1000;              // 10 ms a pixel over 10 s

THistEvent Tile(qint64 At, THistKind Kind, qint32 No, qint32 State) {
    THistEvent E;
    E.Time = T0 + At;
    E.Kind = Kind;
    E.Side = THistSide::Input;
    E.No = No;
    E.State = State;
    E.Name = QStringLiteral("Door");
    return E;
}

THistEvent Link(qint64 At, const QString& Text) {
    THistEvent E;
    E.Time = T0 + At;
    E.Text = Text;
    return E;
}

} // namespace

class TstHistTimeline : public QObject {
    Q_OBJECT

    THistRing Ring;
    qint64 WallNow = T0 + 9000;
    std::unique_ptr<THistTimeline> View;

private slots:
    void init();
    void cleanup() { View.reset(); }
    void levels_data();
    void levels();
    void rowsFollowTheTiles();
    void nothingBeforeTheOldestHeld_data();
    void nothingBeforeTheOldestHeld();
    void zoomStaysWithinItsBounds();
    void dragPansAndHomeFollowsAgain();
};

// Input 1: 0 from 1 s, 1 from 4 s, 0 from 6 s, 7 from 8 s; the link lost at 5 s
// and Stop at 8.5 s; input 2 only from 2 s. Now is 9 s.
void TstHistTimeline::init() {
    Ring = THistRing();
    WallNow = T0 + 9000;
    Ring.Append(Tile(1000, THistKind::Baseline, 1, 0));
    Ring.Append(Tile(2000, THistKind::Baseline, 2, 1));
    Ring.Append(Tile(4000, THistKind::State, 1, 1));
    Ring.Append(Link(5000, QStringLiteral("Disconnect")));
    Ring.Append(Tile(6000, THistKind::State, 1, 0));
    // A flicker within one pixel: drawn as an edge, the level after it stays.
    Ring.Append(Tile(7000, THistKind::State, 1, 1));
    Ring.Append(Tile(7003, THistKind::State, 1, 0));
    Ring.Append(Tile(8000, THistKind::State, 1, 7));
    Ring.Append(Link(8500, QStringLiteral("Stop")));
    View = std::make_unique<THistTimeline>(&Ring, [this] { return WallNow; });
    View->resize(THistTimeline::NameW + PlotW, THistTimeline::AxisH + 2 * THistTimeline::RowH);
    View->SetView(T0 + 10000, 10000);
}

void TstHistTimeline::levels_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<qint64>("at");
    QTest::addColumn<QColor>("high"); // the upper part of the row
    QTest::addColumn<QColor>("low");  // the band where 0 is drawn
    const QColor White(Qt::white), Grey(0xC0, 0xC0, 0xBF), Orange(0xE7, 0x99, 0x4A),
        Red(0xD1, 0x22, 0x2A), Marker(0x30, 0x60, 0xC0), Edge(0x60, 0x60, 0x60),
        NotHeld(0xF4, 0xF4, 0xF4);
    QTest::newRow("before anything held") << 0 << qint64(500) << NotHeld << NotHeld;
    QTest::newRow("0") << 0 << qint64(2500) << White << Grey;
    QTest::newRow("1") << 0 << qint64(4500) << Orange << Orange;
    QTest::newRow("marker") << 0 << qint64(5000) << Marker << Marker;
    QTest::newRow("1 goes on through a lost link") << 0 << qint64(5500) << Orange << Orange;
    QTest::newRow("0 again") << 0 << qint64(6500) << White << Grey;
    QTest::newRow("flicker in one pixel") << 0 << qint64(7000) << Edge << Edge;
    QTest::newRow("after the flicker") << 0 << qint64(7500) << White << Grey;
    QTest::newRow("anything else") << 0 << qint64(8200) << Red << Red;
    QTest::newRow("Stop ends the level") << 0 << qint64(8700) << White << White;
    QTest::newRow("nothing after now") << 0 << qint64(9500) << White << White;
    QTest::newRow("second row unknown at first") << 1 << qint64(1500) << White << White;
    QTest::newRow("second row not held yet") << 1 << qint64(900) << NotHeld << NotHeld;
    QTest::newRow("second row 1") << 1 << qint64(3000) << Orange << Orange;
    QTest::newRow("second row at the marker") << 1 << qint64(5000) << Marker << Marker;
    QTest::newRow("second row ended by Stop") << 1 << qint64(8800) << White << White;
}

void TstHistTimeline::levels() {
    QFETCH(int, row);
    QFETCH(qint64, at);
    QFETCH(QColor, high);
    QFETCH(QColor, low);
    const QImage Img = View->grab().toImage();
    const int X = THistTimeline::NameW + int(at / 10);
    QCOMPARE(View->XOfTime(T0 + at), X);
    const int Top = View->RowTop(row);
    QCOMPARE(QColor(Img.pixel(X, Top + 8)), high);
    QCOMPARE(QColor(Img.pixel(X, Top + THistTimeline::RowH - 6)), low);
}

void TstHistTimeline::rowsFollowTheTiles() {
    QCOMPARE(View->RowCount(), 2);
    THistEvent E = Tile(8900, THistKind::Baseline, 2, 1);
    E.Side = THistSide::Output;
    Ring.Append(E);
    View->RowsUpdate();
    QCOMPARE(View->RowCount(), 4); // inputs 1, 2; outputs 1 (never seen), 2
    QCOMPARE(View->minimumHeight(), THistTimeline::AxisH + 4 * THistTimeline::RowH);
    // The output's row comes after the inputs': orange from 8.9 s.
    const QImage Img =
        View->grab(QRect(QPoint(), QSize(View->width(), View->minimumHeight()))).toImage();
    const int X = THistTimeline::NameW + 895;
    QCOMPARE(QColor(Img.pixel(X, View->RowTop(3) + 8)), QColor(0xE7, 0x99, 0x4A));
    QCOMPARE(QColor(Img.pixel(X, View->RowTop(2) + 8)), QColor(Qt::white));
}

void TstHistTimeline::nothingBeforeTheOldestHeld_data() {
    QTest::addColumn<qint64>("at");
    QTest::addColumn<QColor>("high");
    QTest::addColumn<QColor>("low");
    const QColor NotHeld(0xF4, 0xF4, 0xF4), Orange(0xE7, 0x99, 0x4A), Grey(0xC0, 0xC0, 0xBF),
        White(Qt::white);
    QTest::newRow("before the first event ever") << qint64(500) << NotHeld << NotHeld;
    QTest::newRow("where events went") << qint64(2500) << NotHeld << NotHeld;
    QTest::newRow("just before the oldest held") << qint64(2990) << NotHeld << NotHeld;
    QTest::newRow("the oldest held") << qint64(3500) << White << Grey;
    QTest::newRow("after it") << qint64(4500) << Orange << Orange;
}

// A ring of three: 0 at 1 s, 1 at 2 s, 0 at 3 s, 1 at 4 s, 0 at 6 s; the first
// two went. The level the first two left is known only from the oldest held on.
void TstHistTimeline::nothingBeforeTheOldestHeld() {
    QFETCH(qint64, at);
    QFETCH(QColor, high);
    QFETCH(QColor, low);
    THistRing Small(3);
    qint32 State = 0;
    for (qint64 At : {1000, 2000, 3000, 4000, 6000}) {
        Small.Append(Tile(At, At == 1000 ? THistKind::Baseline : THistKind::State, 1, State));
        State ^= 1;
    }
    QCOMPARE(Small.Dropped(), 2);
    THistTimeline V(&Small, [this] { return WallNow; });
    V.resize(THistTimeline::NameW + PlotW, THistTimeline::AxisH + THistTimeline::RowH);
    V.SetView(T0 + 10000, 10000);
    const QImage Img = V.grab().toImage();
    const int X = V.XOfTime(T0 + at);
    QCOMPARE(QColor(Img.pixel(X, V.RowTop(0) + 8)), high);
    QCOMPARE(QColor(Img.pixel(X, V.RowTop(0) + THistTimeline::RowH - 6)), low);
}

void TstHistTimeline::zoomStaysWithinItsBounds() {
    View->Zoom(1e-6, THistTimeline::NameW + 500);
    QCOMPARE(View->Span(), THistTimeline::MinSpanMs);
    // The time under the mouse stays put.
    QCOMPARE(View->TimeOfX(THistTimeline::NameW + 500), T0 + 5000);
    View->Zoom(1e9, THistTimeline::NameW + 500);
    QCOMPARE(View->Span(), THistTimeline::MaxSpanMs);
    View->FollowNow();
    View->Zoom(0.5, THistTimeline::NameW);
    QCOMPARE(View->RightTime(), WallNow); // following, the right edge stays now
}

void TstHistTimeline::dragPansAndHomeFollowsAgain() {
    View->FollowNow();
    const QPoint From(THistTimeline::NameW + 600, 30);
    QTest::mousePress(View.get(), Qt::LeftButton, {}, From);
    QMouseEvent Move(QEvent::MouseMove, QPointF(From + QPoint(200, 0)),
                     QPointF(View->mapToGlobal(From + QPoint(200, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(View.get(), &Move);
    QTest::mouseRelease(View.get(), Qt::LeftButton, {}, From + QPoint(200, 0));
    QVERIFY(!View->Following());
    QCOMPARE(View->RightTime(), WallNow - 2000); // 200 px of 10 ms
    WallNow += 5000;
    QCOMPARE(View->RightTime(), T0 + 7000); // stays where it was taken
    QTest::keyClick(View.get(), Qt::Key_Home);
    QVERIFY(View->Following());
    QCOMPARE(View->RightTime(), WallNow);
}

QTEST_MAIN(TstHistTimeline)
#include "tst_uHistTimeline.moc"
