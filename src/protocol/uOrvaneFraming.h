#pragma once

#include "uOrvane97.h"

#include <QByteArray>
#include <QtGlobal>

// Cutting frames of format 97 off the head of a received byte stream. No state
// of its own: the caller owns the bytes and the read position, so a stream can
// be consumed by moving an offset and cut once at the end.

enum class TOrvaneCut : quint8 {
    // Nothing more can become a frame now. Everything before Pos is consumed;
    // what stays is nothing or a lone "*".
    Empty,
    // Start begins a frame that is not complete yet; Pos = Start. No complete
    // good frame stands behind it.
    Wait,
    // [Start, Pos) is a frame that passed FrameCheck and FrameDecode; Rec holds it.
    Frame,
    // [Start, Pos) ended on a carriage return where its length field says, but
    // FrameCheck or FrameDecode refused it. It is consumed whole.
    Refused,
};

// Finds the next frame start from Pos on and says what it leads to. Stray
// bytes and false frame starts (a length field that does not end on a carriage
// return) are consumed on the way and never reported. A start still waiting
// for its bytes gives way to a complete good frame later in Buf, so a false
// start never holds back the answers behind it.
TOrvaneCut OrvaneFrameCut(const QByteArray& Buf, qsizetype& Pos, qsizetype& Start,
                          TOrvaneFormat97& Rec);
