#pragma once

#include "base/uClock.h"
#include "history/uHistStream.h"
#include "monitor/uMonitorState.h"

#include <QByteArray>
#include <QList>
#include <QMargins>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;
class QScrollArea;
class QTcpSocket;
class QTimer;
class TfHistory;

// Controls of one input tile. A tile skipped by an add that jumped numbers has
// no controls: every pointer is null.
struct TPnlIn {
    QFrame* pnlMain = nullptr;
    QLabel* lblName = nullptr;
    QLabel* lblStt = nullptr;
    QLabel* imgStt = nullptr;
};

struct TPnlOut {
    QFrame* pnlMain = nullptr;
    QLabel* lblName = nullptr;
    QLabel* lblStt = nullptr;
    QLabel* imgStt = nullptr;
    QPushButton* btnOn = nullptr;
    QPushButton* btnOff = nullptr;
};

// Status kinds of SttInfoStr.
inline constexpr char SttError = '!';
inline constexpr char SttInfo = 'O';

// The answer time every caller gives OrvaneSendT; the deadline that counts is TmAckTout.
inline constexpr qint32 OrvSendTout = 100;

// Every message box of the main window goes through here, so tests can answer it.
using TMessageBoxProc = std::function<void(QWidget* Parent, const QString& Text)>;
extern TMessageBoxProc MessageBoxProc;

// The window manager's frame around a window (zero until it has framed it, and
// without one); tests put a frame of their choosing here.
using TFrameMarginsProc = std::function<QMargins(const QWidget* Window)>;
extern TFrameMarginsProc FrameMarginsProc;

class TfMainDs : public QWidget {
    Q_OBJECT

public:
    explicit TfMainDs(QWidget* Parent = nullptr);
    ~TfMainDs() override;

    // Top bar
    QFrame* pnl1 = nullptr;
    QLabel* lbl3 = nullptr;
    QLabel* lbl4 = nullptr;
    QLabel* lblInfo = nullptr;
    QLabel* lbl6 = nullptr;
    QLineEdit* edtIpAdr = nullptr;
    QPushButton* btnTrackSw = nullptr;
    // Bottom bar
    QFrame* pnl2 = nullptr;
    QLabel* pnl4 = nullptr; // busy indicator
    QLabel* lbl9 = nullptr;
    QLabel* lbl5 = nullptr;
    QLabel* lblSttInfo = nullptr;
    QFrame* pnl3 = nullptr; // hidden gesture area for the service panel
    // Tile area; tiles are children of scrlbx1Client, placed in its coordinates
    QScrollArea* scrlbx1 = nullptr;
    QWidget* scrlbx1Client = nullptr;
    QLabel* lblInputs = nullptr;
    QLabel* lblOutputs = nullptr;
    QLabel* lblErr = nullptr;
    QFrame* pnlIn = nullptr;
    QLabel* imgIn = nullptr;
    QLabel* lblInName = nullptr;
    QLabel* lblInStt = nullptr;
    QFrame* pnlOut = nullptr;
    QLabel* imgOut = nullptr;
    QLabel* lblOutName = nullptr;
    QLabel* lblOutStt = nullptr;
    QPushButton* btnOn = nullptr;
    QPushButton* btnOff = nullptr;
    // Not visible
    QTimer* tmr1 = nullptr;
    QTcpSocket* SockCli = nullptr;
    bool SockCliConnected = false; // from the connect event to the disconnect event
    QString SockCliTarget;         // "address:port" of the last opening
    QList<QPixmap> il1;
    // State pictures as the tiles show them, shared.
    struct TSttPicture {
        int Entry;
        QSize Size;
        qreal Dpr;
        QPixmap Pm;
    };
    QList<TSttPicture> SttPictures;

    QList<TPnlIn> PnlIn;
    QList<TPnlOut> PnlOut;

    // Tick scheduler
    void tmr1Timer();
    void TimerProc();
    // Step 12: an index missing from either array is no difference.
    static bool IoOutputsDiffer(const TTarvoIOArray& Stt, const TTarvoIOArray& Set,
                                qsizetype Count);
    // Step 2: calls Proc once, again only while it fails and Buf keeps shrinking.
    static void RxBufProcess(QByteArray& Buf, const std::function<bool()>& Proc);

    // Start, stop and output requests
    void TrackOnProc(TDeadline DT);
    void TrackOffProc();
    void btnTrackSwClick();
    void edtIpAdrKeyPress(QChar& Key);
    void btnOnClick(QObject* Sender);
    void btnOffClick(QObject* Sender);

    // Start-up, window and settings file
    void FormCreate();
    void FormShow();
    void FormResize();
    void FormClose();
    void pnl3MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers,
                     Qt::MouseButtons ButtonsHeld);
    static bool GetExeVersion(quint16& Major, quint16& Minor, quint16& Release, quint16& Build);
    // "Dorsena.ini" beside the executable.
    QString IniFileName() const;
    // The settings file named on the command line, used as it is; empty: the usual place.
    QString IniFileOverride;
    static constexpr int MinOuterWidth = 500;
    // --headless: what FormShow does, for a window never shown, without the
    // placement; the address given, else the settings file's. The file is
    // never written. False, saying why in Err, when there is no address to watch.
    bool HeadlessStart(const QString& Address, QString& Err);
    // --headless has no Start for a user to press again: a run that a failed
    // settings or first live-state read ended starts anew after RunRetryMs,
    // said on stderr. The window waits for Stop and Start, as it always did.
    bool RunRetry = false;
    void RunRetryArm();

    // Tiles
    void Il1Create();
    QPixmap SttPicture(int Entry, QSize Size);
    void PnlInItemAdd(int N);
    void PnlOutItemAdd(int N);
    bool PnlInSetName(int N, const QString& S);
    bool PnlOutSetName(int N, const QString& S);
    void PnlInSetColor(int N, int C);
    void PnlOutSetColor(int N, int C);
    void PnlInClear();
    void PnlOutClear();
    void PnlInPosUpdate();
    void PnlOutPosUpdate();

    // Status line and error overlay
    void SttInfoStr(char T, const QString& S);

    // History of every change seen (uMainDsHist.cpp). One call from each place
    // that shows a state or a link event; nothing else of the window changes.
    THistStream Hist;
    // The state last recorded per tile; HistNoState from Start or Stop to its
    // next reading.
    QList<qint32> HistInLast;
    QList<qint32> HistOutLast;
    TfHistory* fHistory = nullptr; // made when first opened
    void HistBind();
    void HistTile(THistSide Side, int N, int C);
    void HistLink(const QString& Text);
    void HistStatus(char T, const QString& S);
    void HistStart();
    void HistStop();
    void HistTick();
    void HistShow();
    // The status line's every text, for the MQTT bridge when the wiring sets
    // it; the events reach the bridge as a sink of the history's stream.
    std::function<void(char T, const QString& S)> SttSink;

    // Orvane requests
    bool OrvaneSendT(quint8 Adr, quint8 Sig, quint8 Inst, const QByteArray& Data, qint32 Tout);
    bool SendGetInputs();
    bool SendGetOutputs();
    bool SendSetOutputs();
    bool SendGetInputName(quint8 No);
    bool SendGetOutputName(quint8 No);

    // Orvane answers
    bool OrvaneTimerRecv_Buf_Rx();

    // TCP connection
    void SockCliBind();
    bool SockCliOrvOn();
    bool SockCliOrvOff();
    bool SockCliActive() const;
    // Received bytes a read left in the socket, the backlog being full.
    bool SockCliHeld() const;
    void SockCliConnect();
    void SockCliDisconnect();
    void SockCliError(int& ErrorCode);
    void SockCliRead();

    // Web documents
    bool GetSettingsXmlStart();
    bool GetSettingsXmlEnd();
    void SetDevInAndOutMax(const QString& Info);
    bool GetFreshXmlStart(int ID);
    bool GetFreshXmlEnd();
    bool GetSetXmlOutStart(int ID);
    bool GetSetXmlOutEnd();

protected:
    void showEvent(QShowEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreateControls();
    void LayoutBars();
    void PlacementApply(const QMargins& Frame);
    void FrameFit();
    bool Shown = false;
    // Placement read from the settings file, still to be met once the frame is known.
    bool PlacementPending = false;
    QPoint PlaceWanted;
    std::optional<int> OuterWidthWanted;
    std::optional<int> OuterHeightWanted;
};

extern TfMainDs* fMainDs;
