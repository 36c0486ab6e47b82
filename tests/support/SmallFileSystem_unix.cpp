#include "SmallFileSystem.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

TSmallFileSystem::TSmallFileSystem(int KiB) {
    QByteArray Dir = QDir::tempPath().toLocal8Bit() + "/dorsena-small-XXXXXX";
    if (!mkdtemp(Dir.data())) {
        Reason = QString::fromLocal8Bit(strerror(errno));
        return;
    }
    // A namespace of its own: the mount is seen by this process only (the
    // threads it starts from now on included) and goes with it.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", Dir.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
              QByteArray("size=" + QByteArray::number(KiB) + "k").constData()) != 0) {
        Reason = QStringLiteral("no mount of its own (%1): the test needs root")
                     .arg(QString::fromLocal8Bit(strerror(errno)));
        rmdir(Dir.constData());
        return;
    }
    Root = QString::fromLocal8Bit(Dir);
}

TSmallFileSystem::~TSmallFileSystem() {
    if (Root.isEmpty())
        return;
    const QByteArray Dir = Root.toLocal8Bit();
    umount2(Dir.constData(), MNT_DETACH);
    rmdir(Dir.constData());
}

qint64 FileSystemFill(const QString& FileName) {
    QFile F(FileName);
    if (!F.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return 0;
    qint64 Done = 0;
    const QByteArray Block(4096, 'x');
    // Blocks, then single bytes for what is left of the last block.
    for (int Size : {4096, 1}) {
        for (int I = 0; I < 1 << 20; ++I) {
            if (F.write(Block.constData(), Size) != Size)
                break;
            Done += Size;
        }
    }
    return Done;
}
