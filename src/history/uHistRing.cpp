#include "history/uHistRing.h"

#include <algorithm>

namespace {

QList<qint32>& SideLevels(THistRing::TLevels& L, THistSide Side) {
    return Side == THistSide::Input ? L.In : L.Out;
}

} // namespace

// Nothing is taken before the first event: a window that never records costs nothing.
THistRing::THistRing(qsizetype Cap) : Cap(qMax<qsizetype>(1, Cap)) {}

bool THistRing::EndsLevels(const THistEvent& E) {
    return E.Kind == THistKind::Link &&
           (E.Text == QLatin1String("Start") || E.Text == QLatin1String("Stop"));
}

void THistRing::Apply(TLevels& L, const THistEvent& E) {
    if (E.Kind == THistKind::Link) {
        if (EndsLevels(E)) {
            L.In.fill(HistNoState);
            L.Out.fill(HistNoState);
        }
        return;
    }
    if (E.No < 1)
        return;
    QList<qint32>& S = SideLevels(L, E.Side);
    if (S.size() < E.No)
        S.resize(E.No, HistNoState);
    S[E.No - 1] = E.State;
}

void THistRing::Append(const THistEvent& E) {
    if (EndSeq == 0)
        FirstTime = E.Time;
    if (EndSeq % CheckEvery == 0)
        Checks.push_back({EndSeq, Current});
    if (Count() == Cap) {
        Apply(Floor, At(BeginSeq));
        ++BeginSeq;
        while (!Checks.empty() && Checks.front().Seq <= BeginSeq)
            Checks.pop_front();
    }
    if (qsizetype(Ring.size()) < Cap) {
        // Grown by doubling but never past the bound.
        if (Ring.size() == Ring.capacity())
            Ring.reserve(size_t(qMin<qsizetype>(Cap, qMax<qsizetype>(64, 2 * Ring.size()))));
        Ring.push_back(E);
    } else
        Ring[size_t(EndSeq % Cap)] = E;
    ++EndSeq;
    Apply(Current, E);
    if (E.Kind != THistKind::Link && E.No >= 1) {
        QStringList& Names = E.Side == THistSide::Input ? InNames : OutNames;
        while (Names.size() < E.No)
            Names.append(QString());
        Names[E.No - 1] = E.Name;
    }
}

const THistEvent& THistRing::At(qint64 Seq) const {
    return Ring[size_t(Seq % Cap)];
}

qint64 THistRing::HeldSince() const {
    if (EndSeq == 0)
        return 0;
    return BeginSeq == 0 ? FirstTime : At(BeginSeq).Time;
}

qint64 THistRing::SeqAtOrAfter(qint64 Time) const {
    qint64 Lo = BeginSeq;
    qint64 Hi = EndSeq;
    while (Lo < Hi) {
        const qint64 Mid = Lo + (Hi - Lo) / 2;
        if (At(Mid).Time < Time)
            Lo = Mid + 1;
        else
            Hi = Mid;
    }
    return Lo;
}

qint32 THistRing::TileCount(THistSide Side) const {
    return qint32((Side == THistSide::Input ? InNames : OutNames).size());
}

QString THistRing::TileName(THistSide Side, qint32 No) const {
    return (Side == THistSide::Input ? InNames : OutNames).value(No - 1);
}

THistRing::TLevels THistRing::LevelsBefore(qint64 Seq) const {
    Seq = std::clamp(Seq, BeginSeq, EndSeq);
    TLevels L = Floor;
    qint64 From = BeginSeq;
    // The newest checkpoint at or before Seq; checkpoints are evenly spaced.
    auto It = std::upper_bound(Checks.begin(), Checks.end(), Seq,
                               [](qint64 S, const TCheck& C) { return S < C.Seq; });
    if (It != Checks.begin()) {
        --It;
        if (It->Seq >= BeginSeq) {
            L = It->Levels;
            From = It->Seq;
        }
    }
    for (qint64 S = From; S < Seq; ++S)
        Apply(L, At(S));
    return L;
}

THistRing::TLevels THistRing::LevelsAt(qint64 Time) const {
    if (BeginSeq > 0 && Time < HeldSince())
        return {};
    return LevelsBefore(SeqAtOrAfter(Time + 1));
}
