#pragma once

#include "base/uClock.h"
#include "history/uHistRecord.h"
#include "history/uHistRing.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

#include <limits>

// The history's one way in. Every event (a tile's state, a link event of the
// status line, Start, Stop, what the record file has to say) passes through
// Add(), which stamps it with the wall clock, never before the event before
// it, keeps its name once per tile and name change, cut to NameKeepMax, and
// hands it to each sink in turn: the ring that the History window reads, the
// --record file, and the MQTT bridge when one is wired.
class THistStream {
public:
    void Add(THistEvent E);

    const THistRing& Ring() const { return HistRing; }
    // The sink after the ring and the record (the bridge); none when empty.
    std::function<void(const THistEvent& E)> Sink;
    // The time an event added now would get.
    qint64 TimeNow() const;

    // The --record file: rows from now on, written by a thread of its own.
    void RecordOpen(const QString& FileName);
    // Ends the record; what could not be written, for the user, or nothing.
    QString RecordClose();
    const THistRecord& Record() const { return Rec; }

    // UI thread, after every tick: the record's beat, and what its writer has
    // to say, each added as a link event. The texts, for the standard error.
    QStringList Tick(TDeadline TimeNow);

    // Link texts are few; past this many distinct ones they are no longer shared.
    static constexpr qsizetype TextsKeptMax = 256;

private:
    THistRing HistRing;
    THistRecord Rec;
    qint64 LastTime = std::numeric_limits<qint64>::min();
    quint64 NoticesSeen = 0;
    QSet<QString> Texts;
};
