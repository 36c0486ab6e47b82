#include "platform/uMessageBox.h"

#include <QMessageBox>

void MessageBoxShow(QWidget* Parent, const QString& Text) {
    MessageBoxMake(Parent, Text)->exec();
}
