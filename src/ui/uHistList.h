#pragma once

#include "history/uHistRing.h"

#include <QAbstractTableModel>

// The latest events, newest first, straight from the ring: a view asks only
// for the rows it shows. Refresh() brings in what came since and lets go of
// what the ring dropped, without a reset, so a row being read stays put.
class THistListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit THistListModel(const THistRing* Ring, QObject* Parent = nullptr);

    enum TColumn { ColTime, ColTile, ColState, ColumnCount };

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation,
                        int Role = Qt::DisplayRole) const override;

    void Refresh();

private:
    const THistRing* Ring;
    qint64 ShownBegin = 0;
    qint64 ShownEnd = 0;
};
