#pragma once

#include <memory>

class QMessageBox;
class QString;
class QWidget;

// The platform's own warning box: warning icon, one OK, no title, modal for
// the whole system (flags 0x1030 on Windows), above every other window; it
// returns when the user has closed it.
void MessageBoxShow(QWidget* Parent, const QString& Text);

// The box MessageBoxShow shows on Linux: modal, warning icon, one OK, no
// title, and above every other window, since it stops the monitoring until
// answered. Windows shows its own box with the same flags.
std::unique_ptr<QMessageBox> MessageBoxMake(QWidget* Parent, const QString& Text);
