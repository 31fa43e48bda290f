// SPDX-License-Identifier: MIT
#include "ui/controlfactory.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>

#include <algorithm>

namespace quillow {
namespace {

// The largest size at which `caption` fits `control`'s fixed width; the control's own size
// when it fits already.
double fittingPoints(const QWidget& control, const QString& caption) {
    constexpr double kSmallestPoints = 6;
    QFont font = control.font();
    if (const auto* label = qobject_cast<const QLabel*>(&control); label && label->wordWrap()) {
        // A wrapping caption must fit the height over the lines it takes.
        const auto linesHeight = [&](const QFont& f) {
            return QFontMetrics(f)
                .boundingRect(QRect(0, 0, control.width(), 1 << 20), Qt::TextWordWrap, caption)
                .height();
        };
        while (font.pointSizeF() > kSmallestPoints && linesHeight(font) > control.height())
            font.setPointSizeF(font.pointSizeF() - 0.5);
        return font.pointSizeF();
    }
    const int chrome =
        control.sizeHint().width() - control.fontMetrics().horizontalAdvance(caption);
    while (font.pointSizeF() > kSmallestPoints &&
           chrome + QFontMetrics(font).horizontalAdvance(caption) > control.width())
        font.setPointSizeF(font.pointSizeF() - 0.5);
    return font.pointSizeF();
}

}  // namespace

void fitCaptionsFont(QWidget& window) {
    if (window.font().pointSizeF() <= 0) return;
    double points = window.font().pointSizeF();
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (!button->testAttribute(Qt::WA_SetFont))
            points = std::min(points, fittingPoints(*button, button->text()));
    for (QLabel* label : window.findChildren<QLabel*>())
        if (!label->testAttribute(Qt::WA_SetFont))
            points = std::min(points, fittingPoints(*label, label->text()));
    QFont smaller = window.font();
    smaller.setPointSizeF(points);
    window.setFont(smaller);
}

void fitOwnCaption(QWidget& button, const QString& caption) {
    if (button.font().pointSizeF() <= 0) return;
    QFont own = button.font();
    own.setPointSizeF(fittingPoints(button, caption));
    button.setFont(own);
}

QWidget* makeClientArea(QMainWindow& window, int width, int height) {
    auto* client = new QWidget(&window);
    client->setFixedSize(twipsToRect(window, 0, 0, width, height).size());
    window.setCentralWidget(client);
    // In the window on every desktop, so that the client area lies where it always does
    // beneath the bar; a global menu would leave the window without one.
    window.menuBar()->setNativeMenuBar(false);
    window.layout()->setSizeConstraint(QLayout::SetFixedSize);
    return client;
}

}  // namespace quillow
