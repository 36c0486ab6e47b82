// The history ring: its bound, the queries by time, and the levels it rebuilds
// from checkpoints, against a plain replay of every event.
#include "history/uHistRing.h"

#include <QRandomGenerator>
#include <QTest>

#include <vector>

namespace {

// Builds a state event for tile No on Side, named "T" plus its number, so every event of one tile
// carries the same name.
THistEvent TileEvent(qint64 Time, THistSide Side, qint32 No, qint32 State) {
    THistEvent E;
    E.Time = Time;
    E.Kind = THistKind::State;
    E.Side = Side;
    E.No = No;
    E.State = State;
    E.Name = QStringLiteral("T%1").arg(No);
    return E;
}

// Only Time and Text are set and everything else keeps THistEvent's defaults; the tests pass
// "Start", "Stop" and "Disconnect" and expect the ring to treat them differently.
THistEvent LinkEvent(qint64 Time, const QString& Text) {
    THistEvent E;
    E.Time = Time;
    E.Text = Text;
    return E;
}

// Levels after replaying All[0, Upto).
THistRing::TLevels Replay(const std::vector<THistEvent>& All, qint64 Upto) {
    // Reference levels are built from scratch by applying each of the first Upto events in order,
    // with no checkpoints. Because the ring's sequence numbers keep counting past dropped events,
    // a sequence number is also an index into All.
    THistRing::TLevels L;
    for (qint64 I = 0; I < Upto; ++I)
        THistRing::Apply(L, All[size_t(I)]);
    return L;
}

// Lists compared up to the longer one's length, a missing entry being unknown.
bool SameLevels(const QList<qint32>& A, const QList<qint32>& B) {
    // A side's list may be shorter when high tiles never reported, so a missing entry counts as
    // HistNoState: {1} and {1, HistNoState} are equal.
    for (qsizetype I = 0; I < qMax(A.size(), B.size()); ++I) {
        if (A.value(I, HistNoState) != B.value(I, HistNoState))
            return false;
    }
    return true;
}

} // namespace

// Each private slot is one test, and a slot ending in _data supplies the rows its namesake runs
// once per row.
class TstHistRing : public QObject {
    Q_OBJECT

private slots:
    void boundKeepsTheNewest();
    void holdsAHundredThousand();
    void seqAtOrAfter_data();
    void seqAtOrAfter();
    void levelsMatchAReplay_data();
    void levelsMatchAReplay();
    void startAndStopEndTheLevels();
    void levelsAt_data();
    void levelsAt();
    void tileNamesAreTheLatest();
};

void TstHistRing::boundKeepsTheNewest() {
    // Eight events into a bound of 5 drop the three oldest, at 1000, 1010 and 1020. Sequence
    // numbers go on counting, so the held ones are 3..7, and HeldSince is the oldest kept time,
    // 1030. On an empty ring it is 0.
    THistRing R(5);
    QCOMPARE(R.HeldSince(), 0);
    for (int I = 0; I < 8; ++I)
        R.Append(TileEvent(1000 + I * 10, THistSide::Input, 1, I % 2));
    QCOMPARE(R.Count(), 5);
    QCOMPARE(R.BeginSeqNo(), 3);
    QCOMPARE(R.EndSeqNo(), 8);
    QCOMPARE(R.Dropped(), 3);
    QCOMPARE(R.HeldSince(), 1030);
    for (qint64 S = 3; S < 8; ++S)
        QCOMPARE(R.At(S).Time, 1000 + S * 10);
}

void TstHistRing::holdsAHundredThousand() {
    THistRing R;
    QCOMPARE(R.Capacity(), HistRingCap);
    QVERIFY(HistRingCap >= 100000);
    // The loop runs HistRingCap + 1 times, so exactly one event, at time 0, is dropped and
    // HeldSince becomes 1.
    for (qint64 I = 0; I <= HistRingCap; ++I)
        R.Append(TileEvent(I, THistSide::Input, 1 + int(I % 64), int(I / 64 % 2)));
    QCOMPARE(R.Count(), HistRingCap);
    QCOMPARE(R.HeldSince(), 1);
    QCOMPARE(R.At(R.EndSeqNo() - 1).Time, HistRingCap);
}

void TstHistRing::seqAtOrAfter_data() {
    QTest::addColumn<qint64>("time");
    QTest::addColumn<qint64>("seq");
    // Held after 3 went: times 130, 140, 140, 140, 170 as seq 3..7.
    QTest::newRow("before all held") << qint64(0) << qint64(3);
    QTest::newRow("the oldest held") << qint64(130) << qint64(3);
    QTest::newRow("between two") << qint64(131) << qint64(4);
    QTest::newRow("first of equal times") << qint64(140) << qint64(4);
    QTest::newRow("after equal times") << qint64(141) << qint64(7);
    QTest::newRow("the newest") << qint64(170) << qint64(7);
    QTest::newRow("after all") << qint64(171) << qint64(8);
}

void TstHistRing::seqAtOrAfter() {
    QFETCH(qint64, time);
    QFETCH(qint64, seq);
    THistRing R(5);
    for (qint64 T : {100, 110, 120, 130, 140, 140, 140, 170})
        R.Append(TileEvent(T, THistSide::Input, 1, 0));
    // The answer is the first held sequence at or after time. That is 4 for 140, not the later
    // equal ones, and EndSeqNo when no held event is that late.
    QCOMPARE(R.SeqAtOrAfter(time), seq);
}

void TstHistRing::levelsMatchAReplay_data() {
    QTest::addColumn<int>("cap");
    QTest::addColumn<int>("events");
    QTest::newRow("within one checkpoint") << 5000 << 700;
    QTest::newRow("many checkpoints, nothing dropped") << 20000 << 9000;
    // With a bound of 3000, sequences 0..5999 are gone, yet LevelsBefore must still agree with a
    // replay that saw them.
    QTest::newRow("dropped past several checkpoints") << 3000 << 9000;
    QTest::newRow("a bound that is no multiple of the interval") << 1500 << 7777;
}

void TstHistRing::levelsMatchAReplay() {
    QFETCH(int, cap);
    QFETCH(int, events);
    // A fixed seed draws the same events on every run, so a failure repeats.
    QRandomGenerator Rng(17);
    THistRing R(cap);
    std::vector<THistEvent> All;
    for (int I = 0; I < events; ++I) {
        // Pick 0 gives "Start" and 1 gives "Disconnect"; all others give a tile event. An output
        // only when Pick % 3 is 0, e.g. Pick 33 gives an output and Pick 34 an input.
        const quint32 Pick = Rng.bounded(100u);
        THistEvent E = Pick < 2 ? LinkEvent(I, Pick == 0 ? QStringLiteral("Start")
                                                         : QStringLiteral("Disconnect"))
                                : TileEvent(I, Pick % 3 ? THistSide::Input : THistSide::Output,
                                            1 + int(Rng.bounded(12u)), int(Rng.bounded(3u)));
        All.push_back(E);
        R.Append(E);
    }
    for (int Probe = 0; Probe < 200; ++Probe) {
        // The range includes EndSeqNo, which asks for the levels after every event.
        const qint64 Seq =
            R.BeginSeqNo() + qint64(Rng.bounded(quint32(R.EndSeqNo() - R.BeginSeqNo() + 1)));
        const THistRing::TLevels Got = R.LevelsBefore(Seq);
        const THistRing::TLevels Want = Replay(All, Seq);
        QVERIFY2(SameLevels(Got.In, Want.In) && SameLevels(Got.Out, Want.Out),
                 qPrintable(QStringLiteral("before %1").arg(Seq)));
    }
}

void TstHistRing::startAndStopEndTheLevels() {
    THistRing R;
    R.Append(TileEvent(1, THistSide::Input, 2, 1));
    R.Append(LinkEvent(2, QStringLiteral("Disconnect")));
    R.Append(LinkEvent(3, QStringLiteral("Stop")));
    R.Append(TileEvent(4, THistSide::Output, 1, 0));
    // Tiles are numbered from 1 but lists from 0, so input 2 is In[1]. LevelsBefore(1) covers only
    // sequence 0.
    QCOMPARE(R.LevelsBefore(1).In.value(1), 1);
    QCOMPARE(R.LevelsBefore(2).In.value(1), 1); // a lost link does not end what was seen
    // After "Stop" at sequence 2, every level is unknown again.
    QCOMPARE(R.LevelsBefore(3).In.value(1), HistNoState);
    QCOMPARE(R.LevelsBefore(3).Out.value(0, HistNoState), HistNoState);
    QCOMPARE(R.LevelsBefore(4).Out.value(0), 0);
}

void TstHistRing::levelsAt_data() {
    QTest::addColumn<int>("cap");
    QTest::addColumn<qint64>("time");
    QTest::addColumn<qint32>("level");
    // Input 1: 1 at 10, 0 at 20, 1 at 30, 0 at 40.
    QTest::newRow("all held, before the first") << 10 << qint64(5) << HistNoState;
    QTest::newRow("all held, at an event") << 10 << qint64(20) << 0;
    QTest::newRow("all held, between") << 10 << qint64(25) << 0;
    // A bound of 2 keeps only the events at 30 and 40, so 25 reads nothing rather than the dropped
    // 0.
    QTest::newRow("two went, before the oldest held") << 2 << qint64(25) << HistNoState;
    QTest::newRow("two went, at the oldest held") << 2 << qint64(30) << 1;
    QTest::newRow("two went, after all") << 2 << qint64(99) << 0;
}

// What the cursor reads: nothing where the events went.
void TstHistRing::levelsAt() {
    QFETCH(int, cap);
    QFETCH(qint64, time);
    QFETCH(qint32, level);
    THistRing R(cap);
    for (int I = 1; I <= 4; ++I)
        R.Append(TileEvent(I * 10, THistSide::Input, 1, I % 2));
    // An event exactly at time counts, so 20 reads 0, not the 1 set at 10.
    QCOMPARE(R.LevelsAt(time).In.value(0, HistNoState), level);
}

void TstHistRing::tileNamesAreTheLatest() {
    THistRing R;
    THistEvent E = TileEvent(1, THistSide::Output, 3, 1);
    E.Name = QStringLiteral("Fan");
    R.Append(E);
    E.Name = QStringLiteral("Větrák");
    E.Time = 2;
    R.Append(E);
    // The count follows the highest tile number seen on a side: only tile 3 came, yet it is 3, and
    // tile 1 has no name.
    QCOMPARE(R.TileCount(THistSide::Output), 3);
    QCOMPARE(R.TileCount(THistSide::Input), 0);
    QCOMPARE(R.TileName(THistSide::Output, 3), QStringLiteral("Větrák"));
    QCOMPARE(R.TileName(THistSide::Output, 1), QString());
}

// QTEST_MAIN supplies main(), which runs every test slot of TstHistRing.
QTEST_MAIN(TstHistRing)
#include "tst_uHistRing.moc"
