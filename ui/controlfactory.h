// SPDX-License-Identifier: MIT
#pragma once

#include "ui/twips.h"

#include <QLatin1String>
#include <QString>
#include <QWidget>

class QMainWindow;

#include <string_view>
#include <utility>

namespace quillow {

struct TwipsRect {
    int left, top, width, height;
};

// A control of kind T named `name`, placed in `parent` at a rectangle given in twips.
template <class T, class... Args>
T* makeControl(QWidget* parent, const char* name, TwipsRect at, Args&&... args) {
    auto* control = new T(std::forward<Args>(args)..., parent);
    control->setObjectName(QLatin1String(name));
    placeInTwips(*control, at.left, at.top, at.width, at.height);
    return control;
}

// Makes `window`'s central widget the client area of `width` x `height` twips, with the menu
// bar above it: the window grows by the bar's height and the client area keeps its size.
QWidget* makeClientArea(QMainWindow& window, int width, int height);

// The layouts' widths were made for a small font. Where a caption of a button or label does
// not fit at the toolkit's default size, the whole window takes the largest size (in half
// points, down to 6) at which every caption fits, rather than cutting captions off.
// Controls with a font of their own keep it.
void fitCaptionsFont(QWidget& window);
// Gives one button a font of its own, small enough for its caption (down to 6 points), so
// that a caption too wide for its button does not shrink the whole window.
void fitOwnCaption(QWidget& button, const QString& caption);

inline QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace quillow
