#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QTableView;
class QTimer;
class THistListModel;
class THistStream;
class THistTimeline;

// The History window of one history: the timeline of every tile, the latest
// events, what is held and where the record goes, and saving both. It looks
// at the history only while shown.
class TfHistory : public QWidget {
    Q_OBJECT

public:
    explicit TfHistory(const THistStream* Stream);

    QLabel* lblHeld = nullptr;
    QScrollArea* scrlbxTimeline = nullptr;
    THistTimeline* Timeline = nullptr;
    QTableView* lstEvents = nullptr;
    THistListModel* Events = nullptr;
    QPushButton* btnSaveCsv = nullptr;
    QPushButton* btnSavePicture = nullptr;
    QTimer* tmrRefresh = nullptr;

    // Brings the timeline, the list and the note up to the ring.
    void Refresh();
    void btnSaveCsvClick();
    void btnSavePictureClick();
    // The timeline as shown, every row.
    QImage TimelinePicture() const;

    static constexpr int RefreshMs = 100;

protected:
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    const THistStream* Stream;
    qint64 SeenEnd = -1;
};
