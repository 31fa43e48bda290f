// SPDX-License-Identifier: MIT
// A drop from another program, for the tests of the windows and of the text boxes.
#pragma once

#include <QPoint>
#include <QString>

class QWidget;

namespace quillow::testing {

// Drops `text` on `target` at `at` as a drag from another program would, with the events of
// its arrival and its drop; whether the target took it.
bool dropText(QWidget& target, QPoint at, const QString& text);

}  // namespace quillow::testing
