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
    void pictureIsTheTimeline();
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

void TstHistory::pictureIsTheTimeline() {
    fMainDs->PnlInSetColor(0, 1);
    fMainDs->HistShow();
    auto* W = fMainDs->fHistory;
    W->Refresh();
    const QImage Img = W->TimelinePicture();
    QCOMPARE(Img.size(), W->Timeline->size() * W->Timeline->devicePixelRatio());
    QVERIFY(Img.height() >= THistTimeline::AxisH + THistTimeline::RowH);
}

QTEST_MAIN(TstHistory)
#include "tst_uHistory.moc"
