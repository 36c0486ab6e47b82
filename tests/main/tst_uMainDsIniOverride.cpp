// --settings FILE: the named file is read at show and written at close, as it
// is; the usual files are left alone. A FIFO where a settings file should be is
// neither read nor replaced.
#include "Fifo.h"
#include "TestApp.h"
#include "main/uMainDs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class TstMainDsIniOverride : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestApp> App;

private slots:
    void init() { App = std::make_unique<TTestApp>(); }
    void cleanup() { App.reset(); }
    void namedFileReadAndWritten();
    void missingFileAndFolderMadeAtClose();
    void neverAFifo_data();
    void neverAFifo();
};

void TstMainDsIniOverride::namedFileReadAndWritten() {
    const QString Named = App->IniDir() + QStringLiteral("/Hall.ini");
    {
        QFile F(Named);
        QVERIFY(F.open(QIODevice::WriteOnly));
        F.write("[Glob]\nIpAdr=10.0.0.7\nTrack=0\nKept=yes\n");
    }
    const QString Usual = fMainDs->IniFileName();
    {
        QFile F(Usual);
        QVERIFY(F.open(QIODevice::WriteOnly));
        F.write("[Glob]\nIpAdr=10.0.0.99\n");
    }
    fMainDs->IniFileOverride = Named;
    fMainDs->show();
    QCOMPARE(fMainDs->edtIpAdr->text(), QStringLiteral("10.0.0.7"));
    fMainDs->edtIpAdr->setText(QStringLiteral("10.0.0.8"));
    fMainDs->FormClose();
    QSettings Ini(Named, QSettings::IniFormat);
    QCOMPARE(Ini.value(QStringLiteral("Glob/IpAdr")).toString(), QStringLiteral("10.0.0.8"));
    QCOMPARE(Ini.value(QStringLiteral("Glob/Kept")).toString(), QStringLiteral("yes"));
    QFile F(Usual);
    QVERIFY(F.open(QIODevice::ReadOnly));
    QCOMPARE(F.readAll(), QByteArray("[Glob]\nIpAdr=10.0.0.99\n"));
    QVERIFY(!QFileInfo::exists(App->UserConfigDir() + QStringLiteral("/Dorsena/Dorsena.ini")));
}

void TstMainDsIniOverride::missingFileAndFolderMadeAtClose() {
    const QString Named = App->IniDir() + QStringLiteral("/a/b/Lab.ini");
    fMainDs->IniFileOverride = Named;
    fMainDs->show();
    QCOMPARE(fMainDs->edtIpAdr->text(), QStringLiteral("192.168.1.254"));
    fMainDs->FormClose();
    QSettings Ini(Named, QSettings::IniFormat);
    QCOMPARE(Ini.value(QStringLiteral("Glob/IpAdr")).toString(), QStringLiteral("192.168.1.254"));
    QCOMPARE(Ini.value(QStringLiteral("Glob/Track")).toInt(), 0);
    QVERIFY(!QFileInfo::exists(fMainDs->IniFileName()));
}

void TstMainDsIniOverride::neverAFifo_data() {
    QTest::addColumn<bool>("named");
    QTest::newRow("named on the command line") << true;
    QTest::newRow("beside the program") << false;
}

// Reading a FIFO would block the window until a writer came, and saving
// would rename a file over it. A watchdog comes as a writer after 10 s, so a
// window that blocked shows as the watchdog having had to.
void TstMainDsIniOverride::neverAFifo() {
    QFETCH(bool, named);
    const QString Path =
        named ? App->IniDir() + QStringLiteral("/Hall.ini") : fMainDs->IniFileName();
    TFifo Fifo(Path);
    if (!Fifo.IsValid())
        QSKIP("this system has no FIFOs");
    std::mutex Gate;
    std::condition_variable Done;
    bool Finished = false;
    std::atomic<bool> Released{false};
    std::thread Watchdog([&] {
        std::unique_lock L(Gate);
        while (!Done.wait_for(L, std::chrono::seconds(10), [&] { return Finished; }))
            Released = Released || Fifo.Release();
    });
    if (named)
        fMainDs->IniFileOverride = Path;
    QStringList Boxes;
    const TMessageBoxProc Saved = MessageBoxProc;
    MessageBoxProc = [&Boxes](QWidget*, const QString& Text) { Boxes << Text; };
    fMainDs->show();
    fMainDs->FormClose();
    MessageBoxProc = Saved;
    {
        std::lock_guard L(Gate);
        Finished = true;
    }
    Done.notify_all();
    Watchdog.join();
    QVERIFY2(!Released, "the window waited on the FIFO");
    QVERIFY(QFileInfo::exists(Path));
    QVERIFY(!QFileInfo(Path).isFile());
    QCOMPARE(fMainDs->edtIpAdr->text(), QStringLiteral("192.168.1.254"));
    if (named) {
        QCOMPARE(Boxes, QStringList{QStringLiteral("Unable to write to ") + Path});
    } else {
        // The settings go to the user's own copy instead.
        QCOMPARE(Boxes, QStringList());
        QSettings User(App->UserConfigDir() + QStringLiteral("/Dorsena/Dorsena.ini"),
                       QSettings::IniFormat);
        QCOMPARE(User.value(QStringLiteral("Glob/IpAdr")).toString(),
                 QStringLiteral("192.168.1.254"));
    }
}

QTEST_MAIN(TstMainDsIniOverride)
#include "tst_uMainDsIniOverride.moc"
