// The history's one way in: each event stamped from the wall clock, never
// before the one before it, and what it keeps of names and texts.
#include "base/uNameKeep.h"
#include "history/uHistStream.h"

#include <QTest>

namespace {

constexpr qint64 Wall = 1'797'109'503'000;

THistEvent Tile(THistSide Side, qint32 No, const QString& Name) {
    THistEvent E;
    E.Kind = THistKind::State;
    E.Side = Side;
    E.No = No;
    E.Name = Name;
    return E;
}

THistEvent Link(const QString& Text) {
    THistEvent E;
    E.Text = Text;
    return E;
}

} // namespace

class TstHistStream : public QObject {
    Q_OBJECT

private slots:
    void init() {
        ClockSetNow(1'000'000'000);
        ClockSetWall(Wall);
    }
    void cleanup() { ClockUseReal(); }
    void stamps_data();
    void stamps();
    void nameKeptOncePerTileAndChange();
    void longNameCut_data();
    void longNameCut();
    void linkTextsShared();
};

void TstHistStream::stamps_data() {
    QTest::addColumn<qint64>("monotonic");
    QTest::addColumn<qint64>("wallJump");
    QTest::addColumn<qint64>("later");
    QTest::newRow("time passing") << qint64(250) << qint64(0) << qint64(250);
    QTest::newRow("an 8-hour suspend: the monotonic clock stood still")
        << qint64(0) << qint64(8 * 3600 * 1000) << qint64(8 * 3600 * 1000);
    QTest::newRow("set forward by a minute") << qint64(100) << qint64(60000) << qint64(60100);
    QTest::newRow("set back an hour: held at the newest")
        << qint64(100) << qint64(-3600 * 1000) << qint64(0);
}

// Two events with the clocks moved between them: the second is stamped
// `later` after the first.
void TstHistStream::stamps() {
    QFETCH(qint64, monotonic);
    QFETCH(qint64, wallJump);
    QFETCH(qint64, later);
    THistStream S;
    S.Add(Link(QStringLiteral("Start")));
    ClockAdvance(monotonic);
    ClockSetWall(WallNow() + wallJump);
    S.Add(Link(QStringLiteral("Disconnect")));
    const THistRing& R = S.Ring();
    QCOMPARE(R.At(0).Time, Wall);
    QCOMPARE(R.At(1).Time, Wall + later);
    QCOMPARE(S.TimeNow(), qMax(Wall + later, WallNow()));
}

// A module that renames its tiles on every read, or sends the same name anew
// each time: equal names of a tile share one copy.
void TstHistStream::nameKeptOncePerTileAndChange() {
    THistStream S;
    // Each name a copy of its own, as read from a document.
    const auto Name = [](const char* Text) { return QString::fromLatin1(Text); };
    for (int I = 0; I < 50; ++I) {
        S.Add(Tile(THistSide::Input, 1, Name("Door")));
        S.Add(Tile(THistSide::Input, 2, Name("Door")));
    }
    S.Add(Tile(THistSide::Input, 1, Name("Gate")));
    S.Add(Tile(THistSide::Input, 1, Name("Gate")));
    const THistRing& R = S.Ring();
    const QChar* First = R.At(0).Name.constData();
    for (qint64 Seq = 0; Seq < 100; Seq += 2)
        QCOMPARE(R.At(Seq).Name.constData(), First);
    QVERIFY(R.At(1).Name.constData() != First); // another tile
    QCOMPARE(R.At(100).Name, QStringLiteral("Gate"));
    QCOMPARE(R.At(101).Name.constData(), R.At(100).Name.constData());
}

void TstHistStream::longNameCut_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kept");
    QTest::newRow("400 000 characters") << QString(400000, u'x') << int(NameKeepMax);
    QTest::newRow("just the most kept") << QString(NameKeepMax, u'y') << int(NameKeepMax);
    QString Roomy(10, u'z');
    Roomy.reserve(400000);
    QTest::newRow("short, in a large buffer") << Roomy << 10;
}

// What an event holds of a name is at most NameKeepMax characters, in a
// buffer of that size.
void TstHistStream::longNameCut() {
    QFETCH(QString, name);
    QFETCH(int, kept);
    THistStream S;
    S.Add(Tile(THistSide::Output, 3, name));
    const QString& Held = S.Ring().At(0).Name;
    QCOMPARE(Held.size(), kept);
    QVERIFY(Held.capacity() <= NameKeepMax);
    QCOMPARE(Held, name.left(kept));
    QCOMPARE(S.Ring().TileName(THistSide::Output, 3), Held);
}

void TstHistStream::linkTextsShared() {
    THistStream S;
    S.Add(Link(QStringLiteral("Sock err : ") + QString::number(111)));
    S.Add(Link(QStringLiteral("Sock err : ") + QString::number(111)));
    QCOMPARE(S.Ring().At(1).Text.constData(), S.Ring().At(0).Text.constData());
}

QTEST_MAIN(TstHistStream)
#include "tst_uHistStream.moc"
