/*
 * Builds and parses the bridge's MQTT topic names under one base. BridgeTopicLevel makes any text
 * usable as one level, and BridgeBaseDefault picks the base from the S/N or address. BridgeTopic
 * and BridgeTileTopic join the base with a leaf. BridgeSetFilter and BridgeSetTopicNo are the two
 * sides of the command subscription. BridgeRetained gathers the module's retained state as a list
 * of messages.
 */
#include "bridge/uBridgeTopics.h"

#include "bridge/uBridgePayload.h"
#include "history/uHistCsv.h"

// Works per UTF-16 unit, so a non-ASCII letter becomes '_' (two of them for a surrogate pair), and
// "a/b+#" gives "a_b__". An empty text becomes "_", so the level is never empty.
QString BridgeTopicLevel(const QString& S) {
    if (S.isEmpty())
        return QStringLiteral("_");
    QString R = S;
    for (QChar& C : R) {
        const char16_t U = C.unicode();
        const bool Keep = (U >= u'a' && U <= u'z') || (U >= u'A' && U <= u'Z') ||
                          (U >= u'0' && U <= u'9') || U == u'.' || U == u'-' || U == u'_';
        if (!Keep)
            C = u'_';
    }
    return R;
}

QString BridgeBaseDefault(const QString& Sn, const QString& Address) {
    const QString Id = Sn.trimmed().isEmpty() ? Address.trimmed() : Sn.trimmed();
    return QLatin1String(BridgeBaseRoot) + u'/' + BridgeTopicLevel(Id);
}

QByteArray BridgeTopic(const QString& Base, const char* Leaf) {
    return Base.toUtf8() + '/' + Leaf;
}

// E.g. Output, 3 and "set" give BASE/output/3/set; without Leaf the topic ends at the number.
QByteArray BridgeTileTopic(const QString& Base, THistSide Side, int No, const char* Leaf) {
    QByteArray T =
        Base.toUtf8() + '/' + HistSideText(Side).toLatin1() + '/' + QByteArray::number(No);
    if (Leaf)
        T += QByteArray("/") + Leaf;
    return T;
}

QByteArray BridgeSetFilter(const QString& Base) {
    return Base.toUtf8() + "/output/+/set";
}

// The topic must be Head, then N, then Tail. The size test turns away BASE/output/set, which
// starts with Head and ends with Tail but has nothing between them.
int BridgeSetTopicNo(const QString& Base, const QByteArray& Topic) {
    const QByteArray Head = Base.toUtf8() + "/output/";
    const QByteArray Tail = "/set";
    if (!Topic.startsWith(Head) || !Topic.endsWith(Tail) ||
        Topic.size() <= Head.size() + Tail.size())
        return 0;
    const QByteArray No = Topic.mid(Head.size(), Topic.size() - Head.size() - Tail.size());
    // Plain digits only: "+1", " 1" or "01" name no topic the bridge published.
    if (No.size() > 9 || No.front() == '0')
        return 0;
    for (const char C : No) {
        if (C < '0' || C > '9')
            return 0;
    }
    return No.toInt();
}

// The reserve counts three fixed messages and up to two per tile. The order is availability,
// status, info, then inputs before outputs, each tile's state before its name.
QList<TBridgeMsg> BridgeRetained(const TBridgeModule& M, const QString& Base, bool Online,
                                 const QString& Version) {
    QList<TBridgeMsg> R;
    R.reserve(3 + 2 * (M.In.size() + M.Out.size()));
    R.append({BridgeTopic(Base, "availability"), BridgeAvailabilityPayload(Online)});
    R.append({BridgeTopic(Base, "status"), M.Status.toUtf8()});
    R.append({BridgeTopic(Base, "info"), BridgeInfoJson(M, Version)});
    for (const auto& [Side, Tiles] :
         {std::pair{THistSide::Input, &M.In}, std::pair{THistSide::Output, &M.Out}}) {
        for (int I = 0; I < Tiles->size(); ++I) {
            const TBridgeTile& T = Tiles->at(I);
            // A tile with no reading yet sends no state, since an empty retained payload would
            // clear the topic.
            if (!T.State.isEmpty())
                R.append({BridgeTileTopic(Base, Side, I + 1), T.State.toUtf8()});
            R.append({BridgeTileTopic(Base, Side, I + 1, "name"), T.Name.toUtf8()});
        }
    }
    return R;
}
