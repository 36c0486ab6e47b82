#include "ui/uHistList.h"

#include <QDateTime>

THistListModel::THistListModel(const THistRing* Ring, QObject* Parent)
    : QAbstractTableModel(Parent), Ring(Ring), ShownBegin(Ring->BeginSeqNo()),
      ShownEnd(Ring->EndSeqNo()) {}

int THistListModel::rowCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : int(ShownEnd - ShownBegin);
}

int THistListModel::columnCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : ColumnCount;
}

QVariant THistListModel::data(const QModelIndex& Index, int Role) const {
    if (Role != Qt::DisplayRole || !Index.isValid() || Index.row() >= rowCount())
        return {};
    // Until the next refresh, rows whose events went stay: their slots now
    // hold newer events.
    const qint64 Seq = ShownEnd - 1 - Index.row();
    if (Seq < Ring->BeginSeqNo() || Seq >= Ring->EndSeqNo())
        return {};
    const THistEvent& E = Ring->At(Seq);
    switch (Index.column()) {
    case ColTime:
        return QDateTime::fromMSecsSinceEpoch(E.Time, Qt::LocalTime)
            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case ColTile:
        if (E.Kind == THistKind::Link)
            return QString();
        return (E.Side == THistSide::Input ? QStringLiteral("In ") : QStringLiteral("Out ")) +
               QString::number(E.No) + u' ' + E.Name;
    case ColState:
        if (E.Kind == THistKind::Link)
            return E.Text;
        if (E.Kind == THistKind::Baseline)
            return QString::number(E.State) + QStringLiteral(" (baseline)");
        return QString::number(E.State);
    default:
        return {};
    }
}

QVariant THistListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    if (Role != Qt::DisplayRole || Orientation != Qt::Horizontal)
        return {};
    switch (Section) {
    case ColTime:
        return QStringLiteral("Time");
    case ColTile:
        return QStringLiteral("Tile");
    case ColState:
        return QStringLiteral("State or event");
    default:
        return {};
    }
}

void THistListModel::Refresh() {
    const qint64 Begin = Ring->BeginSeqNo();
    const qint64 End = Ring->EndSeqNo();
    // More went than was shown: nothing shown is left.
    if (Begin >= ShownEnd || End - ShownEnd > qint64(std::numeric_limits<int>::max() / 2)) {
        beginResetModel();
        ShownBegin = Begin;
        ShownEnd = End;
        endResetModel();
        return;
    }
    if (Begin > ShownBegin) {
        const int Rows = rowCount();
        beginRemoveRows(QModelIndex(), Rows - int(Begin - ShownBegin), Rows - 1);
        ShownBegin = Begin;
        endRemoveRows();
    }
    if (End > ShownEnd) {
        beginInsertRows(QModelIndex(), 0, int(End - ShownEnd) - 1);
        ShownEnd = End;
        endInsertRows();
    }
}
