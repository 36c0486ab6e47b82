// --headless: the window is never shown, monitoring starts at once with the
// address given or the settings file's, and the file is never written.
#include "TestApp.h"
#include "main/uApp.h"
#include "main/uMainDs.h"
#include "web/udmHttpCliThr.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>

class TstMainDsIniHeadless : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestApp> App;

private slots:
    void init() { App = std::make_unique<TTestApp>(); }
    void cleanup() { App.reset(); }
    void start_data();
    void start();
    void failedReadStartsAgain_data();
    void failedReadStartsAgain();
};

void TstMainDsIniHeadless::start_data() {
    QTest::addColumn<QByteArray>("ini"); // null: no file
    QTest::addColumn<bool>("named");     // --settings names it
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("watched"); // empty: it refuses
    QTest::newRow("the file's address, though Track=0")
        << QByteArray("[Glob]\nIpAdr=10.0.0.7:8080\nTrack=0\nDebug=1\n") << false << ""
        << "10.0.0.7:8080";
    QTest::newRow("the named file") << QByteArray("[Glob]\nIpAdr=10.0.0.8\n") << true << ""
                                    << "10.0.0.8";
    QTest::newRow("--address before the file")
        << QByteArray("[Glob]\nIpAdr=10.0.0.7\n") << true << "10.0.0.9"
        << "10.0.0.9";
    QTest::newRow("a file without the key: the default")
        << QByteArray("[Glob]\nTop=5\n") << false << ""
        << "192.168.1.254";
    QTest::newRow("no file but --address") << QByteArray() << true << "10.0.0.9"
                                           << "10.0.0.9";
    QTest::newRow("no file, no address") << QByteArray() << true << ""
                                         << "";
    QTest::newRow("no usual file, no address") << QByteArray() << false << ""
                                               << "";
}

void TstMainDsIniHeadless::start() {
    QFETCH(QByteArray, ini);
    QFETCH(bool, named);
    QFETCH(QString, address);
    QFETCH(QString, watched);
    const QString File =
        named ? App->IniDir() + QStringLiteral("/Hall.ini") : fMainDs->IniFileName();
    if (!ini.isNull()) {
        QFile F(File);
        QVERIFY(F.open(QIODevice::WriteOnly));
        F.write(ini);
    }
    if (named)
        fMainDs->IniFileOverride = File;
    const QDateTime Written = QFileInfo(File).lastModified();

    QString Err;
    const bool Started = fMainDs->HeadlessStart(address, Err);
    QCOMPARE(Started, !watched.isEmpty());
    QCOMPARE(Err.isEmpty(), Started);
    if (Started) {
        QCOMPARE(fMainDs->edtIpAdr->text(), watched);
        QVERIFY(MonitorState.Tracking);
        // The next tick starts the settings request, not one a second later.
        App->TickAfter(10);
        QVERIFY(MonitorState.TmSetXmlTout != NeverTime);
    } else {
        QVERIFY2(Err.contains(QFileInfo(File).fileName()), qPrintable(Err));
        QVERIFY(!MonitorState.Tracking);
    }
    QVERIFY(!fMainDs->isVisible());
    // Nothing opened the debug log, and nothing is written back.
    QVERIFY(!MonitorState.DebugOn);
    // The program's end, before the test's folder goes with the application.
    DestroyTopLevelObjects();
    QCOMPARE(QFileInfo::exists(File), !ini.isNull());
    if (!ini.isNull()) {
        QFile F(File);
        QVERIFY(F.open(QIODevice::ReadOnly));
        QCOMPARE(F.readAll(), ini);
        QCOMPARE(QFileInfo(File).lastModified(), Written);
    }
}

void TstMainDsIniHeadless::failedReadStartsAgain_data() {
    QTest::addColumn<bool>("headless");
    QTest::addColumn<bool>("settings"); // the settings read failed, else the first live-state read
    QTest::newRow("headless, settings") << true << true;
    QTest::newRow("headless, first live state") << true << false;
    QTest::newRow("the window waits for Start") << false << true;
}

// A module off when a service starts must be watched once it is on: nobody is
// there to press Stop and Start.
void TstMainDsIniHeadless::failedReadStartsAgain() {
    QFETCH(bool, headless);
    QFETCH(bool, settings);
    auto& M = MonitorState;
    QString Err;
    if (headless) {
        QVERIFY(fMainDs->HeadlessStart(QStringLiteral("127.0.0.1:8080"), Err));
    } else {
        fMainDs->edtIpAdr->setText(QStringLiteral("127.0.0.1:8080"));
        fMainDs->TrackOnProc(Now());
    }
    // The worker answered 404, without a request really made.
    M.TmSetXmlStart = NeverTime;
    dmHttpCli->StatusCode = 404;
    dmHttpCli->Response.clear();
    (settings ? M.TmSetXmlDone : M.TmFreshDone).store(Now());
    App->TickAfter(10);
    QVERIFY(M.Tracking);
    QVERIFY(fMainDs->lblSttInfo->text().contains(QStringLiteral("404")));
    App->RunFor(RunRetryMs);
    QCOMPARE(M.TmSetXmlStart, NeverTime);
    App->TickAfter(10);
    QVERIFY(M.Tracking);
    if (!headless) {
        QCOMPARE(M.TmSetXmlStart, NeverTime);
        return;
    }
    // Stopped and started: the settings read again, at the next tick.
    QVERIFY(M.TmSetXmlStart != NeverTime);
    QStringList Links;
    const THistRing& R = fMainDs->Hist.Ring();
    for (qint64 S = R.BeginSeqNo(); S < R.EndSeqNo(); ++S)
        if (R.At(S).Kind == THistKind::Link)
            Links.append(R.At(S).Text);
    QCOMPARE(Links.mid(Links.size() - 2), (QStringList{"Stop", "Start"}));
}

QTEST_MAIN(TstMainDsIniHeadless)
#include "tst_uMainDsIniHeadless.moc"
