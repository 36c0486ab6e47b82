#pragma once

#include "protocol/uOrvane97.h"

#include <QByteArray>
#include <QtGlobal>

#include <utility>
#include <vector>

// Cutting frames of format 97 off the head of a received byte stream. The
// caller owns the bytes and the read position, so a stream can be consumed by
// moving an offset and cut once at the end.

enum class TOrvaneCut : quint8 {
    // Nothing more can become a frame now. Everything before Pos is consumed;
    // what stays is nothing or a lone "*".
    Empty,
    // Start begins a frame that is not complete yet; Pos = Start. No complete
    // good frame stands behind it.
    Wait,
    // [Start, Pos) is a frame that passed FrameCheck and FrameDecode; Rec holds it.
    Frame,
    // The frame at Start ended on a carriage return where its length field
    // says, but FrameCheck or FrameDecode refused it. Pos is the first frame
    // start inside it that begins a complete good frame (its length was
    // damaged and it swallowed answers), else its end: it is consumed whole.
    Refused,
};

// What the cuts of one buffer share. One for each buffer, kept for every cut
// of it; a buffer that changes needs a fresh one.
struct TOrvaneCutMemo {
    // The first frame start passed over, -1 while there is none.
    qsizetype FalseStart = -1;

    // The framing's own: the complete good frames from From on, as (start,
    // end), found once, the first time a cut looks ahead. A refused frame
    // that a repair cut into is then judged without its bytes being summed
    // again, so overlapping ones cost no more than the buffer.
    qsizetype From = -1;
    std::vector<std::pair<qsizetype, qsizetype>> ByStart;
};

// Finds the next frame start from Pos on and says what it leads to. Stray
// bytes and false frame starts (a length field that does not end on a carriage
// return) are consumed on the way, never cut; the first start passed over goes
// to Memo.FalseStart, so the caller can trace one of them. A start still
// waiting for its bytes gives way to a complete good frame later in Buf, so a
// false start never holds back the answers behind it.
TOrvaneCut OrvaneFrameCut(const QByteArray& Buf, qsizetype& Pos, qsizetype& Start,
                          TOrvaneFormat97& Rec, TOrvaneCutMemo& Memo);
