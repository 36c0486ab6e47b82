#include "platform/uCharsetSystem.h"

#include <windows.h>

#include <utility>

namespace {

// Charset labels (lower case) and the Windows code pages that read them.
constexpr std::pair<const char*, UINT> CodePages[] = {
    {"windows-1251", 1251}, {"cp1251", 1251},        {"windows-1252", 1252}, {"cp1252", 1252},
    {"windows-1253", 1253}, {"windows-1254", 1254},  {"windows-1255", 1255}, {"windows-1256", 1256},
    {"windows-1257", 1257}, {"windows-1258", 1258},  {"iso-8859-2", 28592},  {"iso8859-2", 28592},
    {"latin2", 28592},      {"iso-8859-3", 28593},   {"iso-8859-4", 28594},  {"iso-8859-5", 28595},
    {"iso-8859-6", 28596},  {"iso-8859-7", 28597},   {"iso-8859-8", 28598},  {"iso-8859-9", 28599},
    {"iso-8859-13", 28603}, {"iso-8859-15", 28605},  {"latin-9", 28605},     {"koi8-r", 20866},
    {"koi8-u", 21866},      {"ibm852", 852},         {"cp852", 852},         {"ibm866", 866},
    {"cp866", 866},         {"ibm437", 437},         {"cp437", 437},         {"ibm850", 850},
    {"cp850", 850},         {"us-ascii", 20127},     {"ascii", 20127},       {"shift_jis", 932},
    {"shift-jis", 932},     {"sjis", 932},           {"windows-31j", 932},   {"cp932", 932},
    {"euc-jp", 20932},      {"iso-2022-jp", 50220},  {"gb2312", 936},        {"gbk", 936},
    {"cp936", 936},         {"gb18030", 54936},      {"big5", 950},          {"cp950", 950},
    {"euc-kr", 949},        {"ks_c_5601-1987", 949}, {"macintosh", 10000},
};

UINT CodePageOf(const QByteArray& Label) {
    const QByteArray L = Label.trimmed().toLower();
    for (const auto& [Name, Page] : CodePages)
        if (L == Name)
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

bool CharsetDecodeSystem(const QByteArray& Label, const QByteArray& Body, QString& Text) {
    const UINT Page = CodePageOf(Label);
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
