#include "ConsoleShown.h"

#include <QFile>
#include <QTemporaryFile>

#include <cstdio>

#include <unistd.h>

namespace {

// What Write sends to the file descriptor Fd.
QByteArray Captured(int Fd, const std::function<void()>& Write) {
    QTemporaryFile Into;
    if (!Into.open())
        return {};
    std::fflush(nullptr);
    const int Kept = dup(Fd);
    dup2(Into.handle(), Fd);
    Write();
    std::fflush(nullptr);
    dup2(Kept, Fd);
    close(Kept);
    QFile Back(Into.fileName());
    return Back.open(QIODevice::ReadOnly) ? Back.readAll() : QByteArray();
}

} // namespace

QString ConsoleShown(const std::function<void()>& Write, QString&) {
    QByteArray Err;
    const QByteArray Out = Captured(1, [&] { Err = Captured(2, Write); });
    return QString::fromUtf8(Out + Err);
}
