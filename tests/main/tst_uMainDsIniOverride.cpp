// --settings FILE: the named file is read at show and written at close, as it
// is; the usual files are left alone.
#include "TestApp.h"
#include "main/uMainDs.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTest>

#include <memory>

class TstMainDsIniOverride : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestApp> App;

private slots:
    void init() { App = std::make_unique<TTestApp>(); }
    void cleanup() { App.reset(); }
    void namedFileReadAndWritten();
    void missingFileAndFolderMadeAtClose();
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

QTEST_MAIN(TstMainDsIniOverride)
#include "tst_uMainDsIniOverride.moc"
