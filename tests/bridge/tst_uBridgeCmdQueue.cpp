// Commands coalesce to the last one per output and keep the order in which
// each output was first asked for.
#include "bridge/uBridgeCmdQueue.h"

#include <QTest>

class TstBridgeCmdQueue : public QObject {
    Q_OBJECT

private slots:
    void coalesce();
};

void TstBridgeCmdQueue::coalesce() {
    TBridgeCmdQueue Q;
    QVERIFY(Q.IsEmpty());
    for (int I = 0; I < 1000; ++I) {
        Q.Put({2, I % 2 == 0});
        Q.Put({1, I % 2 == 1});
    }
    Q.Put({3, true});
    Q.Put({2, true});
    QCOMPARE(Q.Size(), qsizetype(3));
    QCOMPARE(Q.Front(), (TBridgeCmd{2, true}));
    Q.PopFront();
    QCOMPARE(Q.Front(), (TBridgeCmd{1, true}));
    Q.PopFront();
    // Taken, an output queues anew behind the others.
    Q.Put({2, false});
    QCOMPARE(Q.Front(), (TBridgeCmd{3, true}));
    Q.PopFront();
    QCOMPARE(Q.Front(), (TBridgeCmd{2, false}));
    Q.Clear();
    QVERIFY(Q.IsEmpty());
}

QTEST_MAIN(TstBridgeCmdQueue)
#include "tst_uBridgeCmdQueue.moc"
