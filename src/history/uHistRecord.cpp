#include "history/uHistRecord.h"

#include "history/uHistCsv.h"
#include "platform/uFileSync.h"

bool THistRecord::Open(const QString& FileName, TDeadline TimeNow, QString& Err) {
    F.setFileName(FileName);
    if (!F.open(QIODevice::WriteOnly | QIODevice::Append)) {
        Err = F.errorString();
        return false;
    }
    if (F.size() == 0) {
        F.write(HistCsvBom);
        F.write(HistCsvHeader());
        F.flush();
    }
    LastFlush = TimeNow;
    return true;
}

void THistRecord::Append(const THistEvent& E) {
    if (!F.isOpen())
        return;
    F.write(HistCsvRow(E));
    Pending = true;
}

void THistRecord::FlushDue(TDeadline TimeNow) {
    if (!Pending || TimeNow - LastFlush < FlushMs)
        return;
    LastFlush = TimeNow;
    Flush();
}

void THistRecord::Close() {
    F.close();
    Pending = false;
}

void THistRecord::Flush() {
    if (!F.isOpen())
        return;
    F.flush();
    // Once a second at most: the rows then survive a power cut as well.
    FileSync(F);
    Pending = false;
}
