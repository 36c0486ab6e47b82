#include "platform/uMessageBox.h"

#include <QMessageBox>

std::unique_ptr<QMessageBox> MessageBoxMake(QWidget* Parent, const QString& Text) {
    auto Box = std::make_unique<QMessageBox>(QMessageBox::Warning, QString(), Text, QMessageBox::Ok,
                                             Parent);
    Box->setWindowModality(Qt::ApplicationModal);
    Box->setWindowFlags(Box->windowFlags() | Qt::WindowStaysOnTopHint);
    return Box;
}
