#pragma once

#include "base/uClock.h"
#include "history/uHistRing.h"

#include <QFile>
#include <QString>

// The continuous record of --record: every event appended to a CSV file as it
// happens, the header (and byte-order mark) only when the file starts empty.
// Rows wait in the file's buffer at most FlushMs, then go to the disk itself,
// so a killed process or a power cut loses at most that much.
class THistRecord {
public:
    // False, with the reason in Err, when the file cannot be opened for appending.
    bool Open(const QString& FileName, TDeadline TimeNow, QString& Err);
    bool IsOpen() const { return F.isOpen(); }
    QString FileName() const { return F.fileName(); }
    void Append(const THistEvent& E);
    // Pushes the buffered rows to the system once FlushMs have passed since the last time.
    void FlushDue(TDeadline TimeNow);
    void Flush();
    void Close();

    static constexpr qint64 FlushMs = 1000;

private:
    QFile F;
    TDeadline LastFlush = 0;
    bool Pending = false;
};
