// The close watch behind "Sock err : " on Windows, fed the dispatcher's socket
// notices by hand in either order, so that what Windows posts for a reset
// (the reason in the close notice, which may come before or after the read
// notice whose read meets the reset) is shown whatever the system running
// the test posts itself. The numbers are Winsock's own.
#include "platform/uSockSysErr.h"

#include <QAbstractEventDispatcher>
#include <QTest>

#include <winsock2.h>

#include <windows.h>

#include <cwchar>

namespace {

constexpr int Reset = 10054;
constexpr int Refused = 10061;
// Any number will do: the watch never asks the socket itself.
constexpr SOCKET Sock = 0x1234;

// The toolkit's hidden window of this thread, which the socket notices go to.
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

MSG Notice(HWND Window, SOCKET S, int Event, int Error) {
    MSG M{};
    M.hwnd = Window;
    M.message = WM_USER;
    M.wParam = WPARAM(S);
    M.lParam = WSAMAKESELECTREPLY(Event, Error);
    return M;
}

// A notice as the dispatcher's window procedure hands it on, just before the
// toolkit acts on it.
void Feed(MSG M, const QByteArray& Type = "windows_dispatcher_MSG") {
    qintptr Result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent(Type, &M, &Result);
}

// A notice the system has posted and the toolkit not yet handled.
void Post(const MSG& M) {
    PostMessageW(M.hwnd, M.message, M.wParam, M.lParam);
}

// The posted notices handled, in order, as the dispatcher would (the toolkit
// itself left out: the socket is none of its own).
void HandlePosted(HWND Window) {
    MSG M;
    while (PeekMessageW(&M, Window, WM_USER, WM_USER, PM_REMOVE))
        Feed(M);
}

// What the error handler reads, with the thread's last error set as the
// toolkit may have left it.
int LastWith(int ThreadError) {
    WSASetLastError(ThreadError);
    return SockSysErrLast();
}

} // namespace

class TstSockSysErr : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(DispatcherWindow()); }

    void bothOrders_data() {
        QTest::addColumn<bool>("readFirst");
        QTest::addColumn<int>("closeWord"); // the reason the close notice carries
        QTest::newRow("reset, close notice first") << false << Reset;
        QTest::newRow("reset, read first") << true << Reset;
        QTest::newRow("orderly close, close notice first") << false << 0;
        QTest::newRow("orderly close, read first") << true << 0;
    }

    // The toolkit reports the close while it handles the first of the two
    // notices: the error handler reads the reason then, and the notice
    // handled after it must not stand for the error of what follows (here
    // a refused connection).
    void bothOrders() {
        QFETCH(bool, readFirst);
        QFETCH(int, closeWord);
        const HWND Window = DispatcherWindow();
        SockSysErrWatch(qintptr(Sock));
        const MSG Read = Notice(Window, Sock, FD_READ, 0);
        const MSG Close = Notice(Window, Sock, FD_CLOSE, closeWord);
        Post(readFirst ? Close : Read);
        Feed(readFirst ? Read : Close);
        QCOMPARE(LastWith(0), closeWord);
        HandlePosted(Window);
        QCOMPARE(LastWith(Refused), Refused);
    }

    // Nothing but the watched socket's close notice at the dispatcher's
    // window tells how the connection ended.
    void otherNoticesTellNothing_data() {
        QTest::addColumn<int>("what");
        QTest::newRow("another socket's close notice") << 0;
        QTest::newRow("another window") << 1;
        QTest::newRow("the message before the dispatcher has it") << 2;
        QTest::newRow("a connection given up") << 3;
        QTest::newRow("another socket's close notice waiting") << 4;
        QTest::newRow("a read notice waiting") << 5;
    }

    void otherNoticesTellNothing() {
        QFETCH(int, what);
        const HWND Window = DispatcherWindow();
        const HWND Other = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                           nullptr, nullptr);
        QVERIFY(Other);
        SockSysErrWatch(qintptr(Sock));
        switch (what) {
        case 0:
            Feed(Notice(Window, Sock + 4, FD_CLOSE, Reset));
            break;
        case 1:
            Feed(Notice(Other, Sock, FD_CLOSE, Reset));
            break;
        case 2:
            Feed(Notice(Window, Sock, FD_CLOSE, Reset), "windows_generic_MSG");
            break;
        case 3:
            SockSysErrWatch(-1);
            Feed(Notice(Window, Sock, FD_CLOSE, Reset));
            break;
        case 4:
            Post(Notice(Window, Sock + 4, FD_CLOSE, Reset));
            Feed(Notice(Window, Sock, FD_READ, 0));
            break;
        case 5:
            Post(Notice(Window, Sock, FD_READ, Reset));
            Feed(Notice(Window, Sock, FD_READ, 0));
            break;
        }
        QCOMPARE(LastWith(Refused), Refused);
        HandlePosted(Window);
        DestroyWindow(Other);
    }
};

QTEST_MAIN(TstSockSysErr)
#include "tst_uSockSysErr_win.moc"
