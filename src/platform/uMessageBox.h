#pragma once

class QString;
class QWidget;

// The platform's own warning box: warning icon, one OK, no title, modal for
// the whole system (flags 0x1030 on Windows), above every other window; it
// returns when the user has closed it.
void MessageBoxShow(QWidget* Parent, const QString& Text);
