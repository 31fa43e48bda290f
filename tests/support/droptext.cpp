// SPDX-License-Identifier: MIT
#include "support/droptext.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace quillow::testing {

// Sends the drag-enter event first, and the drop only when the target accepted it. Both events
// point to the one QMimeData on this stack, which sendEvent's synchronous delivery keeps alive for
// the handlers.
bool dropText(QWidget& target, QPoint at, const QString& text) {
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &drop);
    return drop.isAccepted();
}

}  // namespace quillow::testing
