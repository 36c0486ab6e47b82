#pragma once

#include "history/uHistRing.h"

#include <QWidget>

#include <functional>

// The history as a logic analyser shows it: one row per tile (inputs, then
// outputs), time to the right, each state a level in the tile's colours, link
// events as vertical markers. It follows "now" until moved: the wheel zooms,
// dragging pans, Home comes back to now. Painting walks only the events on
// screen, found by binary search.
class THistTimeline : public QWidget {
    Q_OBJECT

public:
    THistTimeline(const THistRing* Ring, std::function<qint64()> WallNow,
                  QWidget* Parent = nullptr);

    static constexpr int AxisH = 22;
    static constexpr int RowH = 24;
    static constexpr int NameW = 140;
    static constexpr qint64 MinSpanMs = 1000;
    static constexpr qint64 MaxSpanMs = 24 * 3600 * 1000;

    // The time at the right edge and the span on screen.
    qint64 RightTime() const;
    qint64 Span() const { return SpanMs; }
    bool Following() const { return Follow; }
    void SetView(qint64 Right, qint64 Span);
    void FollowNow();
    void Zoom(double Factor, int AnchorX);

    int PlotLeft() const { return NameW; }
    int PlotWidth() const { return qMax(1, width() - NameW); }
    int XOfTime(qint64 T) const;
    qint64 TimeOfX(int X) const;
    int RowCount() const;
    int RowTop(int Row) const { return AxisH + Row * RowH; }
    // Rows grow with the tiles seen; call when the ring may have more.
    void RowsUpdate();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void ViewChanged();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    struct TRow {
        THistSide Side;
        qint32 No;
    };
    TRow RowAt(int Row) const;
    int RowOf(const THistEvent& E) const;
    void PaintAxis(QPainter& P, qint64 T0, qint64 T1);
    void PaintRows(QPainter& P, const QRect& Dirty, qint64 T0, qint64 T1);
    void PaintCursor(QPainter& P, const QRect& Dirty);

    const THistRing* Ring;
    std::function<qint64()> WallNow;
    qint64 SpanMs = 60 * 1000;
    qint64 Right = 0;
    bool Follow = true;
    int Rows = 0;
    int CursorX = -1;
    bool Dragging = false;
    int DragX = 0;
    qint64 DragRight = 0;
};
