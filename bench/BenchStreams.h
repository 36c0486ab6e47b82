#pragma once

// The byte streams the receive benchmarks feed: what a module sends, and what
// a broken or hostile one might.
#include "protocol/uOrvane97.h"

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

// Copies signature-3 answers, good frames with nothing to apply, in front of an
// inputs answer: a module that floods every read with frames the log traces.
inline QByteArray NothingFlood(qsizetype Copies) {
    const QByteArray One = QByteArray::fromHex("2a6100053103003b0d");
    QByteArray All;
    All.reserve(Copies * One.size() + 16);
    for (qsizetype I = 0; I < Copies; ++I)
        All.append(One);
    All.append(FrameBuild(OrvAdr, OrvSigInputs, OrvAckOk, QByteArray::fromHex("A5")));
    return All;
}

// A start whose length field was damaged so that it ends on the carriage
// return of the inputs answer two frames on, swallowing an outputs answer and
// that inputs answer, over and over: every group a refusal and a repair.
inline QByteArray SwallowingStarts(qsizetype Bytes) {
    const QByteArray One = QByteArray::fromHex("2A6100193104000002"
                                               "2A61000631050000380D"
                                               "2A61000631040049F00D");
    QByteArray All;
    All.reserve(Bytes + One.size());
    while (All.size() < Bytes)
        All.append(One);
    return All;
}

// The repair's worst case: damaged starts, each followed by a good answer, all
// claiming to end on the carriage return of one last answer, so that every
// start is refused and repaired over what is left of the block. Blocks of
// about 57 KB, the most a length field reaches.
inline QByteArray NestedSwallowingStarts(qsizetype Bytes) {
    const QByteArray Good = QByteArray::fromHex("2A61000631050000380D");
    constexpr qsizetype Pairs = 3000;
    constexpr qsizetype Pair = 9 + 10;
    QByteArray Block;
    Block.reserve(Pairs * Pair + Good.size());
    const qsizetype End = Pairs * Pair + Good.size();
    for (qsizetype I = 0; I < Pairs; ++I) {
        const qsizetype Num = End - I * Pair - 4;
        Block.append("*a");
        Block.append(char(Num >> 8));
        Block.append(char(Num & 0xFF));
        Block.append(QByteArray::fromHex("3104000002"));
        Block.append(Good);
    }
    Block.append(Good);
    // No start may carry the right checksum by chance: it would be taken whole.
    const quint8 Want = quint8(Block[End - 2]);
    quint8 Sum = 0;
    for (qsizetype K = Pairs * Pair; K < End - 2; ++K)
        Sum = quint8(Sum + quint8(Block[K]));
    for (qsizetype I = Pairs - 1; I >= 0; --I) {
        for (qsizetype K = I * Pair; K < (I + 1) * Pair; ++K)
            Sum = quint8(Sum + quint8(Block[K]));
        if (quint8(0xFF - Sum) == Want) {
            Block[I * Pair + 7] = char(quint8(Block[I * Pair + 7]) + 1);
            Sum = quint8(Sum + 1);
        }
    }
    QByteArray All;
    All.reserve(Bytes + Block.size());
    while (All.size() < Bytes)
        All.append(Block);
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
