// The close watch behind "Sock err : " on Windows, fed the dispatcher's socket
// messages by hand in either order, so that what the system would post (a
// reset in the close notice, or only in the read that meets it) is shown
// whatever the system running the test posts itself. The numbers are
// Winsock's own.
#include "platform/uSockSysErr.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTest>

#include <winsock2.h>

#include <windows.h>

#include <cwchar>

namespace {

constexpr int Reset = 10054;
constexpr int Refused = 10061;

// The toolkit's hidden window of this thread, which the socket messages go to.
HWND DispatcherWindow() {
    for (HWND H = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); H;
         H = FindWindowExW(HWND_MESSAGE, H, nullptr, nullptr)) {
        wchar_t Class[128];
        const int N = GetClassNameW(H, Class, 128);
        if (N > 0 && std::wcsncmp(Class, L"QEventDispatcherWin32_Internal_Widget", 37) == 0 &&
            GetWindowThreadProcessId(H, nullptr) == GetCurrentThreadId())
            return H;
    }
    return nullptr;
}

// One socket message as the dispatcher's window procedure hands it on.
void Feed(HWND Window, SOCKET S, int Event, int Error = 0,
          const QByteArray& Type = "windows_dispatcher_MSG") {
    MSG M{};
    M.hwnd = Window;
    M.message = WM_USER;
    M.wParam = WPARAM(S);
    M.lParam = WSAMAKESELECTREPLY(Event, Error);
    qintptr Result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent(Type, &M, &Result);
}

// A connected loopback pair: the program's end and the module's.
struct TPair {
    SOCKET Ours = INVALID_SOCKET;
    SOCKET Theirs = INVALID_SOCKET;
    ~TPair() {
        if (Ours != INVALID_SOCKET)
            closesocket(Ours);
        if (Theirs != INVALID_SOCKET)
            closesocket(Theirs);
    }
};

bool Connect(TPair& P) {
    const SOCKET Listen = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in A{};
    A.sin_family = AF_INET;
    A.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int Len = sizeof A;
    const bool Ok = bind(Listen, reinterpret_cast<sockaddr*>(&A), Len) == 0 &&
                    listen(Listen, 1) == 0 &&
                    getsockname(Listen, reinterpret_cast<sockaddr*>(&A), &Len) == 0 &&
                    (P.Ours = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)) != INVALID_SOCKET &&
                    connect(P.Ours, reinterpret_cast<sockaddr*>(&A), Len) == 0 &&
                    (P.Theirs = accept(Listen, nullptr, nullptr)) != INVALID_SOCKET;
    closesocket(Listen);
    return Ok;
}

// The module ends the connection, with a reset or in order, and the program's
// end has heard of it (bounded: 5 s).
bool End(TPair& P, bool Reset) {
    if (Reset) {
        const linger L{1, 0};
        setsockopt(P.Theirs, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&L), sizeof L);
    }
    closesocket(P.Theirs);
    P.Theirs = INVALID_SOCKET;
    fd_set Read;
    FD_ZERO(&Read);
    FD_SET(P.Ours, &Read);
    timeval Wait{5, 0};
    return select(0, &Read, nullptr, nullptr, &Wait) == 1;
}

// What the error handler would read, with the thread's last error set as
// the toolkit may have left it.
int LastWith(int ThreadError) {
    WSASetLastError(ThreadError);
    return SockSysErrLast();
}

} // namespace

class TstSockSysErr : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        WSADATA Data;
        QCOMPARE(WSAStartup(MAKEWORD(2, 2), &Data), 0);
        // The dispatcher makes its window when it is first asked for a timer.
        QTest::qWait(1);
        QVERIFY(DispatcherWindow());
    }

    void cleanupTestCase() { WSACleanup(); }

    void bothOrders_data() {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("readFirst");
        QTest::addColumn<int>("closeWord"); // the error the close notice carries
        QTest::addColumn<int>("told");      // what the error handler reads
        QTest::newRow("reset, close notice first") << true << false << Reset << Reset;
        QTest::newRow("reset, read first") << true << true << Reset << Reset;
        // Some systems post a reset's close notice without its reason: the
        // socket still tells it.
        QTest::newRow("reset, close notice without a reason") << true << false << 0 << Reset;
        QTest::newRow("orderly close, close notice first") << false << false << 0 << 0;
        QTest::newRow("orderly close, read first") << false << true << 0 << 0;
    }

    // The error handler runs while the toolkit handles the first of the two
    // messages; the second one comes after, and must not stand for the
    // error of what follows (here a refused connection).
    void bothOrders() {
        QFETCH(bool, reset);
        QFETCH(bool, readFirst);
        QFETCH(int, closeWord);
        QFETCH(int, told);
        TPair P;
        QVERIFY(Connect(P));
        SockSysErrWatch(qintptr(P.Ours));
        QVERIFY(End(P, reset));
        const HWND Window = DispatcherWindow();
        if (readFirst)
            Feed(Window, P.Ours, FD_READ);
        else
            Feed(Window, P.Ours, FD_CLOSE, closeWord);
        QCOMPARE(LastWith(0), told);
        if (readFirst)
            Feed(Window, P.Ours, FD_CLOSE, closeWord);
        else
            Feed(Window, P.Ours, FD_READ);
        QCOMPARE(LastWith(Refused), Refused);
    }

    // A message that is not the watched socket's notice at the dispatcher's
    // window tells nothing.
    void otherMessagesTellNothing_data() {
        QTest::addColumn<int>("what");
        QTest::newRow("another socket") << 0;
        QTest::newRow("another window") << 1;
        QTest::newRow("the message before the dispatcher") << 2;
        QTest::newRow("a connection given up") << 3;
    }

    void otherMessagesTellNothing() {
        QFETCH(int, what);
        TPair P;
        QVERIFY(Connect(P));
        SockSysErrWatch(qintptr(P.Ours));
        HWND Window = DispatcherWindow();
        HWND Other = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     nullptr, nullptr);
        QVERIFY(Other);
        switch (what) {
        case 0:
            Feed(Window, P.Ours + 4, FD_CLOSE, Reset);
            break;
        case 1:
            Feed(Other, P.Ours, FD_CLOSE, Reset);
            break;
        case 2:
            Feed(Window, P.Ours, FD_CLOSE, Reset, "windows_generic_MSG");
            break;
        case 3:
            SockSysErrWatch(-1);
            Feed(Window, P.Ours, FD_CLOSE, Reset);
            break;
        }
        DestroyWindow(Other);
        QCOMPARE(LastWith(Refused), Refused);
    }
};

QTEST_MAIN(TstSockSysErr)
#include "tst_uSockSysErr_win.moc"
