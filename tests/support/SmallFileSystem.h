#pragma once

#include <QString>

// A file system of a few KiB of its own, to fill up: a tmpfs mounted in a
// mount namespace of this process alone (Linux, as root), gone when the
// process ends. Elsewhere, or without the privilege, it is not valid and
// Why() says why.
class TSmallFileSystem {
public:
    explicit TSmallFileSystem(int KiB);
    ~TSmallFileSystem();
    TSmallFileSystem(const TSmallFileSystem&) = delete;
    TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;

    bool IsValid() const { return !Root.isEmpty(); }
    QString Path() const { return Root; }
    QString Why() const { return Reason; }

private:
    QString Root;
    QString Reason;
};

// Writes into FileName until the file system takes no more; the bytes written.
qint64 FileSystemFill(const QString& FileName);
