#include "history/uHistStream.h"

#include "base/uNameKeep.h"

void THistStream::Add(THistEvent E) {
    // A clock set back holds the times at the newest until it has caught up:
    // the ring's searches by time need them in order.
    E.Time = TimeNow();
    LastTime = E.Time;
    if (E.Kind != THistKind::Link) {
        // Every event of a tile shares one copy of its name until it changes,
        // so a held event costs its name's bytes only when the name is new.
        E.Name = E.Name.left(NameKeepMax);
        const QString Known = HistRing.TileName(E.Side, E.No);
        if (Known == E.Name)
            E.Name = Known;
        else
            E.Name.squeeze();
    } else if (const auto It = Texts.constFind(E.Text); It != Texts.cend()) {
        E.Text = *It;
    } else if (Texts.size() < TextsKeptMax) {
        Texts.insert(E.Text);
    }
    HistRing.Append(E);
    Rec.Append(E);
    if (Sink)
        Sink(E);
}

qint64 THistStream::TimeNow() const {
    return qMax(WallNow(), LastTime);
}

void THistStream::RecordOpen(const QString& FileName) {
    Rec.Open(FileName);
}

QString THistStream::RecordClose() {
    const QString Problem = Rec.State().Problem;
    const qint64 Left = Rec.Close();
    if (Left == 0)
        return QString();
    return QStringLiteral("%1 events could not be written to %2").arg(Left).arg(Rec.FileName()) +
           (Problem.isEmpty() ? QString() : QStringLiteral(": ") + Problem);
}

QStringList THistStream::Tick(TDeadline TimeNow) {
    Rec.Tick(TimeNow);
    if (Rec.Notices() == NoticesSeen)
        return {};
    NoticesSeen = Rec.Notices();
    const QStringList Said = Rec.NoticesTake();
    for (const QString& Text : Said) {
        THistEvent E;
        E.Kind = THistKind::Link;
        E.Text = Text;
        Add(E);
    }
    return Said;
}
