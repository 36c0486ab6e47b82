#include "history/uHistCsv.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSaveFile>

#include <limits>

QString HistKindText(THistKind K) {
    switch (K) {
    case THistKind::State:
        return QStringLiteral("state");
    case THistKind::Baseline:
        return QStringLiteral("baseline");
    case THistKind::Link:
        break;
    }
    return QStringLiteral("link");
}

QString HistSideText(THistSide S) {
    switch (S) {
    case THistSide::Input:
        return QStringLiteral("input");
    case THistSide::Output:
        return QStringLiteral("output");
    case THistSide::None:
        break;
    }
    return QString();
}

namespace {

QString TimeOfSecond(qint64 WallMs) {
    const QDateTime T = QDateTime::fromMSecsSinceEpoch(WallMs, Qt::LocalTime);
    const int Offset = T.offsetFromUtc();
    const int Abs = qAbs(Offset);
    // Qt writes "Z" for a zero offset; the offset stays a number here, so a
    // reader never has to tell the two forms apart.
    return T.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.")) + QStringLiteral("%1") +
           QLatin1Char(Offset < 0 ? '-' : '+') +
           QStringLiteral("%1:%2")
               .arg(Abs / 3600, 2, 10, QLatin1Char('0'))
               .arg(Abs % 3600 / 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// Local time is looked up once a second: busy inputs give thousands of rows
// within one, and the zone's rules are the dear part of a row.
QString HistCsvTime(qint64 WallMs) {
    thread_local qint64 Second = std::numeric_limits<qint64>::min();
    thread_local QString Pattern;
    const qint64 S = WallMs >= 0 ? WallMs / 1000 : (WallMs - 999) / 1000;
    if (S != Second) {
        Second = S;
        Pattern = TimeOfSecond(S * 1000);
    }
    return Pattern.arg(int(WallMs - S * 1000), 3, 10, QLatin1Char('0'));
}

namespace {

// A spreadsheet takes a cell that starts with one of these as a formula
// (OWASP, "CSV Injection"); the full-width forms too, in some.
bool StartsFormula(const QString& S) {
    if (S.isEmpty())
        return false;
    switch (S.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
    case u'\n':
    case 0xFF1D: // full-width = + - @
    case 0xFF0B:
    case 0xFF0D:
    case 0xFF20:
        return true;
    default:
        return false;
    }
}

// A semicolon too: a spreadsheet set to split there keeps a quoted field whole.
bool NeedsQuotes(const QString& S) {
    for (const QChar C : S) {
        if (C == u',' || C == u'"' || C == u'\n' || C == u'\r' || C == u';')
            return true;
    }
    return false;
}

} // namespace

// Names come from the module: what could run as a formula is made text, with
// a quote before it inside the quoted field; NUL, which no tile shows, goes.
QString HistCsvField(const QString& S) {
    QString F = S.contains(QChar(0)) ? QString(S).remove(QChar(0)) : S;
    const bool Formula = StartsFormula(F);
    if (!Formula && !NeedsQuotes(F))
        return F;
    F.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return (Formula ? QStringLiteral("\"'") : QStringLiteral("\"")) + F + QLatin1Char('"');
}

QByteArray HistCsvHeader() {
    return QByteArrayLiteral("time,kind,side,number,name,state,text\r\n");
}

QByteArray HistCsvRow(const THistEvent& E) {
    const bool Tile = E.Kind != THistKind::Link;
    const QString Row = HistCsvTime(E.Time) + QLatin1Char(',') + HistKindText(E.Kind) +
                        QLatin1Char(',') + HistSideText(E.Side) + QLatin1Char(',') +
                        (Tile ? QString::number(E.No) : QString()) + QLatin1Char(',') +
                        HistCsvField(E.Name) + QLatin1Char(',') +
                        (Tile ? QString::number(E.State) : QString()) + QLatin1Char(',') +
                        HistCsvField(E.Text) + QStringLiteral("\r\n");
    return Row.toUtf8();
}

bool HistCsvSave(const THistRing& Ring, const QString& FileName, QString& Err) {
    // The file is renamed over the one there: never over a device or a FIFO.
    if (const QFileInfo Info(FileName); Info.exists() && !Info.isFile()) {
        Err = QStringLiteral("not a regular file");
        return false;
    }
    QSaveFile F(FileName);
    if (!F.open(QIODevice::WriteOnly)) {
        Err = F.errorString();
        return false;
    }
    F.write(HistCsvBom);
    F.write(HistCsvHeader());
    for (qint64 S = Ring.BeginSeqNo(); S < Ring.EndSeqNo(); ++S)
        F.write(HistCsvRow(Ring.At(S)));
    if (!F.commit()) {
        Err = F.errorString();
        return false;
    }
    return true;
}
