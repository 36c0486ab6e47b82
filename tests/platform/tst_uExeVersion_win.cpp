// The program's version is one number everywhere it is built into the
// executable: the version resource the caption reads, and the manifest.
// This test program carries the same resources as dorsena.exe.
#include "platform/uExeVersion.h"

#include <QRegularExpression>
#include <QTest>

#include <windows.h>

namespace {

// The manifest built in: resource 1 of type 24.
QByteArray Manifest() {
    const HRSRC Found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_MANIFEST);
    const HGLOBAL Loaded = Found ? LoadResource(nullptr, Found) : nullptr;
    const void* Bytes = Loaded ? LockResource(Loaded) : nullptr;
    if (!Bytes)
        return {};
    return QByteArray(static_cast<const char*>(Bytes), qsizetype(SizeofResource(nullptr, Found)));
}

} // namespace

class TstExeVersion : public QObject {
    Q_OBJECT

private slots:
    void manifestCarriesTheVersion() {
        quint16 Major = 0, Minor = 0, Release = 0, Build = 0;
        QVERIFY(ExeVersionRead(Major, Minor, Release, Build));
        const QByteArray Text = Manifest();
        QVERIFY(!Text.isEmpty());
        static const QRegularExpression Identity(QStringLiteral(
            "<assemblyIdentity[^>]*name=\"Dorsena\\.Dorsena\"[^>]*version=\"([^\"]*)\""));
        const QRegularExpressionMatch Match = Identity.match(QString::fromUtf8(Text));
        QVERIFY2(Match.hasMatch(), Text.constData());
        QCOMPARE(Match.captured(1),
                 QStringLiteral("%1.%2.%3.%4").arg(Major).arg(Minor).arg(Release).arg(Build));
    }
};

QTEST_APPLESS_MAIN(TstExeVersion)
#include "tst_uExeVersion_win.moc"
