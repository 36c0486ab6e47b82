#include "platform/uStopRequest.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A signal handler may do next to nothing: it writes a byte, which the event
// loop then reads.
int Pipe[2] = {-1, -1};

void OnSignal(int) {
    const char Byte = 1;
    [[maybe_unused]] const ssize_t R = ::write(Pipe[1], &Byte, 1);
}

} // namespace

void StopRequestWatch(std::function<void()> OnStop) {
    if (Pipe[0] >= 0 || ::pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* Notifier = new QSocketNotifier(Pipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(Notifier, &QSocketNotifier::activated, Notifier,
                     [Notifier, OnStop = std::move(OnStop)] {
                         char Byte = 0;
                         while (::read(Pipe[0], &Byte, 1) > 0) {
                         }
                         Notifier->setEnabled(false);
                         OnStop();
                     });
    struct sigaction Action = {};
    Action.sa_handler = OnSignal;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &Action, nullptr);
    sigaction(SIGINT, &Action, nullptr);
}
