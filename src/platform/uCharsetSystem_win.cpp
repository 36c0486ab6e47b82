#include "platform/uCharsetSystem.h"

#include <windows.h>

#include <utility>

namespace {

// The encodings the label table resolves and the Windows code pages that
// read them. ISO-8859-8-I differs from ISO-8859-8 in how text is laid out,
// not in its characters: both read through 28598.
constexpr std::pair<const char*, UINT> CodePages[] = {
    {"IBM866", 866},        {"ISO-8859-2", 28592},  {"ISO-8859-3", 28593},
    {"ISO-8859-4", 28594},  {"ISO-8859-5", 28595},  {"ISO-8859-6", 28596},
    {"ISO-8859-7", 28597},  {"ISO-8859-8", 28598},  {"ISO-8859-8-I", 28598},
    {"ISO-8859-13", 28603}, {"ISO-8859-15", 28605}, {"KOI8-R", 20866},
    {"KOI8-U", 21866},      {"macintosh", 10000},   {"windows-874", 874},
    {"windows-1251", 1251}, {"windows-1252", 1252}, {"windows-1253", 1253},
    {"windows-1254", 1254}, {"windows-1255", 1255}, {"windows-1256", 1256},
    {"windows-1257", 1257}, {"windows-1258", 1258}, {"x-mac-cyrillic", 10007},
    {"GBK", 936},           {"gb18030", 54936},     {"Big5", 950},
    {"EUC-JP", 20932},      {"ISO-2022-JP", 50220}, {"Shift_JIS", 932},
    {"EUC-KR", 949},        {"IBM437", 437},        {"IBM850", 850},
    {"IBM852", 852},
};

UINT CodePageOf(const QByteArray& Name) {
    for (const auto& [Known, Page] : CodePages)
        if (Name == Known)
            return IsValidCodePage(Page) ? Page : 0;
    return 0;
}

QString Convert(UINT Page, const char* Bytes, int Size) {
    if (Size <= 0)
        return {};
    const int Chars = MultiByteToWideChar(Page, 0, Bytes, Size, nullptr, 0);
    QString Text(qMax(Chars, 0), Qt::Uninitialized);
    if (Chars > 0)
        MultiByteToWideChar(Page, 0, Bytes, Size, reinterpret_cast<wchar_t*>(Text.data()), Chars);
    return Text;
}

} // namespace

bool CharsetDecodeSystem(const QByteArray& Name, const QByteArray& Body, QString& Text) {
    const UINT Page = CodePageOf(Name);
    if (Page == 0)
        return false;
    // A lead byte with nothing after it is a character cut off at the end: one
    // replacement, as the other decoders give, never silently dropped.
    qsizetype Whole = 0;
    while (Whole < Body.size()) {
        const qsizetype Step = IsDBCSLeadByteEx(Page, BYTE(Body[Whole])) ? 2 : 1;
        if (Whole + Step > Body.size())
            break;
        Whole += Step;
    }
    Text = Convert(Page, Body.constData(), int(Whole));
    if (Whole < Body.size())
        Text.append(QChar(QChar::ReplacementCharacter));
    return true;
}
