// --headless: the window is never shown, monitoring starts at once with the
// address given or the settings file's, and the file is never written.
#include "TestApp.h"
#include "main/uApp.h"
#include "main/uMainDs.h"

#include <QFile>
#include <QFileInfo>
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

QTEST_MAIN(TstMainDsIniHeadless)
#include "tst_uMainDsIniHeadless.moc"
