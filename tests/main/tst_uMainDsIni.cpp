#include "EnvText.h"
#include "FileModesEnforced.h"
#include "TestApp.h"
#include "main/uMainDs.h"
#include "platform/uIniUserPlace.h"
#include "ui/uDebug.h"

#include <QApplication>
#include <QDir>
#include <QExposeEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr TDeadline T0 = TTestApp::StartTime;

// The screens this test runs on (see main): a second, smaller screen to the
// right of the first and lower, so that the corner above it shows nothing.
const QRect ScreenA(0, 0, 800, 600);
const QRect ScreenB(800, 100, 640, 480);

bool ScreensAsConfigured() {
    const auto Screens = QGuiApplication::screens();
    return Screens.size() == 2 && Screens[0]->geometry() == ScreenA &&
           Screens[1]->geometry() == ScreenB;
}

void WriteFile(const QString& Path, const QByteArray& Content) {
    QFile F(Path);
    QVERIFY2(F.open(QIODevice::WriteOnly), qPrintable(Path));
    QCOMPARE(F.write(Content), Content.size());
}

QByteArray ReadFile(const QString& Path) {
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

void WriteIni(const QByteArray& Content) {
    WriteFile(fMainDs->IniFileName(), Content);
}

// As text lines: the settings writer ends them with CR LF on Windows.
QByteArray ReadIni() {
    return ReadFile(fMainDs->IniFileName()).replace("\r\n", "\n");
}

QString IniValue(const QString& Path, const QString& Key) {
    return QSettings(Path, QSettings::IniFormat).value(Key).toString();
}

// Answers every message box and remembers what it said.
struct TMessageBoxes {
    QStringList Texts;
    TMessageBoxProc Saved = MessageBoxProc;
    TMessageBoxes() {
        MessageBoxProc = [this](QWidget*, const QString& Text) { Texts << Text; };
    }
    ~TMessageBoxes() { MessageBoxProc = Saved; }
};

// A window manager's frame of the test's choosing around the main window.
struct TFrame {
    TFrameMarginsProc Saved = FrameMarginsProc;
    explicit TFrame(const QMargins& Margins) { Set(Margins); }
    void Set(const QMargins& Margins) {
        FrameMarginsProc = [Margins](const QWidget*) { return Margins; };
    }
    ~TFrame() { FrameMarginsProc = Saved; }
};

// Sets an environment variable (unset for a null value) for the test's lifetime.
struct TEnv {
    QByteArray Name;
    QString Saved;
    TEnv(const char* N, const QString& Value)
        : Name(N), Saved(qEnvironmentVariableIsSet(N) ? qEnvironmentVariable(N) : QString()) {
        EnvTextSet(N, Value);
    }
    ~TEnv() { EnvTextSet(Name.constData(), Saved); }
};

const QFileDevice::Permissions ReadOnlyFile =
    QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
const QFileDevice::Permissions WritableFile = ReadOnlyFile | QFileDevice::WriteOwner;

enum TBeside { BesideNone, BesideWritable, BesideReadOnly, BesideFolder };
enum TUser { UserNone, UserFile, UserBlocked };

} // namespace

class TstMainDsIni : public QObject {
    Q_OBJECT

private slots:
    void firstStartWithoutFile();
    void settingsRead_data();
    void settingsRead();
    void trackResumesASecondAfterShow();
    void closeWritesSettings();
    void debugIsNeverWritten();
    void outerBounds_data();
    void outerBounds();
    void outerBoundsOnceFramed_data();
    void outerBoundsOnceFramed();
    void placement_data();
    void placement();
    void sizeBeyondTheScreensIsCut();
    void settingsLocation_data();
    void settingsLocation();
    void userConfigHome_data();
    void userConfigHome();
};

void TstMainDsIni::firstStartWithoutFile() {
    TTestApp App;
    fMainDs->show();
    QCOMPARE(fMainDs->windowTitle(), QStringLiteral("Dorsena v.24.6.17.1"));
    QCOMPARE(fMainDs->edtIpAdr->text(), QStringLiteral("192.168.1.254"));
    QCOMPARE(fMainDs->pos(), QPoint(100, 100));
    QCOMPARE(fMainDs->size(), QSize(904, 423));
    QVERIFY(!MonitorState.Tracking);
    QVERIFY(!MonitorState.DebugOn);
    QVERIFY(!fDebug->isVisible());
    QVERIFY(!fMainDs->pnlIn->isVisible());
    QVERIFY(!fMainDs->pnlOut->isVisible());
    QVERIFY(fMainDs->lblErr->text().isEmpty());
    QCOMPARE(MonitorState.TmSetXmlStart, NeverTime);
    QCOMPARE(fMainDs->btnTrackSw->text(), QStringLiteral("Start"));
    QVERIFY(!QFile::exists(fMainDs->IniFileName())); // created by the first save only
    QCOMPARE(QDir(App.IniDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    App.TickAfter(10);
    QCOMPARE(fMainDs->pnl4->text(), QStringLiteral("x"));
}

// Sizes are outer bounds, checked against the toolkit's own frame (the
// offscreen platform frames its windows); -1: not in the file, the client
// keeps its layout size in that direction.
void TstMainDsIni::settingsRead_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<bool>("tracking");
    QTest::addColumn<bool>("debug");

    const QPoint Default(100, 100);
    const QSize Layout(-1, -1);
    QTest::newRow("every key")
        << QByteArray("[Glob]\nIpAdr=10.0.0.7:8080\nTop=50\nLeft=60\nWidth=700\nHeight=400\n"
                      "Track=0\nDebug=0\n")
        << "10.0.0.7:8080" << QPoint(60, 50) << QSize(700, 400) << false << false;
    QTest::newRow("width under the minimum") << QByteArray("[Glob]\nWidth=300\n") << "192.168.1.254"
                                             << Default << QSize(500, -1) << false << false;
    QTest::newRow("height alone") << QByteArray("[Glob]\nHeight=300\n") << "192.168.1.254"
                                  << Default << QSize(-1, 300) << false << false;
    QTest::newRow("not integers take the default")
        << QByteArray("[Glob]\nTop=abc\nLeft=1.5\nWidth=12px\nHeight=\nTrack=yes\nDebug=on\n")
        << "192.168.1.254" << Default << Layout << false << false;
    QTest::newRow("any non-zero integer is true")
        << QByteArray("[Glob]\nTrack=2\nDebug=-1\n") << "192.168.1.254" << Default << Layout << true
        << true;
    QTest::newRow("spaces around values")
        << QByteArray("[Glob]\nTop = 7 \nTrack = 1\n") << "192.168.1.254" << QPoint(100, 7)
        << Layout << true << false;
    QTest::newRow("no Glob section") << QByteArray("[Other]\nIpAdr=1.2.3.4\nTrack=1\nTop=5\n")
                                     << "192.168.1.254" << Default << Layout << false << false;
    QTest::newRow("address with a comma stays one text")
        << QByteArray("[Glob]\nIpAdr=10.0.0.1,5\n") << "10.0.0.1,5" << Default << Layout << false
        << false;
}

void TstMainDsIni::settingsRead() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, ip);
    QFETCH(QPoint, place);
    QFETCH(QSize, outer);
    QFETCH(bool, tracking);
    QFETCH(bool, debug);

    TTestApp App;
    WriteIni(ini);
    fMainDs->show();
    QCOMPARE(fMainDs->edtIpAdr->text(), ip);
    QCOMPARE(fMainDs->frameGeometry().topLeft(), place);
    if (outer.width() < 0)
        QCOMPARE(fMainDs->width(), 904);
    else
        QCOMPARE(fMainDs->frameGeometry().width(), outer.width());
    if (outer.height() < 0)
        QCOMPARE(fMainDs->height(), 423);
    else
        QCOMPARE(fMainDs->frameGeometry().height(), outer.height());
    QCOMPARE(MonitorState.Tracking, tracking);
    QCOMPARE(fMainDs->btnTrackSw->text(),
             tracking ? QStringLiteral("Stop") : QStringLiteral("Start"));
    QCOMPARE(MonitorState.TmSetXmlStart, tracking ? T0 + 1000 : NeverTime);
    QCOMPARE(MonitorState.DebugOn, debug);
    QCOMPARE(fDebug->isVisible(), debug);
}

void TstMainDsIni::trackResumesASecondAfterShow() {
    TTestApp App;
    WriteIni("[Glob]\nTrack=1\n");
    ClockAdvance(40);
    fMainDs->show();
    QVERIFY(MonitorState.Tracking);
    QVERIFY(!fMainDs->edtIpAdr->isEnabled());
    QCOMPARE(MonitorState.TmBusyStep, T0 + 40);
    QCOMPARE(MonitorState.TmSetXmlStart, T0 + 40 + 1000);

    App.TickAfter(1); // the indicator turns at once
    QCOMPARE(fMainDs->pnl4->text(), QStringLiteral("|"));
    ClockSetNow(T0 + 40 + 1000);
    App.Tick(); // the settings request waits for the full second
    QCOMPARE(MonitorState.TmSetXmlStart, T0 + 40 + 1000);
}

void TstMainDsIni::closeWritesSettings() {
    QByteArray Raw;
    QRect Saved;
    {
        TTestApp App;
        fMainDs->show();
        fMainDs->edtIpAdr->setText(QStringLiteral("127.0.0.1:8081"));
        fMainDs->setGeometry(QRect(QPoint(130, 140), QSize(800, 450)));
        Saved = fMainDs->frameGeometry();
        QVERIFY(Saved.width() > 800); // the platform's frame is part of what is saved
        fMainDs->btnTrackSwClick();
        fMainDs->close();
        QVERIFY(MonitorState.Tracking); // closing neither stops nor disconnects

        Raw = ReadIni();
        QVERIFY2(Raw.startsWith("[Glob]\n"), Raw.constData());
        QSettings Ini(fMainDs->IniFileName(), QSettings::IniFormat);
        QCOMPARE(Ini.childGroups(), QStringList{"Glob"});
        Ini.beginGroup(QStringLiteral("Glob"));
        QCOMPARE(Ini.childKeys().size(), 6);
        QCOMPARE(Ini.value("IpAdr").toString(), QStringLiteral("127.0.0.1:8081"));
        QCOMPARE(Ini.value("Left").toString(), QString::number(Saved.left()));
        QCOMPARE(Ini.value("Top").toString(), QString::number(Saved.top()));
        QCOMPARE(Ini.value("Width").toString(), QString::number(Saved.width()));
        QCOMPARE(Ini.value("Height").toString(), QString::number(Saved.height()));
        QCOMPARE(Ini.value("Track").toString(), QStringLiteral("1"));
        QVERIFY(!Ini.contains("Debug"));
    }

    // What was saved is what the next start shows.
    TTestApp Next;
    WriteIni(Raw);
    fMainDs->show();
    QCOMPARE(fMainDs->edtIpAdr->text(), QStringLiteral("127.0.0.1:8081"));
    QCOMPARE(fMainDs->frameGeometry(), Saved);
    QCOMPARE(fMainDs->size(), QSize(800, 450));
    QVERIFY(MonitorState.Tracking);
}

void TstMainDsIni::debugIsNeverWritten() {
    TTestApp App;
    WriteIni("[Glob]\nDebug=1\nTrack=0\n");
    fMainDs->show();
    QVERIFY(MonitorState.DebugOn);
    MonitorState.DebugOn = false; // as when the debug log window was closed
    fMainDs->close();
    QSettings Ini(fMainDs->IniFileName(), QSettings::IniFormat);
    QCOMPARE(Ini.value("Glob/Debug").toString(), QStringLiteral("1"));
    QCOMPARE(Ini.value("Glob/Track").toString(), QStringLiteral("0"));
    QVERIFY(ReadIni().contains("\nDebug=1\n"));
}

// A frame of 4 px sides, a 30 px title bar and a 4 px bottom edge.
void TstMainDsIni::outerBounds_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QSize>("client");

    const QMargins Frame(4, 30, 4, 4);
    QTest::newRow("outer bounds") << QByteArray("[Glob]\nWidth=800\nHeight=500\n") << Frame
                                  << QSize(792, 466);
    QTest::newRow("minimum outer width")
        << QByteArray("[Glob]\nWidth=300\nHeight=500\n") << Frame << QSize(492, 466);
    QTest::newRow("no size keeps the layout's client")
        << QByteArray("[Glob]\nTop=50\n") << Frame << QSize(904, 423);
    QTest::newRow("no frame") << QByteArray("[Glob]\nWidth=800\nHeight=500\n") << QMargins()
                              << QSize(800, 500);
    QTest::newRow("no frame, minimum")
        << QByteArray("[Glob]\nWidth=300\n") << QMargins() << QSize(500, 423);
}

void TstMainDsIni::outerBounds() {
    QFETCH(QByteArray, ini);
    QFETCH(QMargins, frame);
    QFETCH(QSize, client);

    TTestApp App;
    TFrame Frame(frame);
    WriteIni(ini);
    fMainDs->show();
    QCOMPARE(fMainDs->size(), client);

    // The minimum is an outer width; the window may be made as low as the user likes.
    fMainDs->resize(100, 30);
    QCOMPARE(fMainDs->width() + frame.left() + frame.right(), TfMainDs::MinOuterWidth);
    QCOMPARE(fMainDs->height(), 30);

    // Saving writes the client grown by the frame.
    fMainDs->resize(850, 400);
    fMainDs->close();
    QCOMPARE(IniValue(fMainDs->IniFileName(), "Glob/Width"),
             QString::number(850 + frame.left() + frame.right()));
    QCOMPARE(IniValue(fMainDs->IniFileName(), "Glob/Height"),
             QString::number(400 + frame.top() + frame.bottom()));
}

// A window manager frames the window only after it is shown; the toolkit
// learns of the frame when the window is moved, resized or exposed. The stored
// placement is met then, once; later sizes are the user's.
void TstMainDsIni::outerBoundsOnceFramed_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<QRect>("framed"); // the client's bounds
    QTest::addColumn<bool>("byExpose");

    const QByteArray Bounds("[Glob]\nTop=50\nLeft=60\nWidth=800\nHeight=500\n");
    QTest::newRow("outer bounds, moved")
        << Bounds << QSize(800, 500) << QRect(64, 80, 792, 466) << false;
    QTest::newRow("outer bounds, exposed")
        << Bounds << QSize(800, 500) << QRect(64, 80, 792, 466) << true;
    QTest::newRow("minimum outer width") << QByteArray("[Glob]\nWidth=300\nHeight=500\n")
                                         << QSize(500, 500) << QRect(104, 130, 492, 466) << false;
    QTest::newRow("no size keeps the layout's client")
        << QByteArray("[Glob]\n") << QSize(904, 423) << QRect(104, 130, 904, 423) << true;
}

void TstMainDsIni::outerBoundsOnceFramed() {
    QFETCH(QByteArray, ini);
    QFETCH(QSize, shown);
    QFETCH(QRect, framed);
    QFETCH(bool, byExpose);

    TTestApp App;
    TFrame Frame{QMargins()};
    WriteIni(ini);
    fMainDs->show();
    QCOMPARE(fMainDs->size(), shown);
    fMainDs->move(fMainDs->pos() + QPoint(1, 1)); // no frame yet: nothing is corrected
    QCOMPARE(fMainDs->size(), shown);

    Frame.Set(QMargins(4, 30, 4, 4));
    if (byExpose) {
        QExposeEvent Expose{QRegion(fMainDs->rect())};
        QCoreApplication::sendEvent(fMainDs->windowHandle(), &Expose);
        QCoreApplication::processEvents();
    } else {
        fMainDs->move(fMainDs->pos() + QPoint(1, 1)); // as the window manager's framing reports
    }
    QCOMPARE(fMainDs->geometry(), framed);
    QCOMPARE(fMainDs->minimumWidth(), TfMainDs::MinOuterWidth - 8);

    fMainDs->resize(1000, 600);
    fMainDs->move(140, 150);
    QCOMPARE(fMainDs->size(), QSize(1000, 600));
}

// The title bar is the frame's top margin, or the window's top 30 px while the
// frame is unknown; the outer width and height are at least the minimum.
void TstMainDsIni::placement_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QSize>("outer"); // -1: that side not looked at

    const QMargins None;
    const QMargins Frame(4, 10, 4, 4);
    const QPoint Default(100, 100);
    const auto Row = [](const char* Name, const QByteArray& Ini, const QMargins& F, const QPoint& P,
                        QSize Outer = QSize(-1, -1)) {
        QTest::newRow(Name) << QByteArray("[Glob]\n" + Ini) << F << P << Outer;
    };
    Row("on the first screen", "Top=50\nLeft=60\n", None, QPoint(60, 50));
    Row("far above", "Top=-100000\n", None, Default);
    Row("far below", "Top=99999\n", None, Default);
    Row("far right", "Left=99999\n", None, Default);
    Row("far left", "Left=-99999\n", None, Default);
    Row("largest integers", "Top=2147483647\nLeft=2147483647\n", None, Default);
    Row("smallest integers", "Top=-2147483648\nLeft=-2147483648\n", None, Default);
    Row("title bar's last row at the top", "Top=-29\n", None, QPoint(100, -29));
    Row("title bar above the top", "Top=-30\n", None, Default);
    Row("title bar on the bottom row", "Top=599\n", None, QPoint(100, 599));
    Row("title bar under the bottom", "Top=600\n", None, Default);
    Row("one column at the left edge", "Left=-903\n", None, QPoint(-903, 100));
    Row("left of the screen", "Left=-904\n", None, Default);
    Row("minimum width counts", "Left=-499\nWidth=300\n", None, QPoint(-499, 100));
    Row("minimum width, left of the screen", "Left=-500\nWidth=300\n", None, Default);
    Row("frame's own title bar, last row", "Top=-9\n", Frame, QPoint(100, -9));
    Row("frame's own title bar above the top", "Top=-10\n", Frame, Default);
    Row("frame counts in the width", "Left=-911\n", Frame, QPoint(-911, 100));
    Row("on the second screen", "Top=200\nLeft=900\n", None, QPoint(900, 200));
    Row("title bar where no screen is, body on the second", "Top=40\nLeft=820\n", None, Default);
    Row("title bar's last row on the second screen", "Top=71\nLeft=820\n", None, QPoint(820, 71));
    Row("right of every screen", "Left=1440\n", None, Default);
    // A width or height of 0 or less is no size: the layout's own, 904 x 423
    // inside the frame, as a place off the screens is the default place.
    const QSize Layout(904, 423);
    const QSize Framed = Layout.grownBy(Frame);
    Row("height 0", "Height=0\n", None, Default, Layout);
    Row("height below 0", "Height=-300\n", None, Default, Layout);
    Row("smallest height", "Height=-2147483648\n", None, Default, Layout);
    Row("height 0 in a frame", "Height=0\n", Frame, Default, Framed);
    Row("height 0 makes the width no size either", "Width=700\nHeight=0\n", None, Default, Layout);
    Row("width 0", "Width=0\n", None, Default, Layout);
    Row("width below 0", "Width=-1\nHeight=300\n", None, Default, Layout);
    Row("width and height 0, on the second screen", "Top=200\nLeft=900\nWidth=0\nHeight=0\n", Frame,
        QPoint(900, 200), Framed);
    // Only the width has a minimum, as the layout always had: a low window is the user's choice.
    Row("low height", "Width=700\nHeight=50\n", None, Default, QSize(700, 50));
    Row("height of one pixel", "Height=1\n", None, Default, QSize(-1, 1));
    Row("width under the minimum", "Width=300\nHeight=300\n", None, Default, QSize(500, 300));
}

void TstMainDsIni::placement() {
    QFETCH(QByteArray, ini);
    QFETCH(QMargins, frame);
    QFETCH(QPoint, place);
    QFETCH(QSize, outer);
    if (!ScreensAsConfigured())
        QSKIP("needs the two screens this test configures for the offscreen platform");

    TTestApp App;
    TFrame Frame(frame);
    WriteIni(ini);
    fMainDs->show();
    QCOMPARE(fMainDs->geometry().topLeft(), place + QPoint(frame.left(), frame.top()));
    const QSize Shown = fMainDs->size().grownBy(frame);
    if (outer.width() >= 0)
        QCOMPARE(Shown.width(), outer.width());
    if (outer.height() >= 0)
        QCOMPARE(Shown.height(), outer.height());
    fMainDs->close();
    QCOMPARE(IniValue(fMainDs->IniFileName(), "Glob/Left"), QString::number(place.x()));
    QCOMPARE(IniValue(fMainDs->IniFileName(), "Glob/Top"), QString::number(place.y()));
    // What was raised is what the next start reads.
    if (outer.width() >= 0)
        QCOMPARE(IniValue(fMainDs->IniFileName(), "Glob/Width"), QString::number(outer.width()));
    if (outer.height() >= 0)
        QCOMPARE(IniValue(fMainDs->IniFileName(), "Glob/Height"), QString::number(outer.height()));
}

void TstMainDsIni::sizeBeyondTheScreensIsCut() {
    TTestApp App;
    WriteIni("[Glob]\nTop=10\nLeft=20\nWidth=100000000\nHeight=2147483647\n");
    fMainDs->show();
    QRect Desk;
    for (const QScreen* Screen : QGuiApplication::screens())
        Desk |= Screen->geometry();
    // No bigger than all screens together; the place is kept.
    QCOMPARE(fMainDs->frameGeometry().size(), Desk.size());
    QCOMPARE(fMainDs->frameGeometry().topLeft(), QPoint(20, 10));
}

// Which file is read at show and which one is written at close. The file
// beside the executable and the per-user copy start with different addresses
// and a key the program never writes; the address is then changed.
void TstMainDsIni::settingsLocation_data() {
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<int>("beside");
    QTest::addColumn<int>("user");
    QTest::addColumn<QString>("ip");      // shown after start: which file was read
    QTest::addColumn<QString>("written"); // "beside", "user" or "" (nothing could be)
    QTest::addColumn<QString>("keep");    // the unwritten key's value in the written file

    const QString Default = QStringLiteral("192.168.1.254");
    const QString Beside = QStringLiteral("10.0.0.1");
    const QString User = QStringLiteral("10.0.0.2");
    QTest::newRow("writable folder, no file yet")
        << true << int(BesideNone) << int(UserNone) << Default << "beside"
        << "";
    QTest::newRow("writable folder: a per-user copy is not looked at")
        << true << int(BesideWritable) << int(UserFile) << Beside << "beside"
        << "beside";
    QTest::newRow("read-only folder, writable file: written in place")
        << false << int(BesideWritable) << int(UserFile) << Beside << "beside"
        << "beside";
    QTest::newRow("read-only folder and file: they are the defaults")
        << false << int(BesideReadOnly) << int(UserNone) << Beside << "user"
        << "beside";
    QTest::newRow("read-only folder and file: the per-user copy")
        << false << int(BesideReadOnly) << int(UserFile) << User << "user"
        << "user";
    QTest::newRow("read-only folder without a file")
        << false << int(BesideNone) << int(UserNone) << Default << "user"
        << "";
    QTest::newRow("writable folder, read-only file")
        << true << int(BesideReadOnly) << int(UserNone) << Beside << "user"
        << "beside";
    QTest::newRow("Dorsena.ini is a folder")
        << true << int(BesideFolder) << int(UserFile) << User << "user"
        << "user";
    QTest::newRow("nothing can be written")
        << true << int(BesideFolder) << int(UserBlocked) << Default << ""
        << "";
    QTest::newRow("read-only file, per-user place blocked")
        << false << int(BesideReadOnly) << int(UserBlocked) << Beside << ""
        << "";
}

void TstMainDsIni::settingsLocation() {
    QFETCH(bool, folderWritable);
    QFETCH(int, beside);
    QFETCH(int, user);
    QFETCH(QString, ip);
    QFETCH(QString, written);
    QFETCH(QString, keep);

    TTestApp App;
    const QString Folder = App.IniDir();
    const QString Beside = fMainDs->IniFileName();
    QString UserHome = App.UserConfigDir();
    if (user == UserBlocked) {
        // A folder path that runs through a plain file: no one can create it.
        UserHome += QStringLiteral("/blocker");
        WriteFile(UserHome, "");
    }
    TEnv ConfigHome(IniUserPlaceVar, UserHome);
    const QString User = UserHome + QStringLiteral("/Dorsena/Dorsena.ini");

    if (beside == BesideWritable || beside == BesideReadOnly)
        WriteFile(Beside, "[Glob]\nIpAdr=10.0.0.1\nKeep=beside\n\n[Other]\nKey=1\n");
    else if (beside == BesideFolder)
        QVERIFY(QDir().mkdir(Beside));
    if (user == UserFile) {
        QVERIFY(QDir().mkpath(UserHome + QStringLiteral("/Dorsena")));
        WriteFile(User, "[Glob]\nIpAdr=10.0.0.2\nKeep=user\n");
    }
    const QByteArray BesideBefore = ReadFile(Beside);
    const QByteArray UserBefore = ReadFile(User);

    auto Restore = qScopeGuard([&] {
        FolderRefuseNewFiles(Folder, false);
        if (beside == BesideReadOnly)
            QFile::setPermissions(Beside, WritableFile);
    });
    if (beside == BesideReadOnly)
        QVERIFY(QFile::setPermissions(Beside, ReadOnlyFile));
    if (!folderWritable)
        QVERIFY(FolderRefuseNewFiles(Folder, true));
    const QStringList FolderBefore =
        QDir(Folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    TFileModesEnforced Modes;
    if (beside == BesideReadOnly && QFile(Beside).open(QIODevice::ReadWrite))
        QSKIP("this system lets the user write a read-only file (Wine, run by root)");
    if (!folderWritable) {
        QFile Probe(Folder + QStringLiteral("/probe"));
        if (Probe.open(QIODevice::WriteOnly)) {
            Probe.remove();
            QSKIP("this system lets the user create files in a folder closed to them "
                  "(Wine keeps a folder's ACL but does not enforce it)");
        }
    }
    TMessageBoxes Boxes;
    fMainDs->show();
    QCOMPARE(fMainDs->edtIpAdr->text(), ip);
    fMainDs->edtIpAdr->setText(QStringLiteral("10.9.8.7"));
    QVERIFY(fMainDs->close());
    QVERIFY(!fMainDs->isVisible());

    const QString Path = written == u"beside" ? Beside : written == u"user" ? User : QString();
    QCOMPARE(Boxes.Texts, Path.isEmpty() ? QStringList{QStringLiteral("Unable to write to ") + User}
                                         : QStringList());
    if (Path != Beside)
        QCOMPARE(ReadFile(Beside), BesideBefore);
    if (Path != User) {
        QCOMPARE(ReadFile(User), UserBefore);
        QCOMPARE(QFileInfo::exists(User), user == UserFile);
    }
    // Neither a lock file nor a temporary file is left beside the executable.
    QCOMPARE(QDir(Folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             FolderBefore + (Path == Beside && beside == BesideNone
                                 ? QStringList{QStringLiteral("Dorsena.ini")}
                                 : QStringList()));
    if (Path.isEmpty())
        return;
    QVERIFY(QFileInfo(Path).isFile());
    QSettings Ini(Path, QSettings::IniFormat);
    QCOMPARE(Ini.value("Glob/IpAdr").toString(), QStringLiteral("10.9.8.7"));
    QCOMPARE(Ini.value("Glob/Track").toString(), QStringLiteral("0"));
    QCOMPARE(Ini.value("Glob/Width").toString(), QString::number(fMainDs->frameGeometry().width()));
    QCOMPARE(Ini.value("Glob/Keep").toString(), keep);
    QCOMPARE(Ini.value("Other/Key").toString(),
             keep == u"beside" ? QStringLiteral("1") : QString());
}

// Where the per-user copy goes: the place's variable (XDG_CONFIG_HOME,
// APPDATA) when it is a full path, whatever letters it holds; else the
// platform's default, which on Linux is ~/.config.
void TstMainDsIni::userConfigHome_data() {
    QTest::addColumn<QString>("configHome"); // null: unset; "/...": in a temporary folder
    QTest::addColumn<bool>("underHome");

    QTest::newRow("unset") << QString() << true;
    QTest::newRow("empty") << QString("") << true;
    QTest::newRow("relative") << QString("dorsena-relative-config") << true;
    QTest::newRow("absolute") << QString("/") << false;
    QTest::newRow("absolute, letters beyond ASCII") << QString("/Jiří Dveře") << false;
}

void TstMainDsIni::userConfigHome() {
    QFETCH(QString, configHome);
    QFETCH(bool, underHome);
    if (underHome && qstrcmp(IniUserPlaceVar, "XDG_CONFIG_HOME") != 0)
        QSKIP("without a full path in %APPDATA% the place is the shell's roaming folder, "
              "which no home folder moves");

    TTestApp App;
    QTemporaryDir Home;
    QTemporaryDir Config;
    const QString ConfigPath = configHome.startsWith(u'/') ? Config.path() + configHome : QString();
    TEnv HomeEnv("HOME", Home.path());
    TEnv ConfigHome(IniUserPlaceVar, ConfigPath.isEmpty() ? configHome : ConfigPath);
    // A folder where the file should be: the per-user copy is used.
    QVERIFY(QDir().mkdir(fMainDs->IniFileName()));
    TMessageBoxes Boxes;
    fMainDs->show();
    fMainDs->close();
    QCOMPARE(Boxes.Texts, QStringList());

    const QString InHome = Home.path() + QStringLiteral("/.config/Dorsena/Dorsena.ini");
    const QString InConfig = QDir::cleanPath(ConfigPath + QStringLiteral("/Dorsena/Dorsena.ini"));
    QCOMPARE(QFileInfo(InHome).isFile(), underHome);
    QCOMPARE(QFileInfo(InConfig).isFile(), !underHome);
    QVERIFY(!QFileInfo::exists(QStringLiteral("dorsena-relative-config")));
}

// The offscreen platform gets two screens (a corner between them shows
// nothing); run on another platform, the placement cases are skipped.
int main(int argc, char* argv[]) {
    // The platform's options are split at colons, so the file goes where a
    // relative path, with no drive letter, reaches it.
    QTemporaryDir ScreenDir(QDir::currentPath() + QStringLiteral("/screens-XXXXXX"));
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && ScreenDir.isValid()) {
        const QString Config = ScreenDir.filePath(QStringLiteral("screens.json"));
        QFile F(Config);
        if (F.open(QIODevice::WriteOnly)) {
            F.write(QStringLiteral("{\"screens\": ["
                                   "{\"name\": \"A\", \"x\": %1, \"y\": %2, \"width\": %3, "
                                   "\"height\": %4},"
                                   "{\"name\": \"B\", \"x\": %5, \"y\": %6, \"width\": %7, "
                                   "\"height\": %8}]}")
                        .arg(ScreenA.x())
                        .arg(ScreenA.y())
                        .arg(ScreenA.width())
                        .arg(ScreenA.height())
                        .arg(ScreenB.x())
                        .arg(ScreenB.y())
                        .arg(ScreenB.width())
                        .arg(ScreenB.height())
                        .toUtf8());
            F.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" +
                                           QDir::current().relativeFilePath(Config).toLocal8Bit());
        }
    }
    QApplication App(argc, argv);
    App.setAttribute(Qt::AA_Use96Dpi, true);
    TstMainDsIni Test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&Test, argc, argv);
}

#include "tst_uMainDsIni.moc"
