// History of every change seen: tile states and link events go through the
// history's stream (history/uHistStream.h) to the ring, and to the record
// file when one was named. The History window reads the ring.
#include "main/uMainDs.h"

#include "ui/uHistory.h"

#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QShortcut>

#include <cstdio>

void TfMainDs::HistBind() {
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

// Every answer sets every tile again: only a change is an event, and the first
// reading of a tile after Start or Stop is its baseline. A tile without
// controls is one the module does not have.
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
    E.Kind = Last[N] == HistNoState ? THistKind::Baseline : THistKind::State;
    E.Side = Side;
    E.No = N + 1;
    E.State = C;
    // A tile the module has not named yet is called as its caption will be.
    E.Name = Name->text().isEmpty() ? (In ? QStringLiteral("Input ") : QStringLiteral("Output ")) +
                                          QString::number(N + 1)
                                    : Name->text();
    Last[N] = C;
    Hist.Add(E);
}

void TfMainDs::HistLink(const QString& Text) {
    THistEvent E;
    E.Kind = THistKind::Link;
    E.Text = Text;
    Hist.Add(E);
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

// Stop leaves every level unknown: a reading after it is a baseline again.
void TfMainDs::HistStop() {
    HistLink(QStringLiteral("Stop"));
    HistInLast.clear();
    HistOutLast.clear();
}

// What the record file's writer reports goes to the standard error as well,
// where a program started from a terminal or a script is watched.
void TfMainDs::HistTick() {
    const QStringList Said = Hist.Tick(Now());
    for (const QString& Text : Said)
        std::fputs((QStringLiteral("dorsena: ") + Text + u'\n').toLocal8Bit().constData(), stderr);
    if (!Said.isEmpty())
        std::fflush(stderr);
}

void TfMainDs::HistShow() {
    if (!fHistory)
        fHistory = new TfHistory(&Hist);
    fHistory->show();
    fHistory->raise();
    fHistory->activateWindow();
}
