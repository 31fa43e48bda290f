// SPDX-License-Identifier: MIT
#pragma once

#include "preview/topview.h"

#include <QImage>
#include <QWidget>

#include <memory>

namespace quillow {

// The preview's drawing: the top view's ground and dots. The wheel (with or without Ctrl)
// zooms around the cursor, a drag pans, hovering a dot shows what it is.
class PreviewCanvas : public QWidget {
    Q_OBJECT

  public:
    explicit PreviewCanvas(QWidget* parent = nullptr);

    // Shows `view` fitted to the canvas.
    void setTopView(std::shared_ptr<const TopView> view);
    const TopView* topView() const { return mTopView.get(); }

    // Everything in sight.
    void fit();
    void zoomBy(double factor);
    const View& view() const { return mView; }

    QSize sizeHint() const override { return {720, 560}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

  private:
    std::shared_ptr<const TopView> mTopView;
    QImage mGround;  // the top view's ground, made once per run
    QImage mFrame;   // reused from paint to paint
    View mView;
    bool mFitted = false;
    bool mDragging = false;
    QPointF mDragFrom;
};

}  // namespace quillow
