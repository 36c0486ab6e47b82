#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <deque>
#include <limits>
#include <vector>

// What a tile did, or what happened to the link, at a wall-clock time.
enum class THistKind : quint8 { State, Baseline, Link };
enum class THistSide : quint8 { None, Input, Output };

struct THistEvent {
    qint64 Time = 0; // wall clock, ms since 1970 UTC
    THistKind Kind = THistKind::Link;
    THistSide Side = THistSide::None;
    qint32 No = 0; // 1-based tile number; 0 for a link event
    qint32 State = 0;
    QString Name; // the tile's name at that moment
    QString Text; // the link event's text
};

// A tile whose level is not known: before its first reading, and from Start
// or Stop until the next reading.
inline constexpr qint32 HistNoState = std::numeric_limits<qint32>::min();

inline constexpr qsizetype HistRingCap = 100000;

// Every event in order of time, the oldest going first once Cap are held.
// Events are numbered by a sequence that never restarts, so a reader can tell
// what it has already seen. Times must not go backwards: queries by time are
// binary searches.
class THistRing {
public:
    explicit THistRing(qsizetype Cap = HistRingCap);

    void Append(const THistEvent& E);

    qsizetype Count() const { return qsizetype(EndSeq - BeginSeq); }
    qsizetype Capacity() const { return Cap; }
    // Sequence numbers held: [BeginSeqNo(), EndSeqNo()).
    qint64 BeginSeqNo() const { return BeginSeq; }
    qint64 EndSeqNo() const { return EndSeq; }
    const THistEvent& At(qint64 Seq) const;
    // Held from: the first event ever, or the oldest still held once some
    // went; 0 while empty.
    qint64 HeldSince() const;
    qint64 Dropped() const { return BeginSeq; }

    // First sequence number whose event is at or after Time (EndSeqNo() when none).
    qint64 SeqAtOrAfter(qint64 Time) const;

    // Highest tile number seen per side, and the latest name of each.
    qint32 TileCount(THistSide Side) const;
    QString TileName(THistSide Side, qint32 No) const;

    // Every tile's state just before event Seq (BeginSeqNo() <= Seq <= EndSeqNo()),
    // HistNoState where none is known. Costs at most one checkpoint interval of
    // events, however many are held.
    struct TLevels {
        QList<qint32> In;
        QList<qint32> Out;
    };
    TLevels LevelsBefore(qint64 Seq) const;
    // Every tile's state at Time, its events included; none known before the
    // oldest event held once some went, since what came before is not held.
    TLevels LevelsAt(qint64 Time) const;

    // Events that leave every level unknown.
    static bool EndsLevels(const THistEvent& E);
    static void Apply(TLevels& L, const THistEvent& E);

    static constexpr qint64 CheckEvery = 1024;

private:
    struct TCheck {
        qint64 Seq;
        TLevels Levels;
    };
    qsizetype Cap;
    std::vector<THistEvent> Ring;
    qint64 BeginSeq = 0;
    qint64 EndSeq = 0;
    qint64 FirstTime = 0;
    // Levels before BeginSeq, kept up to date as events go.
    TLevels Floor;
    // Levels before every CheckEvery-th event held.
    std::deque<TCheck> Checks;
    // Levels after the newest event.
    TLevels Current;
    QStringList InNames;
    QStringList OutNames;
};
