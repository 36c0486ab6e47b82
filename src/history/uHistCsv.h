#pragma once

#include "history/uHistRing.h"

#include <QByteArray>
#include <QString>

// The history as comma-separated values (RFC 4180): one header row, then one
// row per event, lines ended by CR LF, UTF-8. A spreadsheet takes the file as
// UTF-8 only when it starts with a byte-order mark, so a whole file gets one.

// "state", "baseline", "link"; "input", "output", or empty for a link event.
QString HistKindText(THistKind K);
QString HistSideText(THistSide S);
// 2026-12-12T22:05:03.123+01:00: local time, milliseconds, the offset then in force.
QString HistCsvTime(qint64 WallMs);
// The field as it goes into a row: quoted, with quotes doubled, when it holds a
// comma, a semicolon, a quote or a line break; a field a spreadsheet would run
// as a formula (it starts with = + - @, a tab or a line break) quoted with a
// ' before it; NUL dropped.
QString HistCsvField(const QString& S);
QByteArray HistCsvHeader();
QByteArray HistCsvRow(const THistEvent& E);
inline const QByteArray HistCsvBom = QByteArrayLiteral("\xEF\xBB\xBF");

// Writes every event held to FileName at once (byte-order mark, header, rows);
// false with the reason in Err when the file cannot be written.
bool HistCsvSave(const THistRing& Ring, const QString& FileName, QString& Err);
