#pragma once

#include <QString>

// A FIFO (named pipe) at a path, where the system has them (not on Windows).
// Reading one blocks until a writer comes: Release() comes as a writer for a
// moment, so that a reader stuck on it goes on; whether one was stuck.
class TFifo {
public:
    explicit TFifo(const QString& Path);
    bool IsValid() const { return Valid; }
    bool Release();

private:
    QString Path;
    bool Valid = false;
};
