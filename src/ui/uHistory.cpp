#include "ui/uHistory.h"

#include "history/uHistCsv.h"
#include "history/uHistStream.h"
#include "ui/uFonts.h"
#include "ui/uHistList.h"
#include "ui/uHistTimeline.h"

#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Where the record goes, or what keeps it from there and what waits for it.
QString RecordNote(const THistRecord& Rec) {
    if (Rec.FileName().isEmpty())
        return QString();
    const THistRecord::TState S = Rec.State();
    if (S.Problem.isEmpty())
        return QStringLiteral("; recording to ") + Rec.FileName();
    QString Note = QStringLiteral("; not recording: ") + S.Problem;
    if (!Rec.IsOpen())
        return Note;
    Note += QStringLiteral("; %1 events wait for it in memory").arg(S.Waiting);
    if (S.Lost > 0)
        Note += QStringLiteral(", %1 not kept").arg(S.Lost);
    return Note;
}

} // namespace

TfHistory::TfHistory(const THistStream* Stream) : QWidget(nullptr, Qt::Window), Stream(Stream) {
    setWindowTitle(QStringLiteral("Dorsena - History"));
    setFont(UiFont(10));
    resize(900, 620);

    lblHeld = new QLabel(this);
    Timeline = new THistTimeline(
        &Stream->Ring(), [Stream] { return Stream->TimeNow(); }, this);
    scrlbxTimeline = new QScrollArea(this);
    scrlbxTimeline->setWidget(Timeline);
    scrlbxTimeline->setWidgetResizable(true);
    scrlbxTimeline->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    Events = new THistListModel(&Stream->Ring(), this);
    lstEvents = new QTableView(this);
    lstEvents->setModel(Events);
    lstEvents->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstEvents->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstEvents->verticalHeader()->hide();
    // Fixed heights: a view of a hundred thousand rows never measures them.
    lstEvents->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    lstEvents->verticalHeader()->setDefaultSectionSize(lstEvents->fontMetrics().height() + 4);
    lstEvents->horizontalHeader()->setStretchLastSection(true);
    lstEvents->setColumnWidth(THistListModel::ColTime, 190);
    lstEvents->setColumnWidth(THistListModel::ColTile, 260);

    btnSaveCsv = new QPushButton(QStringLiteral("Save CSV…"), this);
    btnSavePicture = new QPushButton(QStringLiteral("Save picture…"), this);
    connect(btnSaveCsv, &QPushButton::clicked, this, [this] { btnSaveCsvClick(); });
    connect(btnSavePicture, &QPushButton::clicked, this, [this] { btnSavePictureClick(); });
    auto* Hint = new QLabel(QStringLiteral("Wheel: zoom   Drag: pan   Home: now"), this);

    auto* Buttons = new QHBoxLayout;
    Buttons->addWidget(Hint);
    Buttons->addStretch();
    Buttons->addWidget(btnSaveCsv);
    Buttons->addWidget(btnSavePicture);
    auto* Layout = new QVBoxLayout(this);
    Layout->addWidget(lblHeld);
    Layout->addWidget(scrlbxTimeline, 3);
    Layout->addWidget(lstEvents, 2);
    Layout->addLayout(Buttons);

    tmrRefresh = new QTimer(this);
    tmrRefresh->setInterval(RefreshMs);
    connect(tmrRefresh, &QTimer::timeout, this, [this] { Refresh(); });
    Timeline->setFocus();
}

void TfHistory::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    Refresh();
    tmrRefresh->start();
}

// Closed, the window costs nothing: no timer, no repaint.
void TfHistory::hideEvent(QHideEvent* Event) {
    tmrRefresh->stop();
    QWidget::hideEvent(Event);
}

void TfHistory::Refresh() {
    const THistRing& Ring = Stream->Ring();
    const bool Changed = Ring.EndSeqNo() != SeenEnd;
    SeenEnd = Ring.EndSeqNo();
    if (Changed) {
        Timeline->RowsUpdate();
        Events->Refresh();
        const QString Since = Ring.Count()
                                  ? QDateTime::fromMSecsSinceEpoch(Ring.HeldSince(), Qt::LocalTime)
                                        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                                  : QStringLiteral("–");
        QString Note = QStringLiteral("Held since %1: %2 events").arg(Since).arg(Ring.Count());
        if (Ring.Dropped() > 0)
            Note += QStringLiteral(" (the %1 before went, %2 at most are kept)")
                        .arg(Ring.Dropped())
                        .arg(Ring.Capacity());
        Note += RecordNote(Stream->Record());
        lblHeld->setText(Note);
    }
    // Following, time moves on even when nothing happens.
    if (Changed || Timeline->Following())
        Timeline->update();
}

QImage TfHistory::TimelinePicture() const {
    return Timeline->grab().toImage();
}

void TfHistory::btnSaveCsvClick() {
    const QString Name = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save CSV"),
        QStringLiteral("dorsena-history-%1.csv")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))),
        QStringLiteral("CSV (*.csv)"));
    if (Name.isEmpty())
        return;
    QString Err;
    if (!HistCsvSave(Stream->Ring(), Name, Err))
        QMessageBox::warning(this, QString(),
                             QStringLiteral("Unable to write to ") + Name + QStringLiteral(" (") +
                                 Err + u')');
}

void TfHistory::btnSavePictureClick() {
    const QString Name = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save picture"),
        QStringLiteral("dorsena-history-%1.png")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))),
        QStringLiteral("PNG (*.png)"));
    if (Name.isEmpty())
        return;
    if (!TimelinePicture().save(Name, "PNG"))
        QMessageBox::warning(this, QString(), QStringLiteral("Unable to write to ") + Name);
}
