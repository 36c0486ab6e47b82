// History of every change seen: tile states and link events go to the ring,
// and to the record file when one was named. The History window reads the ring.
#include "main/uMainDs.h"

#include "ui/uHistory.h"

#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QShortcut>

void TfMainDs::HistBind() {
    HistWallOffset = QDateTime::currentMSecsSinceEpoch() - Now();
    // Neither adds a control to the window.
    auto* Key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    connect(Key, &QShortcut::activated, this, [this] { HistShow(); });
    scrlbx1Client->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(scrlbx1Client, &QWidget::customContextMenuRequested, this, [this](const QPoint& P) {
        QMenu Menu;
        Menu.addAction(QStringLiteral("History…"), this, [this] { HistShow(); });
        Menu.exec(scrlbx1Client->mapToGlobal(P));
    });
}

namespace {

void HistAdd(TfMainDs* W, const THistEvent& E) {
    W->Hist.Append(E);
    W->HistRec.Append(E);
    if (W->HistSink)
        W->HistSink(E);
}

} // namespace

// Every answer sets every tile again: only a change is an event, and the first
// reading of a tile after Start is its baseline. A tile without controls is
// one the module does not have.
void TfMainDs::HistTile(THistSide Side, int N, int C) {
    const bool In = Side == THistSide::Input;
    const QLabel* Name = In ? PnlIn.value(N).lblName : PnlOut.value(N).lblName;
    if (!Name)
        return;
    QList<qint32>& Last = In ? HistInLast : HistOutLast;
    if (Last.size() <= N)
        Last.resize(N + 1, HistNoState);
    if (Last[N] == C)
        return;
    THistEvent E;
    E.Time = HistWallTime(Now());
    E.Kind = Last[N] == HistNoState ? THistKind::Baseline : THistKind::State;
    E.Side = Side;
    E.No = N + 1;
    E.State = C;
    // A tile the module has not named yet is called as its caption will be.
    E.Name = Name->text().isEmpty() ? (In ? QStringLiteral("Input ") : QStringLiteral("Output ")) +
                                          QString::number(N + 1)
                                    : Name->text();
    Last[N] = C;
    HistAdd(this, E);
}

void TfMainDs::HistLink(const QString& Text) {
    THistEvent E;
    E.Time = HistWallTime(Now());
    E.Kind = THistKind::Link;
    E.Text = Text;
    HistAdd(this, E);
}

void TfMainDs::HistStatus(char T, const QString& S) {
    if (T == SttError || S == QLatin1String("Connect"))
        HistLink(S);
    if (SttSink)
        SttSink(T, S);
}

void TfMainDs::HistStart() {
    HistLink(QStringLiteral("Start"));
    HistInLast.clear();
    HistOutLast.clear();
}

void TfMainDs::HistTick() {
    HistRec.FlushDue(Now());
}

bool TfMainDs::HistRecordOpen(const QString& FileName, QString& Err) {
    const bool Ok = HistRec.Open(FileName, Now(), Err);
    HistRecProblem = Ok ? QString() : FileName + QStringLiteral(" (") + Err + u')';
    return Ok;
}

void TfMainDs::HistShow() {
    if (!fHistory)
        fHistory = new TfHistory(this);
    fHistory->show();
    fHistory->raise();
    fHistory->activateWindow();
}
