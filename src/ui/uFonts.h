#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The family the fixed layout was drawn for, and the one that stands in where
// it is missing (every Linux desktop). The usual fallbacks run wider and cut
// the captions of fixed-size controls; Carlito keeps every one inside its
// control. scripts/install-deps.sh installs it (fonts-crosextra-carlito).
inline constexpr char UiFontFamily[] = "Segoe UI";
inline constexpr char UiFontSubstitute[] = "Carlito";

// Design family first, then the stand-in.
QStringList UiFontFamilies(const QString& Design = QString::fromLatin1(UiFontFamily));

// A window's font at a pixel size.
QFont UiFont(int PixelSize, bool Bold = false,
             const QString& Design = QString::fromLatin1(UiFontFamily));
