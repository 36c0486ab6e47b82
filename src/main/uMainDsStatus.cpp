// Status line and error overlay.
#include "main/uMainDs.h"

#include "ui/uError.h"

#include <QLabel>

void TfMainDs::SttInfoStr(char T, const QString& S) {
    if (T == SttError) {
        if (fError) {
            fError->lbl1->setText(S);
            fError->lbl1->adjustSize();
            // Outer width = label + 100; resize() keeps the left edge, so a
            // visible overlay grows to the right.
            const int Frame = fError->frameGeometry().width() - fError->width();
            fError->resize(qMax(1, fError->lbl1->width() + 100 - Frame), fError->height());
            if (fError->isHidden())
                MonitorState.TmErrShow = Now() + ErrShowMs;
            // Showing brings a hidden one to the front anyway.
            if (fError->isVisible())
                fError->raise();
        }
    } else {
        // clear() repaints even an empty label, and every answer lands here.
        if (!lblErr->text().isEmpty())
            lblErr->clear();
        if (fError && fError->isVisible())
            fError->hide();
        MonitorState.TmErrShow = NeverTime;
    }
    lblSttInfo->setText(S);
    HistStatus(T, S);
}
