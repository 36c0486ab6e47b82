#include "ui/uError.h"

#include "ui/uFonts.h"

#include <QLabel>

TfError* fError = nullptr;

TfError::TfError(QWidget* Parent) : QWidget(Parent) {
    // A title but no system menu and no minimise, maximise or close button:
    // only an information hides the overlay.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    // The alarm must not take the keyboard away from the main window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("Dorsena - Error"));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFont(UiFont(12));
    resize(250, 159);

    lbl1 = new QLabel(this);
    lbl1->setFont(UiFont(67, true));
    QPalette Pal = lbl1->palette();
    Pal.setColor(QPalette::WindowText, Qt::red);
    lbl1->setPalette(Pal);
    // On the button-face background a label would take the button text colour.
    lbl1->setForegroundRole(QPalette::WindowText);
    lbl1->move(32, 32);
    lbl1->adjustSize();
    // A native window from the start, so its frame is known before the first
    // showing and the outer width can be set exactly.
    winId();
}
