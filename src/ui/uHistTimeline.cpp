#include "ui/uHistTimeline.h"

#include "ui/uFonts.h"

#include <QDateTime>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>
#include <vector>

namespace {

// The tiles' own colours, so a level reads as the tile would have shown it.
const QColor LevelGrey(0xC0, 0xC0, 0xBF);
const QColor LevelOrange(0xE7, 0x99, 0x4A);
const QColor LevelRed(0xD1, 0x22, 0x2A);
const QColor EdgeInk(0x60, 0x60, 0x60);
const QColor MarkerInk(0x30, 0x60, 0xC0);
const QColor GridInk(0xE4, 0xE4, 0xE4);

// Pixels either side of a marker that still show its text.
constexpr int MarkerHit = 3;

// 0 sits low and thin, anything else fills the row: a flicker stands out.
QRect LevelRect(int X0, int X1, int Top, qint32 S) {
    constexpr int H = THistTimeline::RowH;
    if (S == 0)
        return QRect(X0, Top + H - 8, X1 - X0, 4);
    return QRect(X0, Top + 5, X1 - X0, H - 9);
}

QString TimeText(qint64 Wall, bool Ms) {
    return QDateTime::fromMSecsSinceEpoch(Wall, Qt::LocalTime)
        .toString(Ms ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

QString StateText(qint32 S) {
    return S == HistNoState ? QStringLiteral("–") : QString::number(S);
}

} // namespace

THistTimeline::THistTimeline(const THistRing* Ring, std::function<qint64()> WallNow,
                             QWidget* Parent)
    : QWidget(Parent), Ring(Ring), WallNow(std::move(WallNow)) {
    setFont(UiFont(9));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    RowsUpdate();
}

qint64 THistTimeline::RightTime() const {
    return Follow ? WallNow() : Right;
}

void THistTimeline::SetView(qint64 NewRight, qint64 Span) {
    SpanMs = std::clamp(Span, MinSpanMs, MaxSpanMs);
    Right = NewRight;
    Follow = false;
    update();
    emit ViewChanged();
}

void THistTimeline::FollowNow() {
    Follow = true;
    update();
    emit ViewChanged();
}

// The time under AnchorX stays where it is; following, the right edge stays now.
void THistTimeline::Zoom(double Factor, int AnchorX) {
    const qint64 NewSpan =
        std::clamp(qint64(std::llround(double(SpanMs) * Factor)), MinSpanMs, MaxSpanMs);
    if (Follow) {
        SpanMs = NewSpan;
    } else {
        const double Frac = double(AnchorX - PlotLeft()) / PlotWidth();
        const qint64 Anchor = TimeOfX(AnchorX);
        SpanMs = NewSpan;
        Right = Anchor + qint64(std::llround((1.0 - Frac) * double(SpanMs)));
    }
    update();
    emit ViewChanged();
}

int THistTimeline::XOfTime(qint64 T) const {
    const qint64 T0 = RightTime() - SpanMs;
    const double X = PlotLeft() + double(T - T0) * PlotWidth() / double(SpanMs);
    return int(std::floor(std::clamp(X, -1e6, 1e6)));
}

qint64 THistTimeline::TimeOfX(int X) const {
    const qint64 T0 = RightTime() - SpanMs;
    return T0 + qint64(std::llround(double(X - PlotLeft()) * double(SpanMs) / PlotWidth()));
}

int THistTimeline::RowCount() const {
    return Rows;
}

void THistTimeline::RowsUpdate() {
    const int N = Ring->TileCount(THistSide::Input) + Ring->TileCount(THistSide::Output);
    if (N == Rows)
        return;
    Rows = N;
    setMinimumHeight(AxisH + Rows * RowH);
    updateGeometry();
    update();
}

QSize THistTimeline::sizeHint() const {
    return QSize(720, AxisH + Rows * RowH);
}

QSize THistTimeline::minimumSizeHint() const {
    return QSize(NameW + 100, AxisH + Rows * RowH);
}

THistTimeline::TRow THistTimeline::RowAt(int Row) const {
    const int Ins = Ring->TileCount(THistSide::Input);
    if (Row < Ins)
        return {THistSide::Input, Row + 1};
    return {THistSide::Output, Row - Ins + 1};
}

int THistTimeline::RowOf(const THistEvent& E) const {
    if (E.Side == THistSide::Input)
        return E.No - 1;
    return Ring->TileCount(THistSide::Input) + E.No - 1;
}

void THistTimeline::paintEvent(QPaintEvent* Event) {
    QPainter P(this);
    const QRect Dirty = Event->rect();
    P.fillRect(Dirty, Qt::white);
    const qint64 T1 = RightTime();
    const qint64 T0 = T1 - SpanMs;
    PaintRows(P, Dirty, T0, T1);
    PaintAxis(P, T0, T1);
    PaintCursor(P, Dirty);
}

void THistTimeline::PaintAxis(QPainter& P, qint64 T0, qint64 T1) {
    P.fillRect(QRect(0, 0, width(), AxisH), palette().window());
    P.setPen(palette().windowText().color());
    // Ticks about 110 px apart, on round times.
    static constexpr qint64 Steps[] = {10,      20,      50,       100,      200,     500,
                                       1000,    2000,    5000,     10000,    15000,   30000,
                                       60000,   120000,  300000,   600000,   900000,  1800000,
                                       3600000, 7200000, 10800000, 21600000, 43200000};
    qint64 Step = Steps[std::size(Steps) - 1];
    for (qint64 S : Steps) {
        if (double(S) * PlotWidth() / double(SpanMs) >= 110) {
            Step = S;
            break;
        }
    }
    // Round on local time, so that a tick at a full hour says so.
    const qint64 Local =
        QDateTime::fromMSecsSinceEpoch(T0, Qt::LocalTime).offsetFromUtc() * qint64(1000);
    qint64 T = ((T0 + Local) / Step + 1) * Step - Local;
    // The cursor's time stands over the axis: labels it would cut are left out.
    const QFontMetrics Fm = P.fontMetrics();
    const bool Cursor = CursorX >= PlotLeft() && CursorX < width() && Rows > 0;
    const int CursorRight = CursorX + 8 + Fm.horizontalAdvance(TimeText(T1, true));
    for (int I = 0; T <= T1 && I < 100; T += Step, ++I) {
        const int X = XOfTime(T);
        const QString Label = TimeText(T, Step < 1000);
        P.drawLine(X, AxisH - 5, X, AxisH - 1);
        if (!Cursor || X + 3 + Fm.horizontalAdvance(Label) < CursorX || X > CursorRight)
            P.drawText(X + 3, AxisH - 7, Label);
    }
    P.drawLine(0, AxisH - 1, width(), AxisH - 1);
}

void THistTimeline::PaintRows(QPainter& P, const QRect& Dirty, qint64 T0, qint64 T1) {
    const int First = qMax(0, (Dirty.top() - AxisH) / RowH);
    const int Last = qMin(Rows - 1, (Dirty.bottom() - AxisH) / RowH);
    const int Left = PlotLeft();
    const int RightX = width();
    const qint64 Newest = qMin(T1, WallNow());
    const int EndX = qMin(RightX, XOfTime(Newest) + 1);

    // Names, row lines and a shade where nothing is held.
    const int HeldX = Ring->Count() ? qMax(Left, XOfTime(Ring->HeldSince())) : RightX;
    for (int R = First; R <= Last; ++R) {
        const int Top = RowTop(R);
        const TRow Row = RowAt(R);
        P.fillRect(QRect(0, Top, Left, RowH), palette().window());
        if (HeldX > Left)
            P.fillRect(QRect(Left, Top, HeldX - Left, RowH), QColor(0xF4, 0xF4, 0xF4));
        P.setPen(GridInk);
        P.drawLine(0, Top + RowH - 1, RightX, Top + RowH - 1);
        P.setPen(palette().windowText().color());
        QString Name = Ring->TileName(Row.Side, Row.No);
        const QString Prefix =
            Row.Side == THistSide::Input ? QStringLiteral("In ") : QStringLiteral("Out ");
        P.drawText(QRect(4, Top, Left - 8, RowH), Qt::AlignVCenter | Qt::AlignLeft,
                   P.fontMetrics().elidedText(Prefix + QString::number(Row.No) + u' ' + Name,
                                              Qt::ElideRight, Left - 8));
    }
    if (Rows == 0 || First > Last)
        return;

    // Every visible row from its level at the left edge; events in view change
    // it. Many events in one pixel column draw that column once.
    const qint64 S0 = Ring->SeqAtOrAfter(T0);
    const qint64 S1 = Ring->SeqAtOrAfter(Newest + 1);
    const THistRing::TLevels L = Ring->LevelsBefore(S0);
    const int Ins = Ring->TileCount(THistSide::Input);
    struct TRun {
        qint32 Level;
        int FromX;
        int EdgeX;
    };
    std::vector<TRun> Run(size_t(Last - First + 1));
    // Gathered by colour and filled in one call each: a busy screen has a
    // rectangle for nearly every pixel column of every row.
    std::vector<QRect> Fill[4];
    auto FillOf = [&](qint32 S) -> std::vector<QRect>& {
        return Fill[S == 0 ? 0 : S == 1 ? 1 : 2];
    };
    // The levels before the oldest event held hold from that event on, not before.
    const int RunFromX = Ring->Dropped() > 0 ? HeldX : Left;
    for (int R = First; R <= Last; ++R) {
        const TRow Row = RowAt(R);
        const QList<qint32>& Side = Row.Side == THistSide::Input ? L.In : L.Out;
        Run[size_t(R - First)] = {Side.value(Row.No - 1, HistNoState), RunFromX, -1};
    }
    auto Close = [&](int R, int X) {
        TRun& U = Run[size_t(R - First)];
        if (U.Level != HistNoState && X > U.FromX)
            FillOf(U.Level).push_back(LevelRect(U.FromX, X, RowTop(R), U.Level));
        U.FromX = qMax(U.FromX, X);
    };
    std::vector<int> Markers;
    P.setClipRect(QRect(Left, AxisH, RightX - Left, height() - AxisH) & Dirty);
    for (qint64 S = S0; S < S1; ++S) {
        const THistEvent& E = Ring->At(S);
        const int X = qMax(Left, XOfTime(E.Time));
        if (E.Kind == THistKind::Link) {
            if (Markers.empty() || Markers.back() != X)
                Markers.push_back(X);
            if (THistRing::EndsLevels(E)) {
                for (int R = First; R <= Last; ++R) {
                    Close(R, X);
                    Run[size_t(R - First)].Level = HistNoState;
                }
            }
            continue;
        }
        const int R = RowOf(E);
        if (R < First || R > Last || E.No < 1 || (E.Side == THistSide::Input && E.No > Ins))
            continue;
        TRun& U = Run[size_t(R - First)];
        if (U.Level == E.State)
            continue;
        Close(R, X);
        U.Level = E.State;
        if (U.EdgeX != X) {
            U.EdgeX = X;
            Fill[3].push_back(QRect(X, RowTop(R) + 5, 1, RowH - 9));
            U.FromX = X + 1;
        }
    }
    for (int R = First; R <= Last; ++R)
        Close(R, EndX);
    const QColor Colours[4] = {LevelGrey, LevelOrange, LevelRed, EdgeInk};
    P.setPen(Qt::NoPen);
    for (int C = 0; C < 4; ++C) {
        P.setBrush(Colours[C]);
        P.drawRects(Fill[C].data(), int(Fill[C].size()));
    }
    P.setBrush(Qt::NoBrush);
    P.setPen(QPen(MarkerInk, 1));
    for (int X : Markers)
        P.drawLine(X, AxisH, X, AxisH + Rows * RowH);
    P.setClipping(false);
}

void THistTimeline::PaintCursor(QPainter& P, const QRect& Dirty) {
    if (CursorX < PlotLeft() || CursorX >= width() || Rows == 0)
        return;
    const qint64 T = TimeOfX(CursorX);
    P.setPen(QPen(Qt::black, 1, Qt::DashLine));
    P.drawLine(CursorX, AxisH, CursorX, AxisH + Rows * RowH);
    const QString Head = TimeText(T, true);
    const QFontMetrics Fm = P.fontMetrics();
    const QRect HeadBox(CursorX + 2, 2, Fm.horizontalAdvance(Head) + 6, AxisH - 4);
    P.fillRect(HeadBox, QColor(0xFF, 0xFF, 0xE0));
    P.setPen(Qt::black);
    P.drawText(HeadBox, Qt::AlignCenter, Head);
    if (T > WallNow())
        return;
    const THistRing::TLevels L = Ring->LevelsAt(T);
    const int First = qMax(0, (Dirty.top() - AxisH) / RowH);
    const int Last = qMin(Rows - 1, (Dirty.bottom() - AxisH) / RowH);
    for (int R = First; R <= Last; ++R) {
        const TRow Row = RowAt(R);
        const QList<qint32>& Side = Row.Side == THistSide::Input ? L.In : L.Out;
        const QString S = StateText(Side.value(Row.No - 1, HistNoState));
        const QRect Box(CursorX + 3, RowTop(R) + 3, Fm.horizontalAdvance(S) + 6, RowH - 7);
        P.fillRect(Box, QColor(255, 255, 255, 220));
        P.drawText(Box, Qt::AlignCenter, S);
    }
}

void THistTimeline::wheelEvent(QWheelEvent* Event) {
    const int Steps = Event->angleDelta().y();
    if (Steps == 0)
        return;
    // One notch: a quarter nearer or farther.
    Zoom(std::pow(1.25, -Steps / 120.0), int(Event->position().x()));
    Event->accept();
}

void THistTimeline::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton)
        return;
    Dragging = true;
    DragX = int(Event->position().x());
    DragRight = RightTime();
}

void THistTimeline::mouseMoveEvent(QMouseEvent* Event) {
    const int X = int(Event->position().x());
    if (Dragging) {
        const qint64 NewRight =
            DragRight - qint64(std::llround(double(X - DragX) * double(SpanMs) / PlotWidth()));
        // Dragged back to now (or past it), the view follows again.
        if (NewRight >= WallNow()) {
            if (!Follow)
                FollowNow();
        } else {
            SetView(NewRight, SpanMs);
        }
    }
    if (CursorX != X) {
        CursorX = X;
        update();
    }
}

void THistTimeline::mouseReleaseEvent(QMouseEvent*) {
    Dragging = false;
}

void THistTimeline::leaveEvent(QEvent*) {
    CursorX = -1;
    update();
}

void THistTimeline::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_Home) {
        FollowNow();
        return;
    }
    QWidget::keyPressEvent(Event);
}

bool THistTimeline::event(QEvent* Event) {
    if (Event->type() != QEvent::ToolTip)
        return QWidget::event(Event);
    const auto* Help = static_cast<QHelpEvent*>(Event);
    const int X = Help->pos().x();
    QString Tip;
    if (X >= PlotLeft()) {
        const qint64 S1 = Ring->SeqAtOrAfter(TimeOfX(X + MarkerHit + 1));
        for (qint64 S = Ring->SeqAtOrAfter(TimeOfX(X - MarkerHit)); S < S1; ++S) {
            const THistEvent& E = Ring->At(S);
            if (E.Kind != THistKind::Link || qAbs(XOfTime(E.Time) - X) > MarkerHit)
                continue;
            if (!Tip.isEmpty())
                Tip += u'\n';
            Tip += TimeText(E.Time, true) + QStringLiteral("  ") + E.Text;
        }
    }
    if (Tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(Help->globalPos(), Tip, this);
    return true;
}
