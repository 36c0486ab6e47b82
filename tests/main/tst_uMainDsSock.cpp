#include "OrvaneLink.h"
#include "RunsUnderWine.h"
#include "SysNumber.h"
#include "TestApp.h"
#include "main/uMainDs.h"
#include "main/uSockCli.h"
#include "protocol/uOrvane97.h"
#include "ui/uDebug.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <memory>

namespace {

// The system's numbers, as its documentation writes them.
const int Refused = SysNumber(111, 10061);
const int Reset = SysNumber(104, 10054);
const int Aborted = SysNumber(32, 10053);
const int TimedOut = SysNumber(110, 10060);
const int HostUnreach = SysNumber(113, 10065);
const int NetUnreach = SysNumber(101, 10051);
const int Again = SysNumber(11, 10035);
const int Other = SysNumber(5, 10107);

} // namespace

class TstSock : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void hostText_data();
    void hostText();
    void dottedAddress_data();
    void dottedAddress();
    void notADottedAddressFailsCleanly_data();
    void notADottedAddressFailsCleanly();
    void connectReportsAndStartsNames_data();
    void connectReportsAndStartsNames();
    void connectForgetsBytesOfTheLastConnection();
    void openingAgainStartsNothing();
    void anotherAddressReplacesTheConnection();
    void refusedConnect();
    void remoteClose_data();
    void remoteClose();
    void closeReportsDisconnectAtOnce();
    void errorHandler();
    void readsAreStagedInOrder();
    void readDuringTheMoveGoesToTheSecondStage();
    void readsStopAtTheCapAndResumeBelowIt();
    void errorCodes_data();
    void errorCodes();
    void orderlyClose_data();
    void orderlyClose();

private:
    std::unique_ptr<TTestApp> App;
    QString Status() const { return fMainDs->lblSttInfo->text(); }
};

void TstSock::init() {
    App = std::make_unique<TTestApp>();
}

void TstSock::cleanup() {
    App.reset();
}

void TstSock::hostText_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("host");
    QTest::newRow("address only") << "192.168.1.254"
                                  << "192.168.1.254";
    QTest::newRow("address and web port") << "192.168.1.254:8080"
                                          << "192.168.1.254";
    QTest::newRow("colon at position 8") << "1.2.3.4:5"
                                         << "1.2.3.4";
    QTest::newRow("colon at position 7 stays") << "1.2.34:5"
                                               << "1.2.34:5";
    QTest::newRow("colon first stays") << ":80"
                                       << ":80";
}

void TstSock::hostText() {
    QFETCH(QString, field);
    QFETCH(QString, host);
    QCOMPARE(SockCliHostText(field), host);
}

void TstSock::dottedAddress_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address"); // empty: refused
    QTest::newRow("plain") << "192.168.1.254"
                           << "192.168.1.254";
    QTest::newRow("leading zeros are decimal") << "192.168.001.010"
                                               << "192.168.1.10";
    QTest::newRow("part over 255") << "300.1.1.1"
                                   << "";
    QTest::newRow("three parts") << "127.1.1"
                                 << "";
    QTest::newRow("host name") << "localhost"
                               << "";
    QTest::newRow("IPv6") << "::1"
                          << "";
    QTest::newRow("blank inside") << "127.0.0. 1"
                                  << "";
    QTest::newRow("trailing dot") << "1.2.3.4."
                                  << "";
}

void TstSock::dottedAddress() {
    QFETCH(QString, text);
    QFETCH(QString, address);
    const QHostAddress Host = SockCliHost(text);
    QCOMPARE(Host.isNull() ? QString() : Host.toString(), address);
}

void TstSock::notADottedAddressFailsCleanly_data() {
    QTest::addColumn<QString>("field");
    QTest::newRow("empty") << "";
    QTest::newRow("host name") << "localhost";
    QTest::newRow("colon at position 6") << "1.2.3:45";
    QTest::newRow("three parts") << "127.1.1";
    QTest::newRow("part over 255") << "300.1.1.1";
    QTest::newRow("IPv6") << "::1";
    QTest::newRow("blank inside") << "127.0.0. 1";
}

void TstSock::notADottedAddressFailsCleanly() {
    QFETCH(QString, field);
    fMainDs->edtIpAdr->setText(field);
    QVERIFY(!fMainDs->SockCliOrvOn());
    QCOMPARE(fMainDs->SockCli->state(), QAbstractSocket::UnconnectedState);
}

void TstSock::connectReportsAndStartsNames_data() {
    QTest::addColumn<bool>("tracking");
    QTest::addColumn<QString>("field");
    QTest::newRow("monitoring") << true << "127.0.0.1";
    QTest::newRow("monitoring, web port in the field") << true << "127.0.0.1:8080";
    QTest::newRow("stopped") << false << "127.0.0.1";
}

void TstSock::connectReportsAndStartsNames() {
    QFETCH(bool, tracking);
    QFETCH(QString, field);
    TOrvaneLink Link(1, 1);
    MonitorState.Tracking = tracking;
    MonitorState.OrvPort = Link.Module.Port();
    fMainDs->edtIpAdr->setText(field);
    QVERIFY(fMainDs->SockCliOrvOn());
    QVERIFY(!fMainDs->SockCliActive());
    QVERIFY(Link.WaitConnected());
    QCOMPARE(fMainDs->SockCli->peerPort(), Link.Module.Port());
    QCOMPARE(Status(), QStringLiteral("Connect"));
    QCOMPARE(MonitorState.TmGetNames, tracking ? Now() : NeverTime);
    QCOMPARE(MonitorState.TmSockClose, NeverTime);
}

void TstSock::connectForgetsBytesOfTheLastConnection() {
    TOrvaneLink Link(1, 1);
    auto& M = MonitorState;
    M.RxBuf = Answer(4, 0, QByteArray::fromHex("01")).left(5);
    M.RxStage = "*a";
    M.RxStage2 = "xyz";
    QVERIFY(Link.Open());
    QVERIFY(M.RxBuf.isEmpty());
    QVERIFY(M.RxStage.isEmpty());
    QVERIFY(M.RxStage2.isEmpty());
}

void TstSock::openingAgainStartsNothing() {
    TOrvaneLink Link(1, 1);
    QVERIFY(Link.Open());
    QSignalSpy Connects(fMainDs->SockCli, &QTcpSocket::connected);
    MonitorState.Tracking = true;
    MonitorState.TmGetNames = NeverTime;
    QVERIFY(fMainDs->SockCliOrvOn());
    QTest::qWait(20);
    QCOMPARE(Connects.count(), 0);
    QCOMPARE(Link.Module.ConnectionCount(), 1);
    QVERIFY(fMainDs->SockCliActive());
    // A run that starts on the open connection still reads its names.
    QCOMPARE(MonitorState.TmGetNames, Now());
}

void TstSock::anotherAddressReplacesTheConnection() {
    TOrvaneLink Old(1, 1);
    TOrvaneLink New(1, 1);
    QVERIFY(Old.Open());
    MonitorState.Tracking = true;
    New.Aim();
    QVERIFY(fMainDs->SockCliOrvOn());
    QVERIFY(New.WaitConnected());
    QTRY_COMPARE_WITH_TIMEOUT(New.Module.ConnectionCount(), 1, 5000);
    QCOMPARE(fMainDs->SockCli->peerPort(), New.Module.Port());
    // Giving the old line up is no lost connection: no recovery follows.
    QCOMPARE(MonitorState.TmSockClose, NeverTime);
}

void TstSock::refusedConnect() {
    TOrvaneLink Link(1, 1);
    Link.Module.StopListening();
    MonitorState.Tracking = true;
    QSignalSpy Disconnects(fMainDs->SockCli, &QTcpSocket::disconnected);
    Link.Aim();
    QVERIFY(fMainDs->SockCliOrvOn());
    QTRY_COMPARE_WITH_TIMEOUT(Status(), QStringLiteral("Sock err : %1").arg(Refused), 5000);
    QVERIFY(!fMainDs->SockCliActive());
    QCOMPARE(MonitorState.TmSockClose, Now() + 1000);
    QCOMPARE(MonitorState.TmGetNames, NeverTime);
    QTest::qWait(20);
    QCOMPARE(Status(), QStringLiteral("Sock err : %1").arg(Refused));
}

// An orderly close by the module is a disconnect and nothing else; a reset is
// a socket error first. Either way the recovery is armed once.
void TstSock::remoteClose_data() {
    QTest::addColumn<bool>("reset");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("close") << false << QStringList{"Disconnect"};
    QTest::newRow("reset") << true
                           << QStringList{QStringLiteral("Sock err : %1").arg(Reset), "Disconnect"};
}

void TstSock::remoteClose() {
    QFETCH(bool, reset);
    QFETCH(QStringList, lines);
    if (reset && RunsUnderWine())
        QSKIP("Wine reports the fake module's reset as an orderly close (no reason in the close "
              "notice, none in the read); tst_uSockSysErr_win shows a reset told in either order");
    TOrvaneLink Link(1, 1);
    QVERIFY(Link.Open());
    MonitorState.Tracking = true;
    MonitorState.DebugOn = true;
    fDebug->lst1->clear();
    QSignalSpy Errors(fMainDs->SockCli, &QTcpSocket::errorOccurred);
    if (reset)
        Link.Module.ResetClients();
    else
        Link.Module.CloseClients();
    QTRY_VERIFY_WITH_TIMEOUT(!fMainDs->SockCliActive(), 5000);
    // The socket reports both as the remote host closing.
    QCOMPARE(Errors.count(), 1);
    QCOMPARE(Errors.first().first().value<QAbstractSocket::SocketError>(),
             QAbstractSocket::RemoteHostClosedError);
    QCOMPARE(DebugLines(), lines);
    QCOMPARE(Status(), QStringLiteral("Disconnect"));
    QCOMPARE(MonitorState.TmSockClose, Now() + 1000);
}

void TstSock::closeReportsDisconnectAtOnce() {
    TOrvaneLink Link(1, 1);
    QVERIFY(Link.Open());
    MonitorState.Tracking = true;
    QVERIFY(fMainDs->SockCliOrvOff());
    QVERIFY(!fMainDs->SockCliActive());
    QCOMPARE(Status(), QStringLiteral("Disconnect"));
    QCOMPARE(MonitorState.TmSockClose, Now() + 1000);
    // Closing what is already closed is no new disconnect.
    fMainDs->lblSttInfo->clear();
    QVERIFY(fMainDs->SockCliOrvOff());
    QCOMPARE(Status(), QString());
}

void TstSock::errorHandler() {
    for (bool Tracking : {false, true}) {
        MonitorState.Tracking = Tracking;
        MonitorState.TmSockClose = NeverTime;
        int Code = Reset;
        fMainDs->SockCliError(Code);
        QCOMPARE(Code, 0);
        QCOMPARE(Status(), QStringLiteral("Sock err : %1").arg(Reset));
        QCOMPARE(MonitorState.TmSockClose, Tracking ? Now() + 1000 : NeverTime);
    }
}

void TstSock::readsAreStagedInOrder() {
    TOrvaneLink Link(1, 1);
    QVERIFY(Link.Open());
    Link.Module.SendRaw("ab");
    QVERIFY(Link.WaitRx());
    Link.Module.SendRaw("cd");
    QTRY_COMPARE_WITH_TIMEOUT(MonitorState.RxStage, QByteArray("abcd"), 5000);
    QVERIFY(MonitorState.RxBuf.isEmpty());
}

void TstSock::readDuringTheMoveGoesToTheSecondStage() {
    TOrvaneLink Link(1, 1);
    QVERIFY(Link.Open());
    MonitorState.RxLock = true;
    MonitorState.RxStage2 = "old";
    Link.Module.SendRaw("new");
    QTRY_COMPARE_WITH_TIMEOUT(MonitorState.RxStage2, QByteArray("new"), 5000);
    QVERIFY(MonitorState.RxStage.isEmpty());
}

// A flood of answers larger than the cap and Qt's buffer together: the read
// events stop taking bytes at the cap and leave the rest in the socket; the
// ticks take it as they make room, with no new read event, and the framing
// sees every answer once, in order.
void TstSock::readsStopAtTheCapAndResumeBelowIt() {
    TOrvaneLink Link(1, 1);
    QVERIFY(Link.Open());
    auto& M = MonitorState;
    M.DebugOn = true;
    fDebug->MaxLi = 100000;
    fDebug->lst1->clear();
    // Identification answers numbered in their data: the log names each one.
    const auto Numbered = [](int I) {
        return Answer(OrvSigIdent, OrvAckOk,
                      QByteArray::number(I).rightJustified(8, '0').leftJustified(1000, 'x'));
    };
    // Three and a half times the cap: more than the backlog and Qt's buffer hold.
    const int Count = static_cast<int>(7 * RxBacklogMax / 2 / Numbered(0).size()) + 1;
    QByteArray Stream;
    for (int I = 0; I < Count; ++I)
        Stream.append(Numbered(I));
    const auto Backlog = [&M] { return M.RxStage.size() + M.RxStage2.size() + M.RxBuf.size(); };
    qsizetype Peak = 0;
    // Runs after the program's own read handler, connected before it.
    connect(fMainDs->SockCli, &QTcpSocket::readyRead, this, [&] { Peak = qMax(Peak, Backlog()); });

    Link.Module.SendRaw(Stream);
    // Read events until the socket's own buffer is full as well.
    QTRY_COMPARE_WITH_TIMEOUT(fMainDs->SockCli->bytesAvailable(), RxBacklogMax, 5000);
    QCOMPARE(M.RxStage.size(), RxBacklogMax);
    QCOMPARE(Peak, RxBacklogMax);

    // No event between these ticks: the socket says nothing new, yet the
    // second tick takes what the first made room for.
    App->Tick();
    QCOMPARE(fMainDs->SockCli->bytesAvailable(), RxBacklogMax);
    App->Tick();
    QVERIFY(fMainDs->SockCli->bytesAvailable() < RxBacklogMax);
    QVERIFY(Backlog() < RxBacklogMax);

    QStringList Seen;
    const auto Numbers = [&Seen] {
        Seen.clear();
        for (const QString& Line : DebugLines())
            if (Line.startsWith(QLatin1String("Info : ")))
                Seen.append(Line.mid(7, 8));
        return Seen.size();
    };
    QVERIFY(App->TickUntil([&] {
        Peak = qMax(Peak, Backlog());
        return Numbers() >= Count;
    }));
    QCOMPARE(Seen.size(), Count);
    for (int I = 0; I < Count; ++I)
        QCOMPARE(Seen[I], QString::number(I).rightJustified(8, u'0'));
    QVERIFY(Peak <= RxBacklogMax);
}

void TstSock::errorCodes_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    using S = QAbstractSocket;
    QTest::newRow("refused") << int(S::ConnectionRefusedError) << "Connection refused" << Refused;
    QTest::newRow("reset by the module")
        << int(S::RemoteHostClosedError) << "The remote host closed the connection" << Reset;
    QTest::newRow("timed out") << int(S::SocketTimeoutError) << "Socket operation timed out"
                               << TimedOut;
    QTest::newRow("connect timed out")
        << int(S::NetworkError) << "Connection timed out" << TimedOut;
    QTest::newRow("host unreachable") << int(S::NetworkError) << "Host unreachable" << HostUnreach;
    QTest::newRow("network unreachable")
        << int(S::NetworkError) << "Network unreachable" << NetUnreach;
    QTest::newRow("unknown") << int(S::UnknownSocketError) << "Unknown error" << Other;
}

void TstSock::errorCodes() {
    QFETCH(int, error);
    QFETCH(QString, text);
    QFETCH(int, code);
    QCOMPARE(SockErrorCode(QAbstractSocket::SocketError(error), text), code);
}

void TstSock::orderlyClose_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("sysErr");
    QTest::addColumn<bool>("orderly");
    using S = QAbstractSocket;
    QTest::newRow("closed, error number left over")
        << int(S::RemoteHostClosedError) << Again << true;
    QTest::newRow("closed, error number clear") << int(S::RemoteHostClosedError) << 0 << true;
    QTest::newRow("reset on receive") << int(S::RemoteHostClosedError) << Reset << false;
    QTest::newRow("send after the close") << int(S::RemoteHostClosedError) << Aborted << false;
    QTest::newRow("refused") << int(S::ConnectionRefusedError) << Refused << false;
    QTest::newRow("timed out") << int(S::SocketTimeoutError) << 0 << false;
    QTest::newRow("network") << int(S::NetworkError) << HostUnreach << false;
}

void TstSock::orderlyClose() {
    QFETCH(int, error);
    QFETCH(int, sysErr);
    QFETCH(bool, orderly);
    QCOMPARE(SockOrderlyClose(QAbstractSocket::SocketError(error), sysErr), orderly);
}

QTEST_MAIN(TstSock)
#include "tst_uMainDsSock.moc"
