#pragma once

#include "protocol/uTarvo.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// Decoded frame of format 97.
struct TOrvaneFormat97 {
    char PRE = 0;
    quint8 FRM = 0;
    quint16 NUM = 0;
    char ADR = 0;
    quint8 SIG = 0;
    quint8 INST_ACK = 0;
    QByteArray DATA;
    quint8 SUMA = 0;
    char CR = 0;
};

// The length field and the checksum count are 16 bits wide.
inline constexpr qsizetype OrvaneMaxData = 65528;
// The longest frame a length field can claim: it counts the bytes after it,
// and four come before them.
inline constexpr qsizetype OrvaneFrameMax = 0xFFFF + 4;

// The module's address in every request.
inline constexpr quint8 OrvAdr = 0x31;

// Signatures: the kind of a request, repeated unchanged in its answer.
enum : quint8 {
    OrvSigIdent = 1,    // identification text
    OrvSigProduct = 2,  // product and serial number; no request sends it
    OrvSigNothing = 3,  // answered by the module, changes nothing here
    OrvSigInputs = 4,   // states of all inputs
    OrvSigOutputsR = 5, // states of all outputs
    OrvSigOutputsW = 6, // outputs set
    OrvSigInName = 7,   // name of one input
    OrvSigOutName = 8,  // name of one output
};

// Instruction codes of the requests, by signature.
enum : quint8 {
    OrvInstIdent = 0xF3,
    OrvInstInputs = 0x31,
    OrvInstOutputsR = 0x30,
    OrvInstOutputsW = 0x20,
    OrvInstInName = 0x3B,
    OrvInstOutName = 0x3A,
};

// Acknowledge codes of the answers.
enum : quint8 {
    OrvAckOk = 0,
    OrvAckIgnore = 0x0C, // the answer is ignored as a whole
};

quint8 FrameSum(QByteArrayView Bytes);

// Returns an empty array when Data is too long to form a frame: a wrapped
// length field would make the module misread every byte after it.
QByteArray FrameBuild(quint8 Adr, quint8 Sig, quint8 Inst, const QByteArray& Data);

// 0 good, 1 shorter than 8, 2 no "*", 3 no "a", 4 length field, 5 checksum, 6 no CR.
quint16 FrameCheck(QByteArray& Err, const QByteArray& Frame);

void FrameDecode(QByteArray& Err, const QByteArray& Frame, TOrvaneFormat97& Rec);

bool BitsToIOArray(const QByteArray& Data, TTarvoIOArray& Arr, qint32 Len);

quint8 OutPairByte(int No, bool State);
