// SPDX-License-Identifier: MIT
#pragma once

#include "preview/topview.h"

#include <QWidget>

#include <memory>

class QLabel;
class QListWidget;

namespace quillow {

class PreviewCanvas;

// "View → Preview": the last run from above, with a legend of the names and their colours,
// and "Fit". One window for both of the program's windows.
class PreviewWindow : public QWidget {
    Q_OBJECT

  public:
    explicit PreviewWindow(QWidget* parent = nullptr);

    // Shows `view`; `source` says where the run came from.
    void showRun(std::shared_ptr<const TopView> view, const QString& source);
    // Shows no run, only why: a Text1 that does not read, for one.
    void showProblem(const QString& message);

    PreviewCanvas& canvas() const { return *mCanvas; }

  private:
    PreviewCanvas* mCanvas = nullptr;
    QLabel* mSource = nullptr;
    QListWidget* mLegend = nullptr;
};

}  // namespace quillow
