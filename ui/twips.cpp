// SPDX-License-Identifier: MIT
#include "ui/twips.h"

#include <QWidget>

#include <cmath>

namespace quillow {

// Scales layout twips to whole pixels, nearest first, for placing widgets: 100 twips at 96 dpi
// make 6.67, so 7.
int twipsToPixels(int twips, double dpi) {
    return static_cast<int>(std::lround(twips * dpi / kTwipsPerInch));
}

QRect twipsToRect(const QWidget& widget, int left, int top, int width, int height) {
    const double dpiX = widget.logicalDpiX();
    const double dpiY = widget.logicalDpiY();
    // Sizes round apart from positions: at 96 dpi, left 100 and width 100 give 7 + 7 = 14, while
    // left 200 gives 13.
    return {twipsToPixels(left, dpiX), twipsToPixels(top, dpiY), twipsToPixels(width, dpiX),
            twipsToPixels(height, dpiY)};
}

void placeInTwips(QWidget& widget, int left, int top, int width, int height) {
    widget.setGeometry(twipsToRect(widget, left, top, width, height));
}

}  // namespace quillow
