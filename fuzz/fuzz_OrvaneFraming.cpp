// Arbitrary byte streams, cut into arbitrary pieces, through the framing unit,
// checked against a plain restatement of its rules; and the codec's round trip.
// Needs no window.
#include "protocol/uOrvane97.h"
#include "protocol/uOrvaneFraming.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool Ok) {
    if (!Ok)
        std::abort();
}

void Codec(const QByteArray& Bytes, quint8 Conf) {
    QByteArray Err;
    const quint16 Code = FrameCheck(Err, Bytes);
    Check(Code <= 6);
    TOrvaneFormat97 Rec;
    if (Code == 0 && Err.isEmpty()) {
        FrameDecode(Err, Bytes, Rec);
        Check(!Err.isEmpty() || Rec.DATA.size() + 9 == Bytes.size());
    }
    TTarvoIOArray Arr(Conf % 5);
    const qint32 Len = Conf & 0x80 ? -1 : Conf % 40;
    BitsToIOArray(Bytes, Arr, Len);
    Check(Len == -1 || Arr.size() == Len);

    // Whatever the data, a built frame passes the check and decodes to itself.
    const QByteArray Frame = FrameBuild(OrvAdr, Conf, quint8(~Conf), Bytes);
    Err.clear();
    Check(FrameCheck(Err, Frame) == 0 && Err.isEmpty());
    FrameDecode(Err, Frame, Rec);
    Check(Err.isEmpty() && Rec.DATA == Bytes && Rec.SIG == Conf);
}

// A frame of L bytes at S that would be taken: complete, checked and decodable.
bool Good(const QByteArray& Buf, qsizetype S) {
    if (Buf.size() - S < 5)
        return false;
    const qsizetype L = quint8(Buf[S + 2]) * 256 + quint8(Buf[S + 3]) + 4;
    if (L < 9 || S + L > Buf.size() || Buf[S + L - 1] != '\r')
        return false;
    QByteArray Err;
    return FrameCheck(Err, Buf.mid(S, L)) == 0 && Err.isEmpty();
}

// The rules said plainly, without the running sums: what the unit must find
// next from Pos. Returns the cut and sets Pos and Start the same way.
TOrvaneCut Model(const QByteArray& Buf, qsizetype& Pos, qsizetype& Start) {
    while (Pos < Buf.size()) {
        const qsizetype S = Buf.indexOf("*a", Pos);
        if (S < 0) {
            Pos = Buf.endsWith('*') ? Buf.size() - 1 : Buf.size();
            return TOrvaneCut::Empty;
        }
        Pos = S;
        Start = S;
        if (Buf.size() - S < 5)
            return TOrvaneCut::Wait;
        const qsizetype L = quint8(Buf[S + 2]) * 256 + quint8(Buf[S + 3]) + 4;
        if (Buf.size() - S < L) {
            qsizetype C = Buf.indexOf("*a", S + 2);
            while (C >= 0 && !Good(Buf, C))
                C = Buf.indexOf("*a", C + 2);
            if (C < 0)
                return TOrvaneCut::Wait;
            Pos = C;
            continue;
        }
        if (Buf[S + L - 1] != '\r') {
            Pos = S + 2;
            continue;
        }
        Pos = S + L;
        if (Good(Buf, S))
            return TOrvaneCut::Frame;
        // Refused: from the first good frame that begins inside it, else whole.
        for (qsizetype C = Buf.indexOf("*a", S + 2); C >= 0 && C < S + L;
             C = Buf.indexOf("*a", C + 2)) {
            if (Good(Buf, C)) {
                Pos = C;
                break;
            }
        }
        return TOrvaneCut::Refused;
    }
    return TOrvaneCut::Empty;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 2)
        return 0;
    const QByteArray All(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
    const quint8 Conf = Data[0];
    const quint8 Cut = Data[1];
    Codec(All.mid(2), Conf);

    // Pieces of 1 to 64 bytes, each cut as far as it goes, as after every read.
    QByteArray Buf;
    qsizetype In = 2;
    quint32 Rng = Cut | 1u;
    while (In < All.size()) {
        Rng = Rng * 1103515245u + 12345u;
        const qsizetype N = 1 + (Rng >> 16) % 64;
        Buf.append(All.mid(In, N));
        In += N;

        qsizetype Pos = 0, ModelPos = 0;
        TOrvaneCutMemo Memo;
        for (int Guard = 0;; ++Guard) {
            Check(Guard <= Buf.size() + 1);
            qsizetype Start = -1, ModelStart = -1;
            TOrvaneFormat97 Rec;
            const TOrvaneCut Got = OrvaneFrameCut(Buf, Pos, Start, Rec, Memo);
            const TOrvaneCut Want = Model(Buf, ModelPos, ModelStart);
            Check(Got == Want && Pos == ModelPos);
            if (Got == TOrvaneCut::Empty) {
                Check(Pos == Buf.size() || (Pos == Buf.size() - 1 && Buf.endsWith('*')));
                break;
            }
            Check(Start == ModelStart && Buf.mid(Start, 2) == "*a");
            if (Got == TOrvaneCut::Wait) {
                Check(Pos == Start);
                break;
            }
            // A refused frame that swallowed answers gives them back.
            Check(Buf[Pos - 1] == '\r' || (Got == TOrvaneCut::Refused && Good(Buf, Pos)));
            if (Got == TOrvaneCut::Frame)
                Check(Rec.DATA.size() + 9 == Pos - Start && Rec.CR == '\r');
        }
        // What stays is nothing, or the start of a frame.
        Buf.remove(0, Pos);
        Check(Buf.isEmpty() || Buf.startsWith('*'));
        Check(Buf.size() < 2 || Buf.startsWith("*a"));
        Check(Buf.size() <= 65539);
    }
    return 0;
}
