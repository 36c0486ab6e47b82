#include "platform/uIniUserPlace.h"

#include <QDir>

const char IniUserPlaceVar[] = "XDG_CONFIG_HOME";

QString IniUserFileName() {
    QString Home = qEnvironmentVariable(IniUserPlaceVar);
    if (!QDir::isAbsolutePath(Home)) // unset, empty or relative: the default
        Home = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(Home + QStringLiteral("/Dorsena/Dorsena.ini"));
}
