#include "platform/uIniUserPlace.h"

#include <QDir>

#include <shlobj.h>
#include <windows.h>

const char IniUserPlaceVar[] = "APPDATA";

namespace {

QString RoamingAppData() {
    PWSTR Path = nullptr;
    QString Folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &Path)))
        Folder = QString::fromWCharArray(Path);
    CoTaskMemFree(Path);
    return Folder;
}

} // namespace

// The variable first, read as wide text, so a user folder with any letters
// works; the shell's own answer when it is unset or not a full path.
QString IniUserFileName() {
    QString Home = qEnvironmentVariable(IniUserPlaceVar);
    if (!QDir::isAbsolutePath(Home))
        Home = RoamingAppData();
    if (!QDir::isAbsolutePath(Home))
        Home = QDir::homePath() + QStringLiteral("/AppData/Roaming");
    return QDir::cleanPath(Home + QStringLiteral("/Dorsena/Dorsena.ini"));
}
