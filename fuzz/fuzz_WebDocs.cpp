// Arbitrary bodies with arbitrary declared character sets through the body
// decoding and the three document readers, on an offscreen window.
#include "base/uClock.h"
#include "base/uNameKeep.h"
#include "main/uApp.h"
#include "main/uMainDs.h"
#include "web/uWebDoc.h"
#include "web/udmHttpCliThr.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void Setup() {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int Argc = 1;
    static char Name[] = "fuzz_WebDocs";
    static char* Argv[] = {Name, nullptr};
    new QApplication(Argc, Argv);
    CreateTopLevelObjects();
    fMainDs->tmr1->stop();
    // A mode the tick refuses would open a message box; the readers alone run here.
    MessageBoxProc = [](QWidget*, const QString&) {};
}

void Check(bool Ok) {
    if (!Ok)
        std::abort();
}

// Names a module or a proxy might declare, good and bad; the input may also
// bring a name of its own.
const char* const Charsets[] = {
    "",          "utf-8",  "UTF-8",    "iso-8859-1", "windows-1250", "Shift_JIS",
    "GB18030",   "UTF-16", "utf-16le", "UTF-32",     "ISO-2022-JP",  "x-no-such",
    "\"utf-8\"", "EUC-KR", "IBM037",   "koi8-r"};

// The item scans as the rules say them, one plain search after another: the
// readers' own scans must find the very same.
QString ItemKey(const QString& Head, int N) {
    return Head + QString::number(N) + u'"';
}

QStringList PlainBoxNames(const QString& Body, const QString& BoxMarker) {
    QStringList Names;
    const int Box = WebPos(Body, BoxMarker, 1);
    if (Box == 0)
        return Names;
    const int End = WebPos(Body, QStringLiteral("</set>"), Box);
    const QString NameMarker = QStringLiteral("name=\"");
    int S = Box;
    for (int N = 1; N <= WebMaxItems; ++N) {
        S = WebPos(Body, ItemKey(QStringLiteral("<item id=\""), N), S);
        const int P = WebPos(Body, NameMarker, S);
        if (P < 1 || P > End)
            return Names;
        const auto Name = WebValueAt(Body, P, NameMarker);
        if (!Name)
            return Names;
        Names.append(Name->left(NameKeepMax));
    }
    return Names;
}

QList<TWebItem> PlainFreshItems(const QString& Body, const QString& Head) {
    QList<TWebItem> Items;
    const QString NameMarker = QStringLiteral("name=\"");
    const QString ValMarker = QStringLiteral("val=\"");
    int S = 1;
    for (int N = 1; N <= WebMaxItems; ++N) {
        int Last = -1;
        const int E = WebPos(Body, ItemKey(Head, N), S);
        if (E > S) {
            TWebItem Item;
            Item.No = N;
            Last = WebPos(Body, NameMarker, E);
            Item.Name = WebValueAt(Body, Last, NameMarker);
            if (Item.Name) {
                Item.Name = Item.Name->left(NameKeepMax);
                Last = WebPos(Body, ValMarker, E);
                if (const auto Val = WebValueAt(Body, Last, ValMarker)) {
                    Item.State = WebNum(*Val);
                    S = E;
                }
            }
            Items.append(Item);
        }
        if (Last < 1)
            return Items;
    }
    return Items;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static const bool Ready = (Setup(), true);
    Q_UNUSED(Ready);
    if (Size < 2)
        return 0;
    const quint8 Conf = Data[0];
    const quint8 Own = Data[1];
    QByteArray Body(reinterpret_cast<const char*>(Data) + 2, static_cast<qsizetype>(Size) - 2);

    // The declared character set: one of the list, or the first Own bytes of the body.
    QByteArray Charset = Charsets[Conf & 15];
    if (Own < 16 && Own <= Body.size()) {
        Charset = Body.left(Own);
        Body.remove(0, Own);
    }
    const QByteArray ContentType =
        Charset.isEmpty() ? QByteArray("text/xml") : "text/xml; charset=" + Charset;
    const QString Text = HttpBodyText(Body, ContentType);
    // Plain ASCII reads the same under every ASCII-compatible set.
    bool Ascii = !Body.isEmpty();
    for (char C : Body)
        Ascii = Ascii && C >= 0x20 && C < 0x7F;
    if (Ascii && (Charset.isEmpty() || Charset.toLower().startsWith("utf-8") ||
                  Charset.toLower() == "iso-8859-1"))
        Check(Text == QString::fromLatin1(Body));

    for (const char* Box : {"<set box=\"10\">", "<set box=\"11\">"})
        Check(WebBoxNames(Text, QString::fromLatin1(Box)) ==
              PlainBoxNames(Text, QString::fromLatin1(Box)));
    for (const char* Head : {"<din id=\"", "<dout id=\""})
        Check(WebFreshItems(Text, QString::fromLatin1(Head)) ==
              PlainFreshItems(Text, QString::fromLatin1(Head)));

    std::destroy_at(&MonitorState);
    std::construct_at(&MonitorState);
    ClockSetNow(1'000'000'000);
    auto& M = MonitorState;
    M.Tracking = Conf & 16;
    M.DebugOn = Conf & 32;
    fMainDs->PnlInClear();
    fMainDs->PnlOutClear();

    dmHttpCli->StatusCode = Conf & 64 ? 404 : 200;
    dmHttpCli->ExcErrStr = Conf & 128 ? QStringLiteral("refused") : QString();
    dmHttpCli->Response = Text;
    const bool Ok = dmHttpCli->StatusCode == 200 && dmHttpCli->ExcErrStr.isEmpty();

    Check(fMainDs->GetSettingsXmlEnd() == Ok);
    Check(M.HttpStatus == dmHttpCli->StatusCode);
    Check(fMainDs->PnlIn.size() <= WebMaxItems && fMainDs->PnlOut.size() <= WebMaxItems);
    if (M.DevMode != 0 && M.DevMode != 3)
        Check(fMainDs->PnlIn.isEmpty() && fMainDs->PnlOut.isEmpty());

    Check(fMainDs->GetFreshXmlEnd() == Ok);
    Check(fMainDs->PnlIn.size() <= WebMaxItems && fMainDs->PnlOut.size() <= WebMaxItems);
    fMainDs->PnlInPosUpdate();
    fMainDs->PnlOutPosUpdate();
    // However long a name came, no label keeps more of it.
    for (const TPnlIn& T : fMainDs->PnlIn)
        Check(!T.lblName || T.lblName->text().size() <= NameKeepMax);
    for (const TPnlOut& T : fMainDs->PnlOut)
        Check(!T.lblName || T.lblName->text().size() <= NameKeepMax);
    Check(fMainDs->lbl4->text().size() <= NameKeepMax);

    Check(fMainDs->GetSetXmlOutEnd() == Ok);
    return 0;
}
