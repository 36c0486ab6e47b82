#pragma once

// The byte streams the receive benchmarks feed: what a module sends, and what
// a broken or hostile one might.
#include "uOrvane97.h"

#include <QByteArray>
#include <QRandomGenerator>

// About Bytes of back-to-back input answers, 8 inputs each.
inline QByteArray ValidAnswers(qsizetype Bytes) {
    const QByteArray One = FrameBuild(OrvAdr, OrvSigInputs, OrvAckOk, QByteArray::fromHex("A5"));
    QByteArray All;
    All.reserve(Bytes + One.size());
    while (All.size() < Bytes)
        All.append(One);
    return All;
}

// "*a" over and over: every pair a frame start claiming 0x2A61 + 4 bytes.
inline QByteArray StarFlood(qsizetype Bytes) {
    QByteArray All;
    All.reserve(Bytes);
    while (All.size() < Bytes)
        All.append("*a");
    return All;
}

// The same random bytes on every run.
inline QByteArray RandomBytes(qsizetype Bytes) {
    QRandomGenerator Rng(97);
    QByteArray All(Bytes, Qt::Uninitialized);
    for (char& C : All)
        C = static_cast<char>(Rng.bounded(256));
    return All;
}
