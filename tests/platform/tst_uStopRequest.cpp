// The system's request to end reaches the program once, on its user-interface
// thread, however often it is made.
#include "StopRequestSend.h"
#include "platform/uStopRequest.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

class TstStopRequest : public QObject {
    Q_OBJECT

private slots:
    void onceOnTheUiThread();
};

void TstStopRequest::onceOnTheUiThread() {
    int Calls = 0;
    bool OnUiThread = false;
    StopRequestWatch([&] {
        ++Calls;
        OnUiThread = QThread::currentThread() == qApp->thread();
    });
    if (!StopRequestSend())
        QSKIP("no window to send the request to: Wine without a display makes none "
              "(e2e_bridge stops the program with taskkill under Wine on a display)");
    QVERIFY(QTest::qWaitFor([&] { return Calls > 0; }, 5000));
    QVERIFY(OnUiThread);
    // A second request, while the first one's stop is under way, changes nothing.
    StopRequestSend();
    QTest::qWait(200);
    QCOMPARE(Calls, 1);
}

QTEST_MAIN(TstStopRequest)
#include "tst_uStopRequest.moc"
