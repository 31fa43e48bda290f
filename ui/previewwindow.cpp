// SPDX-License-Identifier: MIT
#include "ui/previewwindow.h"

#include "ui/controlfactory.h"
#include "ui/previewcanvas.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillow {

PreviewWindow::PreviewWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(QStringLiteral("Quillow Preview"));

    mCanvas = new PreviewCanvas;
    mSource = new QLabel(QStringLiteral("No run yet."));
    mSource->setObjectName(QStringLiteral("previewSource"));
    auto* fit = new QPushButton(QStringLiteral("&Fit"));
    fit->setObjectName(QStringLiteral("fit"));
    connect(fit, &QPushButton::clicked, mCanvas, &PreviewCanvas::fit);
    mLegend = new QListWidget;
    mLegend->setObjectName(QStringLiteral("legend"));
    mLegend->setMaximumWidth(200);
    mLegend->setSelectionMode(QAbstractItemView::NoSelection);

    auto* zoomIn = new QAction(this);
    zoomIn->setShortcut(QKeySequence::ZoomIn);
    connect(zoomIn, &QAction::triggered, mCanvas, [this] { mCanvas->zoomBy(1.25); });
    auto* zoomOut = new QAction(this);
    zoomOut->setShortcut(QKeySequence::ZoomOut);
    connect(zoomOut, &QAction::triggered, mCanvas, [this] { mCanvas->zoomBy(0.8); });
    addActions({zoomIn, zoomOut});

    auto* top = new QHBoxLayout;
    top->addWidget(mSource, 1);
    top->addWidget(fit);
    auto* middle = new QHBoxLayout;
    middle->addWidget(mCanvas, 1);
    middle->addWidget(mLegend);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
}

// `view` must not be null; it is read at once. A name's index selects both its colour and its
// count, so names and nameCounts() have to run in the same order.
void PreviewWindow::showRun(std::shared_ptr<const TopView> view, const QString& source) {
    mLegend->clear();
    const RunValues& records = view->records();
    for (std::size_t i = 0; i < records.names.size(); ++i) {
        QPixmap swatch(12, 12);
        swatch.fill(QColor::fromRgb(TopView::colourOf(static_cast<std::uint32_t>(i))));
        mLegend->addItem(new QListWidgetItem(
            QIcon(swatch),
            QStringLiteral("%1 (%2)").arg(toQString(records.names[i])).arg(view->nameCounts()[i])));
    }
    mSource->setText(QStringLiteral("%1 objects, %2").arg(view->size()).arg(source));
    // Moved last, since the lines above still read from `view`.
    mCanvas->setTopView(std::move(view));
}

void PreviewWindow::showProblem(const QString& message) {
    mLegend->clear();
    mSource->setText(message);
    // With no view the canvas drops its ground image and shows its own hint.
    mCanvas->setTopView(nullptr);
}

}  // namespace quillow
