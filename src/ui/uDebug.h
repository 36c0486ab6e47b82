#pragma once

#include <QByteArray>
#include <QString>
#include <QTime>
#include <QWidget>

#include <deque>
#include <functional>

class QListWidget;
class QListWidgetItem;
class QMenu;
class QAction;
class QLocale;

// Source of the local wall-clock time of the stamps; tests fix it.
using TDebugTimeSource = std::function<QTime()>;
extern TDebugTimeSource DebugTimeSource;

// The locale's separator between hours and minutes; ":" when it has none.
QString DebugTimeSeparator(const QLocale& Locale);

// Rolling, time-stamped trace; it logs only while its window is open.
class TfDebug : public QWidget {
    Q_OBJECT

public:
    explicit TfDebug(QWidget* Parent = nullptr);

    // Every line has this height, so the lines that fit follow from the list's height.
    static constexpr int ItemHeight = 13;

    QListWidget* lst1 = nullptr;
    QMenu* pm1 = nullptr;
    QAction* Copy1 = nullptr;
    int MaxLi = 100;

    void Add(const QString& S);
    void AddText(const QByteArray& S1, const QByteArray& S2);
    void AddTextW(const QString& S1, const QString& S2);
    void AddHex(const QByteArray& S1, const QByteArray& S2);
    void AddHexTxt(const QByteArray& S1, const QByteArray& S2);
    void InsEnd(const QString& S);
    void Append(const QString& S);

    void FormCreate();
    void FormShow();
    void FormResize();
    void FormClose();
    void Copy1Click();

    // The whole text of a line; a very long line shows only its start.
    static QString LineText(const QListWidgetItem* Item);

    // Between these two, added lines wait and only the last MaxLi of them
    // are built and go into the list, at the end: the list ends the same, but
    // a burst of lines costs what the log keeps, not what was written.
    // Bursts nest; the outermost end shows the lines.
    void BurstBegin();
    void BurstEnd();

protected:
    void showEvent(QShowEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    enum class TLineKind : quint8 { Plain, Text, TextW, Hex, HexTxt };
    // A line as it was added, built only when it is shown.
    struct TLine {
        TLine(TLineKind Kind, const QString& S, const QByteArray& S1 = {},
              const QByteArray& S2 = {}, const QString& W = {})
            : Kind(Kind), S(S), S1(S1), S2(S2), W(W) {}
        QTime At;
        TLineKind Kind;
        QString S;
        QByteArray S1;
        QByteArray S2;
        QString W;
        QString Tail; // what InsEnd added to it
    };
    static QString LineOf(const TLine& Line);
    void AddLine(TLine Line);
    void InsertLine(const QString& Line);
    void TrimTo(qsizetype Keep);

    int BurstDepth = 0;
    bool BurstAdded = false;
    std::deque<TLine> Burst;
};

extern TfDebug* fDebug;

// The lines added while it lives form one burst of fDebug, if there is one.
class TDebugBurst {
public:
    TDebugBurst() : Log(fDebug) {
        if (Log)
            Log->BurstBegin();
    }
    ~TDebugBurst() {
        if (Log)
            Log->BurstEnd();
    }
    TDebugBurst(const TDebugBurst&) = delete;
    TDebugBurst& operator=(const TDebugBurst&) = delete;

private:
    TfDebug* Log;
};
