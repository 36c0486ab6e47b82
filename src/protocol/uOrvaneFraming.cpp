#include "uOrvaneFraming.h"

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

// The first frame start after S whose frame is complete in Buf and would pass
// FrameCheck and FrameDecode; -1 when there is none. Running 8-bit sums make
// every candidate cost the same, however long the frame it claims.
qsizetype GoodFrameAfter(const QByteArray& Buf, qsizetype S) {
    const char* B = Buf.constData();
    const qsizetype Size = Buf.size();
    // Sums[K]: 8-bit sum of the bytes from S up to, not including, S + K.
    std::vector<quint8> Sums;
    for (qsizetype C = NextStart(Buf, S + 2); C >= 0 && Size - C >= FrameMin;
         C = NextStart(Buf, C + 2)) {
        const qsizetype L = FrameLen(B, C);
        if (L < FrameMin || L > Size - C || B[C + L - 1] != '\r')
            continue;
        if (Sums.empty()) {
            Sums.resize(static_cast<size_t>(Size - S + 1));
            for (qsizetype K = 0; K < Size - S; ++K)
                Sums[K + 1] = static_cast<quint8>(Sums[K] + Byte(B, S + K));
        }
        const quint8 Sum = static_cast<quint8>(Sums[C + L - 2 - S] - Sums[C - S]);
        if (static_cast<quint8>(0xFF - Sum) == Byte(B, C + L - 2))
            return C;
    }
    return -1;
}

} // namespace

TOrvaneCut OrvaneFrameCut(const QByteArray& Buf, qsizetype& Pos, qsizetype& Start,
                          TOrvaneFormat97& Rec) {
    const qsizetype Size = Buf.size();
    const char* B = Buf.constData();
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
                const qsizetype Good = GoodFrameAfter(Buf, S);
                if (Good >= 0) {
                    Pos = Good;
                    continue;
                }
            } else if (B[S + L - 1] != '\r') {
                // A false start, or a broken length field: only the start goes.
                Pos = S + 2;
                continue;
            } else {
                Start = S;
                Pos = S + L;
                const QByteArray Frame = Buf.mid(S, L);
                QByteArray Err;
                if (FrameCheck(Err, Frame) != 0 || !Err.isEmpty())
                    return TOrvaneCut::Refused;
                FrameDecode(Err, Frame, Rec);
                return Err.isEmpty() ? TOrvaneCut::Frame : TOrvaneCut::Refused;
            }
        }
        Start = S;
        return TOrvaneCut::Wait;
    }
    return TOrvaneCut::Empty;
}
