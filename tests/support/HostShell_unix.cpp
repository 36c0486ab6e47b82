#include "HostShell.h"

#include <QProcess>

QString HostShellMissing() {
    return {};
}

bool HostShellStart(const QString& HostScript) {
    return QProcess::startDetached(QStringLiteral("/bin/sh"), {HostScript});
}

QString HostPath(const QString& Local) {
    return Local;
}

QString LocalPath(const QString& Host) {
    return Host;
}
