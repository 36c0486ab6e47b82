#include "protocol/uOrvaneFraming.h"

#include <QTest>

namespace {

QByteArray Hex(const char* S) {
    return QByteArray::fromHex(S);
}

// What a stream left behind: the frames taken, in order, and the bytes kept.
struct TFramed {
    QStringList Frames; // "sig ack: data"
    int Refused = 0;
    QByteArray Rest;
};

// Each piece arrives, is appended to the buffer and cut as far as it goes,
// the way the receive routine does after every read.
TFramed Frame(const QList<QByteArray>& Pieces) {
    TFramed R;
    QByteArray Buf;
    for (const QByteArray& Piece : Pieces) {
        Buf.append(Piece);
        qsizetype Pos = 0;
        TOrvaneFormat97 Rec;
        TOrvaneCutMemo Memo;
        for (;;) {
            qsizetype Start = -1;
            const TOrvaneCut Cut = OrvaneFrameCut(Buf, Pos, Start, Rec, Memo);
            if (Cut == TOrvaneCut::Empty || Cut == TOrvaneCut::Wait)
                break;
            if (Cut == TOrvaneCut::Refused)
                ++R.Refused;
            else
                R.Frames.append(QStringLiteral("%1 %2: %3")
                                    .arg(Rec.SIG)
                                    .arg(Rec.INST_ACK)
                                    .arg(QString::fromLatin1(Rec.DATA.toHex(' '))));
        }
        Buf.remove(0, Pos);
    }
    R.Rest = Buf;
    return R;
}

QByteArray Inputs() {
    return FrameBuild(OrvAdr, OrvSigInputs, OrvAckOk, Hex("A5"));
}
QByteArray Outputs() {
    return FrameBuild(OrvAdr, OrvSigOutputsR, OrvAckOk, Hex("03"));
}
const QString InputsTaken = QStringLiteral("4 0: a5");
const QString OutputsTaken = QStringLiteral("5 0: 03");

// A name answer whose checksum went wrong; its data holds "*a", which read as
// a frame start claims 0x62?? + 4 bytes.
QByteArray DamagedName() {
    QByteArray F = Hex("2A61000931070001") + "*ab";
    F.append(char(FrameSum(F) + 1));
    F.append('\r');
    return F;
}

// A damaged answer whose data holds a whole good inputs answer and then two
// more bytes.
QByteArray DamagedHoldingAnswer() {
    QByteArray F = Hex("2A61001231070001") + Inputs() + "zz";
    F.append(char(FrameSum(F) + 1));
    F.append('\r');
    return F;
}

// The start of a long genuine name answer whose data so far holds Inner: it
// waits for the rest, named by Tail.
QByteArray LongName(const QByteArray& Inner) {
    return Hex("2A61002231070002") + Inner + "Gate";
}
QByteArray LongNameTail(const QByteArray& Inner) {
    QByteArray Name = Hex("2A61002231070002") + Inner + "Gate" + "abcdefghijklmno";
    Name.append(char(FrameSum(Name)));
    Name.append('\r');
    return Name.mid(LongName(Inner).size());
}

QList<QByteArray> Pieces(const QByteArray& Bytes, qsizetype Size) {
    QList<QByteArray> P;
    for (qsizetype I = 0; I < Bytes.size(); I += Size)
        P.append(Bytes.mid(I, Size));
    return P;
}

QByteArray StarA(qsizetype Pairs) {
    QByteArray B;
    B.reserve(Pairs * 2);
    for (qsizetype I = 0; I < Pairs; ++I)
        B.append("*a");
    return B;
}

} // namespace

using TPieces = QList<QByteArray>;

class TstOrvaneFraming : public QObject {
    Q_OBJECT

private slots:
    void streams_data();
    void streams();
    void starFloodKeepsOnlyItsTail();
};

void TstOrvaneFraming::streams_data() {
    QTest::addColumn<TPieces>("pieces");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<int>("refused");
    QTest::addColumn<QByteArray>("rest");

    const QByteArray In = Inputs();
    const QByteArray Out = Outputs();
    const QByteArray Huge = Hex("2A61FFF0"); // a start claiming 65524 bytes

    QTest::newRow("good frame") << TPieces{In} << QStringList{InputsTaken} << 0 << QByteArray();
    QTest::newRow("damaged name answer, good answer behind")
        << TPieces{DamagedName() + In} << QStringList{InputsTaken} << 1 << QByteArray();
    QTest::newRow("damaged name answer alone, then a good answer")
        << TPieces{DamagedName(), In} << QStringList{InputsTaken} << 1 << QByteArray();
    QTest::newRow("false start with a huge length, good frame behind")
        << TPieces{Huge + In} << QStringList{InputsTaken} << 0 << QByteArray();
    QTest::newRow("false start with a huge length, two good frames behind")
        << TPieces{Huge + In + Out} << QStringList{InputsTaken, OutputsTaken} << 0 << QByteArray();
    QTest::newRow("false start with a huge length, good frame arriving in pieces")
        << TPieces{Huge + In.left(5), In.mid(5)} << QStringList{InputsTaken} << 0 << QByteArray();
    QTest::newRow("false start with a huge length, start of a frame behind waits")
        << TPieces{Huge + In.left(6)} << QStringList{} << 0 << (Huge + In.left(6));
    QTest::newRow("length field not ending on CR, good frame behind")
        << TPieces{Hex("2A610006310478") + "zz" + In} << QStringList{InputsTaken} << 0
        << QByteArray();
    QTest::newRow("frame split over several reads")
        << TPieces{In.left(1), In.mid(1, 2), In.mid(3, 4), In.mid(7)} << QStringList{InputsTaken}
        << 0 << QByteArray();
    QTest::newRow("frames byte by byte")
        << Pieces(In + Out, 1) << QStringList{InputsTaken, OutputsTaken} << 0 << QByteArray();
    QTest::newRow("noise then a good frame")
        << TPieces{QByteArray("\x00\r\n*b**a\x01\x02\r~*", 13) + In} << QStringList{InputsTaken}
        << 0 << QByteArray();
    QTest::newRow("noise then the start of a frame")
        << TPieces{QByteArray("noise\r") + In.left(3)} << QStringList{} << 0 << In.left(3);
    QTest::newRow("noise keeps a final star")
        << TPieces{QByteArray("noise*")} << QStringList{} << 0 << QByteArray("*");
    QTest::newRow("flood of false starts, good frame behind")
        << TPieces{StarA(50000) + In} << QStringList{InputsTaken} << 0 << QByteArray();
    QTest::newRow("flood of false starts in pieces, good frame behind")
        << (Pieces(StarA(20000), 999) << In) << QStringList{InputsTaken} << 0 << QByteArray();
    QTest::newRow("8-byte frame refused whole, good frame behind")
        << TPieces{Hex("2A6100043104") + char(FrameSum(Hex("2A6100043104"))) + '\r' + In}
        << QStringList{InputsTaken} << 1 << QByteArray();
    // A start whose length field was damaged so that it ends on the carriage
    // return of the last of the answers behind it.
    const QByteArray Swallowing = Hex("2A6100193104000002");
    const QByteArray Out00 = Hex("2A61000631050000380D");
    const QByteArray In49 = Hex("2A61000631040049F00D");
    QTest::newRow("damaged length swallowing two answers gives them back")
        << TPieces{Swallowing + Out00 + In49}
        << QStringList{QStringLiteral("5 0: 00"), QStringLiteral("4 0: 49")} << 1 << QByteArray();
    QTest::newRow("damaged length swallowing an answer and the start of the next")
        << TPieces{Swallowing + Out00 + In49.left(4), In49.mid(4)}
        << QStringList{QStringLiteral("5 0: 00"), QStringLiteral("4 0: 49")} << 0 << QByteArray();
    // A damaged length that ends on a data byte 0x0D (inputs 1, 3 and 4 on)
    // of the second answer behind it.
    const QByteArray OnDataCr = Hex("2A6100173104000002");
    const QByteArray In0D = Hex("2A610006310400"
                                "0D2C0D");
    const QStringList OutAndIn{QStringLiteral("5 0: 00"), QStringLiteral("4 0: 0d")};
    QTest::newRow("damaged length ending on a data byte gives the answers back")
        << TPieces{OnDataCr + Out00 + In0D} << OutAndIn << 1 << QByteArray();
    QTest::newRow("damaged length ending on a data byte, the last answer in two reads")
        << TPieces{OnDataCr + Out00 + In0D.left(8), In0D.mid(8)} << OutAndIn << 1 << QByteArray();
    QTest::newRow("damaged frame holding a good answer gives it back")
        << TPieces{DamagedHoldingAnswer()} << QStringList{InputsTaken} << 1 << QByteArray();
    QTest::newRow("damaged frame holding a good answer, good answer behind")
        << TPieces{DamagedHoldingAnswer() + Out} << QStringList{InputsTaken, OutputsTaken} << 1
        << QByteArray();
    // The look-ahead takes only complete good frames: a waiting answer whose
    // data looks like a frame start is not given up for it.
    const QByteArray NoCr = Hex("2A6100053103003B0E");
    const QByteArray BadSum = Hex("2A6100053103003C0D");
    QTest::newRow("waiting answer holding a frame without its CR waits")
        << TPieces{LongName(NoCr)} << QStringList{} << 0 << LongName(NoCr);
    QTest::newRow("waiting answer holding a frame with a wrong checksum waits")
        << TPieces{LongName(BadSum)} << QStringList{} << 0 << LongName(BadSum);
    QTest::newRow("waiting answer holding a frame without its CR is taken whole")
        << TPieces{LongName(NoCr), LongNameTail(NoCr)}
        << QStringList{QStringLiteral("7 0: 02 ") +
                       QString::fromLatin1((NoCr + "Gateabcdefghijklmno").toHex(' '))}
        << 0 << QByteArray();
    QTest::newRow("waiting answer holding a frame with a wrong checksum is taken whole")
        << TPieces{LongName(BadSum), LongNameTail(BadSum)}
        << QStringList{QStringLiteral("7 0: 02 ") +
                       QString::fromLatin1((BadSum + "Gateabcdefghijklmno").toHex(' '))}
        << 0 << QByteArray();
    QTest::newRow("refused answer keeps its acknowledge for the caller")
        << TPieces{FrameBuild(OrvAdr, OrvSigInputs, OrvAckIgnore, Hex("01"))}
        << QStringList{QStringLiteral("4 12: 01")} << 0 << QByteArray();
}

void TstOrvaneFraming::streams() {
    QFETCH(TPieces, pieces);
    QFETCH(QStringList, frames);
    QFETCH(int, refused);
    QFETCH(QByteArray, rest);
    const TFramed R = Frame(pieces);
    QCOMPARE(R.Frames, frames);
    QCOMPARE(R.Refused, refused);
    QCOMPARE(R.Rest.toHex(' '), rest.toHex(' '));
}

void TstOrvaneFraming::starFloodKeepsOnlyItsTail() {
    // Every "*a" claims 0x2A61 + 4 bytes: what waits is the tail of the flood
    // that cannot yet hold such a frame, never the megabyte before it.
    const TFramed R = Frame(Pieces(StarA(500000), 4096));
    QVERIFY(R.Frames.isEmpty());
    QVERIFY(R.Rest.startsWith("*a"));
    QVERIFY2(R.Rest.size() < 0x2A61 + 4, qPrintable(QString::number(R.Rest.size())));
}

QTEST_APPLESS_MAIN(TstOrvaneFraming)
#include "tst_uOrvaneFraming.moc"
