#include "ui/uFonts.h"

QStringList UiFontFamilies(const QString& Design) {
    return {Design, QString::fromLatin1(UiFontSubstitute)};
}

QFont UiFont(int PixelSize, bool Bold, const QString& Design) {
    QFont F;
    F.setFamilies(UiFontFamilies(Design));
    F.setPixelSize(PixelSize);
    F.setBold(Bold);
    return F;
}
