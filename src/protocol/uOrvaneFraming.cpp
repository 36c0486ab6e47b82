#include "protocol/uOrvaneFraming.h"

#include <algorithm>
#include <vector>

namespace {

// Bytes a frame start needs before its length field is read.
constexpr qsizetype HeadMin = 5;
// The shortest frame FrameDecode takes: no data, one instruction byte.
constexpr qsizetype FrameMin = 9;

quint8 Byte(const char* B, qsizetype I) {
    return static_cast<quint8>(B[I]);
}

// Whole length of the frame starting at S: its length field plus the four
// bytes before the address.
qsizetype FrameLen(const char* B, qsizetype S) {
    return Byte(B, S + 2) * 256 + Byte(B, S + 3) + 4;
}

qsizetype NextStart(const QByteArray& Buf, qsizetype From) {
    return Buf.indexOf("*a", From);
}

// Finds every complete good frame of Buf that starts at S or later, once:
// complete, closed by a carriage return, and with the checksum that
// FrameCheck wants, so FrameCheck and FrameDecode would take it. Running
// 8-bit sums make every frame start cost the same, however long the frame it
// claims.
void GoodFramesFrom(const QByteArray& Buf, qsizetype S, TOrvaneCutMemo& M) {
    if (M.From >= 0 && M.From <= S)
        return;
    M.From = S;
    M.ByStart.clear();
    const char* B = Buf.constData();
    const qsizetype Size = Buf.size();
    // Sums[K]: 8-bit sum of the bytes from S up to, not including, S + K.
    std::vector<quint8> Sums(static_cast<size_t>(Size - S + 1));
    for (qsizetype K = 0; K < Size - S; ++K)
        Sums[K + 1] = static_cast<quint8>(Sums[K] + Byte(B, S + K));
    for (qsizetype C = NextStart(Buf, S); C >= 0 && Size - C >= FrameMin;
         C = NextStart(Buf, C + 2)) {
        const qsizetype L = FrameLen(B, C);
        if (L < FrameMin || L > Size - C || B[C + L - 1] != '\r')
            continue;
        const quint8 Sum = static_cast<quint8>(Sums[C + L - 2 - S] - Sums[C - S]);
        if (static_cast<quint8>(0xFF - Sum) == Byte(B, C + L - 2))
            M.ByStart.emplace_back(C, C + L);
    }
}

// The first frame start after S that begins a complete good frame; -1 when
// there is none.
qsizetype GoodFrameAfter(const QByteArray& Buf, qsizetype S, TOrvaneCutMemo& M) {
    GoodFramesFrom(Buf, S, M);
    const auto It = std::upper_bound(M.ByStart.begin(), M.ByStart.end(),
                                     std::pair<qsizetype, qsizetype>(S, Buf.size()));
    return It == M.ByStart.end() ? -1 : It->first;
}

// A refused frame [S, End) cannot be trusted to have been a frame at all: a
// damaged length may have swallowed the answers behind it, whether it ends
// on one of their carriage returns or on a data byte that happens to be one.
// The first frame start inside it that begins a complete good frame, where
// they start again; -1 when there is none.
qsizetype SwallowedFrom(const QByteArray& Buf, qsizetype S, qsizetype End, TOrvaneCutMemo& M) {
    const qsizetype Good = GoodFrameAfter(Buf, S, M);
    return Good < End ? Good : -1;
}

// Whether the frame [S, End) is known not to be good, without reading it.
bool KnownBad(qsizetype S, qsizetype End, const TOrvaneCutMemo& M) {
    if (M.From < 0 || M.From > S)
        return false;
    return !std::binary_search(M.ByStart.begin(), M.ByStart.end(),
                               std::pair<qsizetype, qsizetype>(S, End));
}

} // namespace

TOrvaneCut OrvaneFrameCut(const QByteArray& Buf, qsizetype& Pos, qsizetype& Start,
                          TOrvaneFormat97& Rec, TOrvaneCutMemo& Memo) {
    const qsizetype Size = Buf.size();
    const char* B = Buf.constData();
    const auto PassOver = [&Memo](qsizetype S) {
        if (Memo.FalseStart < 0)
            Memo.FalseStart = S;
    };
    while (Pos < Size) {
        const qsizetype S = NextStart(Buf, Pos);
        if (S < 0) {
            // Nothing here can become a frame, but a final "*" may begin one.
            Pos = B[Size - 1] == '*' ? Size - 1 : Size;
            return TOrvaneCut::Empty;
        }
        // Bytes before a frame start can never be part of a frame.
        Pos = S;
        const qsizetype Avail = Size - S;
        if (Avail >= HeadMin) {
            const qsizetype L = FrameLen(B, S);
            if (Avail < L) {
                const qsizetype Good = GoodFrameAfter(Buf, S, Memo);
                if (Good >= 0) {
                    PassOver(S);
                    Pos = Good;
                    continue;
                }
            } else if (B[S + L - 1] != '\r') {
                // A false start, or a broken length field: only the start goes.
                PassOver(S);
                Pos = S + 2;
                continue;
            } else {
                Start = S;
                Pos = S + L;
                if (!KnownBad(S, S + L, Memo)) {
                    const QByteArray Frame = Buf.mid(S, L);
                    QByteArray Err;
                    if (FrameCheck(Err, Frame) == 0 && Err.isEmpty()) {
                        FrameDecode(Err, Frame, Rec);
                        if (Err.isEmpty())
                            return TOrvaneCut::Frame;
                    }
                }
                const qsizetype Swallowed = SwallowedFrom(Buf, S, S + L, Memo);
                if (Swallowed >= 0)
                    Pos = Swallowed;
                return TOrvaneCut::Refused;
            }
        }
        Start = S;
        return TOrvaneCut::Wait;
    }
    return TOrvaneCut::Empty;
}
