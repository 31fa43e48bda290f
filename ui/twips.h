// SPDX-License-Identifier: MIT
#pragma once

#include "heightmap/picture.h"

#include <QRect>

class QWidget;

namespace quillow {

// Layouts are given in twips, 1440 to the inch (kTwipsPerInch, shared with the height map's
// picture), and turned into pixels at the screen's logical DPI.

int twipsToPixels(int twips, double dpi);
// A rectangle in twips as pixels at `widget`'s logical DPI (x by the horizontal DPI, y by
// the vertical).
QRect twipsToRect(const QWidget& widget, int left, int top, int width, int height);
// Places `widget` inside its parent at a rectangle given in twips.
void placeInTwips(QWidget& widget, int left, int top, int width, int height);

}  // namespace quillow
