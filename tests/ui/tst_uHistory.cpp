// The History window over the main window's history: the list newest first as
// events come and go, the note of what is held, and the picture it saves.
#include "TestApp.h"
#include "main/uMainDs.h"
#include "ui/uHistList.h"
#include "ui/uHistTimeline.h"
#include "ui/uHistory.h"

#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

QStringList ListRows(const QAbstractItemModel* M) {
    QStringList Out;
    for (int R = 0; R < M->rowCount(); ++R)
        Out.append(M->index(R, THistListModel::ColTile).data().toString() + u'|' +
                   M->index(R, THistListModel::ColState).data().toString());
    return Out;
}

} // namespace

class TstHistory : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestApp> App;

private slots:
    void init() {
        App = std::make_unique<TTestApp>();
        fMainDs->PnlInItemAdd(1);
        fMainDs->PnlInSetName(0, QStringLiteral("Door"));
    }
    void cleanup() { App.reset(); }

    void listNewestFirst();
    void listLetsDroppedEventsGo();
    void closedWindowLooksAtNothing();
    void listReadsOnlyWhatIsHeld();
    void pictureShowsTheLevelsHeld();
};

void TstHistory::listNewestFirst() {
    fMainDs->HistStart();
    fMainDs->PnlInSetColor(0, 1);
    fMainDs->HistShow();
    auto* W = fMainDs->fHistory;
    QCOMPARE(ListRows(W->lstEvents->model()), (QStringList{"In 1 Door|1 (baseline)", "|Start"}));
    ClockAdvance(20);
    fMainDs->PnlInSetColor(0, 0);
    fMainDs->SttInfoStr(SttError, QStringLiteral("Disconnect"));
    W->Refresh();
    QCOMPARE(ListRows(W->lstEvents->model()),
             (QStringList{"|Disconnect", "In 1 Door|0", "In 1 Door|1 (baseline)", "|Start"}));
    QVERIFY(W->lblHeld->text().contains(QStringLiteral("4 events")));
}

void TstHistory::listLetsDroppedEventsGo() {
    fMainDs->HistShow();
    auto* W = fMainDs->fHistory;
    // Past the bound, in two steps: once some rows go, once all of them do.
    for (int Step = 0; Step < 2; ++Step) {
        const qsizetype N = Step == 0 ? HistRingCap - 3 : HistRingCap + 10;
        for (qsizetype I = 0; I < N; ++I)
            fMainDs->PnlInSetColor(0, int(I % 2));
        W->Refresh();
        QCOMPARE(W->lstEvents->model()->rowCount(),
                 qMin(fMainDs->Hist.Ring().Count(), HistRingCap));
        const THistRing& R = fMainDs->Hist.Ring();
        const QString Newest = QString::number(R.At(R.EndSeqNo() - 1).State);
        QCOMPARE(W->lstEvents->model()->index(0, THistListModel::ColState).data().toString(),
                 Newest);
    }
    QVERIFY(W->lblHeld->text().contains(QStringLiteral("went")));
}

void TstHistory::closedWindowLooksAtNothing() {
    fMainDs->HistShow();
    auto* W = fMainDs->fHistory;
    QVERIFY(W->tmrRefresh->isActive());
    W->close();
    QVERIFY(!W->tmrRefresh->isActive());
    fMainDs->PnlInSetColor(0, 1);
    // Shown again, it catches up at once.
    fMainDs->HistShow();
    QCOMPARE(W->lstEvents->model()->rowCount(), 1);
}

// Between a wrap and the next refresh the view still asks for the rows it had:
// those whose events went must not show the events now in their slots.
void TstHistory::listReadsOnlyWhatIsHeld() {
    THistRing R(4);
    THistListModel M(&R);
    THistEvent E;
    E.Kind = THistKind::State;
    E.Side = THistSide::Input;
    E.No = 1;
    for (int I = 0; I < 4; ++I) {
        E.Time = I;
        E.State = I;
        R.Append(E);
    }
    M.Refresh();
    QCOMPARE(M.index(3, THistListModel::ColState).data().toString(), QStringLiteral("0"));
    for (int I = 4; I < 7; ++I) {
        E.Time = I;
        E.State = I;
        R.Append(E);
    }
    // Shown newest first: states 3, 2, 1, 0; only 3 is still held.
    QCOMPARE(M.rowCount(), 4);
    QCOMPARE(M.index(0, THistListModel::ColState).data().toString(), QStringLiteral("3"));
    for (int Row = 1; Row < 4; ++Row) {
        for (int Col = 0; Col < THistListModel::ColumnCount; ++Col)
            QVERIFY2(M.index(Row, Col).data().toString().isEmpty(),
                     qPrintable(QStringLiteral("row %1 column %2: %3")
                                    .arg(Row)
                                    .arg(Col)
                                    .arg(M.index(Row, Col).data().toString())));
    }
    M.Refresh();
    QCOMPARE(M.rowCount(), 4);
    QCOMPARE(M.index(3, THistListModel::ColState).data().toString(), QStringLiteral("3"));
}

// The saved picture is what the timeline shows: the levels as they were, and
// nothing drawn for the time before the first event held.
void TstHistory::pictureShowsTheLevelsHeld() {
    ClockAdvance(10000);
    fMainDs->HistStart();
    ClockAdvance(1000);
    fMainDs->PnlInSetColor(0, 1);
    ClockAdvance(2000);
    fMainDs->PnlInSetColor(0, 0);
    ClockAdvance(2000);
    fMainDs->HistShow();
    auto* W = fMainDs->fHistory;
    W->Refresh();
    const THistRing& R = fMainDs->Hist.Ring();
    const qint64 High = R.At(R.EndSeqNo() - 2).Time, Low = R.At(R.EndSeqNo() - 1).Time;
    QCOMPARE(Low - High, 2000);
    const QImage Img = W->TimelinePicture();
    const THistTimeline* V = W->Timeline;
    QCOMPARE(Img.size(), V->size() * V->devicePixelRatio());
    const int Top = V->RowTop(0) + 8, Bottom = V->RowTop(0) + THistTimeline::RowH - 6;
    const auto At = [&](qint64 T, int Y) { return QColor(Img.pixel(V->XOfTime(T), Y)); };
    const QColor NotHeld(0xF4, 0xF4, 0xF4), Orange(0xE7, 0x99, 0x4A), Grey(0xC0, 0xC0, 0xBF);
    QCOMPARE(At(High - 5000, Top), NotHeld);
    QCOMPARE(At(High - 5000, Bottom), NotHeld);
    QCOMPARE(At(High + 1000, Top), Orange);
    QCOMPARE(At(Low + 1000, Bottom), Grey);
    QCOMPARE(At(Low + 1000, Top), QColor(Qt::white));
}

QTEST_MAIN(TstHistory)
#include "tst_uHistory.moc"
