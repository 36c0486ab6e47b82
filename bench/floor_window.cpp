// The floor for what monitoring may cost: a bare window of the main window's
// size with a 10 ms timer that does nothing. bench/cpu_vs_floor.sh measures
// Dorsena against it.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication App(argc, argv);
    QWidget Window;
    Window.setWindowTitle(QStringLiteral("Dorsena floor"));
    Window.resize(904, 423);
    QTimer Timer;
    Timer.setInterval(10);
    QObject::connect(&Timer, &QTimer::timeout, [] {});
    Timer.start();
    Window.show();
    return App.exec();
}
