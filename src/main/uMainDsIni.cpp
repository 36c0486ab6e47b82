// Main window: show and close, which restore and save the settings file
// "Dorsena.ini", and the window's placement.
//
// Where the file lives: beside the executable while that file can be written
// (or, when there is none, created there). Otherwise, as in an installation
// for every user, each user has a copy of their own (uIniUserPlace.h): read
// from there once it exists, else from beside the executable, whose file then
// serves as the defaults, and written there.
#include "main/uMainDs.h"

#include "platform/uIniUserPlace.h"
#include "ui/uDebug.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSaveFile>
#include <QScreen>
#include <QSettings>
#include <QTemporaryFile>
#include <QWindow>

TFrameMarginsProc FrameMarginsProc = [](const QWidget* Window) {
    const QWindow* Handle = Window->windowHandle();
    return Handle ? Handle->frameMargins() : QMargins();
};

namespace {

// While the frame is unknown the title bar is taken as the window's top strip
// of about a caption's height; once known, it is the frame above the client.
constexpr int TitleBarGuess = 30;
constexpr int DefaultTop = 100;
constexpr int DefaultLeft = 100;
const QString IpAdrDefault = QStringLiteral("192.168.1.254");

// Reads an integer key; false, leaving Value alone, when it is missing or not an integer.
bool IniReadInt(const QSettings& Ini, const QString& Key, int& Value) {
    bool Ok = false;
    const int V = Ini.value(Key).toString().trimmed().toInt(&Ok);
    if (Ok)
        Value = V;
    return Ok;
}

int IniInt(const QSettings& Ini, const QString& Key, int Default) {
    IniReadInt(Ini, Key, Default);
    return Default;
}

// The INI reader turns an unquoted comma into a list; the address is one text.
QString IniText(const QSettings& Ini, const QString& Key, const QString& Default) {
    const QVariant V = Ini.value(Key, Default);
    if (V.typeId() == QMetaType::QStringList)
        return V.toStringList().join(u',');
    return V.toString();
}

// A device or a FIFO is no settings file: reading one could block the window
// or never end, and saving renames a new file over it.
bool IniRegularOrMissing(const QString& FileName) {
    const QFileInfo Info(FileName);
    return !Info.exists() || Info.isFile();
}

// Tried for real rather than by permission bits, which root, ACLs and
// read-only mounts all see differently: an existing file must open for
// writing, a missing one must be creatable in its folder.
bool IniWritable(const QString& FileName) {
    if (!IniRegularOrMissing(FileName))
        return false;
    if (QFileInfo::exists(FileName)) {
        QFile F(FileName);
        return F.open(QIODevice::ReadWrite | QIODevice::ExistingOnly);
    }
    QTemporaryFile Probe(FileName + QStringLiteral(".XXXXXX"));
    return Probe.open();
}

QString IniReadFileName(const QString& Beside) {
    if (IniWritable(Beside))
        return Beside;
    const QString User = IniUserFileName();
    return QFileInfo(User).isFile() ? User : Beside;
}

// The per-user copy starts as a copy of the file beside the executable, so
// the keys the program never writes ("Debug" and any other) carry over.
void IniUserCopyCreate(const QString& Beside, const QString& User) {
    if (!QDir().mkpath(QFileInfo(User).absolutePath()) || QFileInfo::exists(User))
        return;
    QFile In(Beside);
    if (!QFileInfo(Beside).isFile() || !In.open(QIODevice::ReadOnly))
        return;
    QSaveFile Out(User);
    if (Out.open(QIODevice::WriteOnly) && Out.write(In.readAll()) >= 0)
        Out.commit();
}

QString IniWriteFileName(const QString& Beside) {
    if (IniWritable(Beside))
        return Beside;
    const QString User = IniUserFileName();
    IniUserCopyCreate(Beside, User);
    return User;
}

// All screens together. A window larger than that is no use to anyone, and its
// backing store could take the machine's memory.
QSize DesktopSize() {
    QRect Desk;
    const auto Screens = QGuiApplication::screens();
    for (const QScreen* Screen : Screens)
        Desk |= Screen->geometry();
    return Desk.size();
}

// True when some screen shows part of the strip Height pixels high and Width
// wide at (Left, Top). Wide integers: the stored values may be anything.
bool StripOnScreen(qint64 Left, qint64 Top, qint64 Width, qint64 Height) {
    const auto Screens = QGuiApplication::screens();
    for (const QScreen* Screen : Screens) {
        const QRect G = Screen->geometry();
        if (Left < qint64(G.x()) + G.width() && G.x() < Left + Width &&
            Top < qint64(G.y()) + G.height() && G.y() < Top + Height)
            return true;
    }
    return false;
}

} // namespace

QString TfMainDs::IniFileName() const {
    return MonitorState.IniPath + QStringLiteral("Dorsena.ini");
}

void TfMainDs::FormShow() {
    quint16 Major = 0, Minor = 0, Release = 0, Build = 0;
    if (GetExeVersion(Major, Minor, Release, Build))
        setWindowTitle(
            QStringLiteral("Dorsena v.%1.%2.%3.%4").arg(Major).arg(Minor).arg(Release).arg(Build));

    pnlIn->hide();
    pnlOut->hide();

    bool Debug = false;
    {
        const QString Path =
            IniFileOverride.isEmpty() ? IniReadFileName(IniFileName()) : IniFileOverride;
        // Unnamed, it reads nothing: every key takes its default.
        QSettings Ini(IniRegularOrMissing(Path) ? Path : QString(), QSettings::IniFormat);
        Ini.beginGroup(QStringLiteral("Glob"));
        edtIpAdr->setText(IniText(Ini, QStringLiteral("IpAdr"), IpAdrDefault));
        int Top = IniInt(Ini, QStringLiteral("Top"), DefaultTop);
        int Left = IniInt(Ini, QStringLiteral("Left"), DefaultLeft);
        int Width = 0, Height = 0;
        OuterWidthWanted.reset();
        OuterHeightWanted.reset();
        const bool HasWidth = IniReadInt(Ini, QStringLiteral("Width"), Width);
        const bool HasHeight = IniReadInt(Ini, QStringLiteral("Height"), Height);
        // A width or height of 0 or less is no size at all: the window opens
        // at its default size, as one placed off every screen opens at the
        // default place.
        if ((!HasWidth || Width > 0) && (!HasHeight || Height > 0)) {
            if (HasWidth)
                OuterWidthWanted = Width;
            if (HasHeight)
                OuterHeightWanted = Height;
        }
        if (const QSize Desk = DesktopSize(); !Desk.isEmpty()) {
            if (OuterWidthWanted)
                OuterWidthWanted = qMin(*OuterWidthWanted, qMax(Desk.width(), MinOuterWidth));
            if (OuterHeightWanted)
                OuterHeightWanted = qMin(*OuterHeightWanted, Desk.height());
        }
        if (OuterWidthWanted)
            OuterWidthWanted = qMax(*OuterWidthWanted, MinOuterWidth);

        const QMargins Frame = FrameMarginsProc(this);
        const int OuterWidth =
            qMax(OuterWidthWanted.value_or(width() + Frame.left() + Frame.right()), MinOuterWidth);
        const int TitleHeight = Frame.top() > 0 ? Frame.top() : TitleBarGuess;
        // A place from which no part of the title bar shows could never be
        // dragged back, and would be saved again at every close.
        if (!StripOnScreen(Left, Top, OuterWidth, TitleHeight)) {
            Top = DefaultTop;
            Left = DefaultLeft;
        }
        PlaceWanted = QPoint(Left, Top);
        PlacementPending = true;
        PlacementApply(Frame);

        MonitorState.Tracking = IniInt(Ini, QStringLiteral("Track"), MonitorState.Tracking) != 0;
        Debug = IniInt(Ini, QStringLiteral("Debug"), 0) != 0;
    }

    if (Debug) {
        MonitorState.DebugOn = true;
        fDebug->show();
    }
    if (MonitorState.Tracking)
        TrackOnProc(Now() + ResumeMs);
    lblErr->clear();
}

bool TfMainDs::HeadlessStart(const QString& Address, QString& Err) {
    pnlIn->hide();
    pnlOut->hide();
    QString IpAdr = Address;
    if (IpAdr.isEmpty()) {
        const QString Path =
            IniFileOverride.isEmpty() ? IniReadFileName(IniFileName()) : IniFileOverride;
        // The window would watch the default address; a service would watch it for ever.
        if (!QFileInfo(Path).isFile()) {
            Err = QStringLiteral("there is no settings file %1 to take the module's address "
                                 "from; name one with --settings or give --address")
                      .arg(QDir::toNativeSeparators(Path));
            return false;
        }
        QSettings Ini(Path, QSettings::IniFormat);
        Ini.beginGroup(QStringLiteral("Glob"));
        IpAdr = IniText(Ini, QStringLiteral("IpAdr"), IpAdrDefault);
    }
    edtIpAdr->setText(IpAdr);
    RunRetry = true;
    TrackOnProc(Now());
    lblErr->clear();
    return true;
}

// Top, Left, Width and Height are the outer bounds; the toolkit places and
// sizes the client, so the frame is added to the place and taken off the size.
// A window manager frames the window only after it is mapped: until then the
// frame counts as nothing, and the placement is met again once the frame is
// known (FrameFit). The client's place is then set from the frame's, since the
// toolkit may not have seen the window manager move the client into its frame.
void TfMainDs::PlacementApply(const QMargins& Frame) {
    setMinimumWidth(qMax(0, MinOuterWidth - Frame.left() - Frame.right()));
    if (!PlacementPending)
        return;
    const int Width = OuterWidthWanted ? *OuterWidthWanted - Frame.left() - Frame.right() : width();
    // A height the frame alone takes up still leaves the window a client.
    const int Height =
        OuterHeightWanted ? qMax(1, *OuterHeightWanted - Frame.top() - Frame.bottom()) : height();
    if (!Frame.isNull())
        PlacementPending = false;
    setGeometry(QRect(PlaceWanted + QPoint(Frame.left(), Frame.top()), QSize(Width, Height)));
}

void TfMainDs::FrameFit() {
    const QMargins Frame = FrameMarginsProc(this);
    if (!Frame.isNull())
        PlacementApply(Frame);
}

void TfMainDs::FormClose() {
    // A file named on the command line is the user's choice: no per-user copy
    // stands in for it, and its folder is made when missing.
    if (!IniFileOverride.isEmpty())
        QDir().mkpath(QFileInfo(IniFileOverride).absolutePath());
    const QString Path =
        IniFileOverride.isEmpty() ? IniWriteFileName(IniFileName()) : IniFileOverride;
    const QMargins Frame = FrameMarginsProc(this);
    const QPoint Place = geometry().topLeft() - QPoint(Frame.left(), Frame.top());
    const QSize Outer = size().grownBy(Frame);
    if (!IniRegularOrMissing(Path)) {
        MessageBoxProc(this, QStringLiteral("Unable to write to ") + Path);
        return;
    }
    QSettings Ini(Path, QSettings::IniFormat);
    // In a folder the user may not write, neither the lock file nor the
    // temporary file can be made beside the file: write the file in place.
    Ini.setAtomicSyncRequired(false);
    Ini.beginGroup(QStringLiteral("Glob"));
    Ini.setValue(QStringLiteral("IpAdr"), edtIpAdr->text());
    Ini.setValue(QStringLiteral("Top"), Place.y());
    Ini.setValue(QStringLiteral("Left"), Place.x());
    Ini.setValue(QStringLiteral("Width"), Outer.width());
    Ini.setValue(QStringLiteral("Height"), Outer.height());
    Ini.setValue(QStringLiteral("Track"), MonitorState.Tracking ? 1 : 0);
    Ini.endGroup();
    Ini.sync();
    // A file that read badly is still written; only a failed write is reported,
    // naming the file the settings were meant for.
    if (Ini.status() == QSettings::AccessError)
        MessageBoxProc(this, QStringLiteral("Unable to write to ") + Path);
}
