#include "web/uWebDoc.h"

#include "base/uNameKeep.h"

#include <QHash>

#include <algorithm>
#include <vector>

int WebPos(const QString& Body, const QString& Marker, int From) {
    if (From < 1)
        return 0;
    const qsizetype I = Body.indexOf(Marker, From - 1, Qt::CaseSensitive);
    return I < 0 ? 0 : static_cast<int>(I) + 1;
}

std::optional<QString> WebValueAt(const QString& Body, int P, const QString& Marker) {
    if (P < 1)
        return std::nullopt;
    const int From = P + static_cast<int>(Marker.size());
    const int Quote = WebPos(Body, QStringLiteral("\""), From);
    if (Quote == 0)
        return std::nullopt;
    return Body.mid(From - 1, Quote - From);
}

std::optional<QString> WebAttr(const QString& Body, const QString& Marker, int From) {
    return WebValueAt(Body, WebPos(Body, Marker, From), Marker);
}

int WebNum(const QString& S) {
    if (S.isEmpty() || S.front().isSpace() || S.back().isSpace())
        return -1;
    bool Ok = false;
    const int V = S.toInt(&Ok, 10);
    return Ok ? V : -1;
}

namespace {

// Every place a marker stands in a body, ascending, so that "the first one at
// or after From" is a binary search instead of a scan: a document may make the
// readers look for the same far marker once per item. The readers' markers
// cannot overlap themselves, so the places found one after another are all
// there are.
class TWebMarks {
public:
    TWebMarks(const QString& Body, const QString& Marker) {
        for (qsizetype I = Body.indexOf(Marker); I >= 0;
             I = Body.indexOf(Marker, I + Marker.size()))
            Places.push_back(static_cast<int>(I) + 1);
    }
    // As WebPos: the first place at or after From, or 0.
    int At(int From) const {
        if (From < 1)
            return 0;
        const auto It = std::lower_bound(Places.begin(), Places.end(), From);
        return It == Places.end() ? 0 : *It;
    }

private:
    std::vector<int> Places;
};

// The places of Head + n + '"' for every item number n: one marker per n.
class TWebItemMarks {
public:
    TWebItemMarks(const QString& Body, const QString& Head) {
        for (qsizetype I = Body.indexOf(Head); I >= 0; I = Body.indexOf(Head, I + Head.size())) {
            // n as the readers write it: decimal, no sign, no leading zero.
            qsizetype J = I + Head.size();
            int N = 0;
            int Digits = 0;
            while (J < Body.size() && Body[J] >= u'0' && Body[J] <= u'9' && Digits < 9) {
                N = N * 10 + (Body[J].unicode() - '0');
                ++J;
                ++Digits;
            }
            if (Digits > 0 && N > 0 && Body[I + Head.size()] != u'0' && J < Body.size() &&
                Body[J] == u'"')
                ByNo[N].push_back(static_cast<int>(I) + 1);
        }
    }
    // As WebPos of Head + N + '"': the first place at or after From, or 0.
    int At(int N, int From) const {
        const auto Found = ByNo.constFind(N);
        if (From < 1 || Found == ByNo.constEnd())
            return 0;
        const auto It = std::lower_bound(Found->begin(), Found->end(), From);
        return It == Found->end() ? 0 : *It;
    }

private:
    QHash<int, std::vector<int>> ByNo;
};

// WebValueAt with the quotes already found, at most Keep characters of it.
std::optional<QString> ValueAt(const QString& Body, const TWebMarks& Quotes, int P,
                               const QString& Marker, qsizetype Keep) {
    if (P < 1)
        return std::nullopt;
    const int From = P + static_cast<int>(Marker.size());
    const int Quote = Quotes.At(From);
    if (Quote == 0)
        return std::nullopt;
    return Body.mid(From - 1, qMin<qsizetype>(Quote - From, Keep));
}

} // namespace

QStringList WebBoxNames(const QString& Body, const QString& BoxMarker, bool* Cut) {
    if (Cut)
        *Cut = false;
    QStringList Names;
    const int Box = WebPos(Body, BoxMarker, 1);
    if (Box == 0)
        return Names;
    const int End = WebPos(Body, QStringLiteral("</set>"), Box);
    const QString NameMarker = QStringLiteral("name=\"");
    const TWebItemMarks Items(Body, QStringLiteral("<item id=\""));
    const TWebMarks NameMarks(Body, NameMarker);
    const TWebMarks Quotes(Body, QStringLiteral("\""));
    int S = Box;
    for (int N = 1;; ++N) {
        S = Items.At(N, S);
        // Without a name up to the box's end the scan is over; a name of a
        // later item stands in for a missing one.
        const int P = NameMarks.At(S);
        if (P < 1 || P > End)
            return Names;
        const auto Name = ValueAt(Body, Quotes, P, NameMarker, NameKeepMax);
        if (!Name)
            return Names;
        if (N > WebMaxItems) {
            if (Cut)
                *Cut = true;
            return Names;
        }
        Names.append(*Name);
    }
}

QList<TWebItem> WebFreshItems(const QString& Body, const QString& Head, bool* Cut) {
    if (Cut)
        *Cut = false;
    QList<TWebItem> Items;
    const QString NameMarker = QStringLiteral("name=\"");
    const QString ValMarker = QStringLiteral("val=\"");
    const TWebItemMarks Keys(Body, Head);
    const TWebMarks NameMarks(Body, NameMarker);
    const TWebMarks ValMarks(Body, ValMarker);
    const TWebMarks Quotes(Body, QStringLiteral("\""));
    int S = 1;
    for (int N = 1;; ++N) {
        int Last = -1;
        const int E = Keys.At(N, S);
        // Found, and not at the search start itself.
        if (E > S) {
            if (N > WebMaxItems) {
                if (Cut)
                    *Cut = true;
                return Items;
            }
            TWebItem Item;
            Item.No = N;
            Last = NameMarks.At(E);
            Item.Name = ValueAt(Body, Quotes, Last, NameMarker, NameKeepMax);
            if (Item.Name) {
                Last = ValMarks.At(E);
                if (const auto Val = ValueAt(Body, Quotes, Last, ValMarker, Body.size())) {
                    Item.State = WebNum(*Val);
                    S = E; // the search moves on only past an item whose state was read
                }
            }
            Items.append(Item);
        }
        if (Last < 1)
            return Items;
    }
}

void WebInfoCounts(const QString& Info, int& InMax, int& OutMax) {
    const int C = WebPos(Info, QStringLiteral(";"), 1);
    int B = C; // last blank before the ';', or 0
    while (B > 0 && Info.at(B - 1) != QLatin1Char(' '))
        --B;
    const int D = B > 0 ? WebPos(Info, QStringLiteral("/"), B) : 0;
    // Text from position B+1 to D-1, and from D+1 to C-1.
    InMax = WebNum(D > B + 1 ? Info.mid(B, D - B - 1) : QString());
    OutMax = WebNum(C > D + 1 ? Info.mid(D, C - D - 1) : QString());
}
