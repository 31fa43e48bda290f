// SPDX-License-Identifier: MIT
#pragma once

#include "scene/terrain.h"
#include "view3d/camera.h"
#include "view3d/ground.h"
#include "view3d/standins.h"

#include <QOpenGLBuffer>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QOpenGLWidget>
#include <QPointF>

#include <memory>
#include <vector>

namespace quillow {

// The 3-D view's drawing, with OpenGL: the ground as lit triangles and every object as an
// instance of one stand-in tree (one draw call a run of cells), far cells as points, as many
// trees as the renderer draws in a sixtieth of a second (view3d::DetailBudget). Drag to
// orbit, Shift or middle drag to pan, the wheel to zoom towards the pointer; in walk mode the
// arrows or W A S D walk and a drag looks around.
class View3DCanvas : public QOpenGLWidget, protected QOpenGLExtraFunctions {
    Q_OBJECT

  public:
    // Stand-ins given to the graphics card a frame, so that a large run fills in.
    static constexpr std::size_t kUploadPerFrame = std::size_t{1} << 18;

    explicit View3DCanvas(QWidget* parent = nullptr);
    ~View3DCanvas() override;

    // The run's objects; the camera stays where it is.
    void setStandIns(std::shared_ptr<const view3d::StandIns> standIns);
    // The same from the run's values, made stand-ins here: once they are on the graphics card
    // only their cells stay, and they are made again should the card lose them.
    void setRun(std::shared_ptr<const RunValues> values);
    // The ground under them; the camera stays where it is.
    void setGround(scene::TerrainGrid ground);
    const view3d::StandIns* standIns() const { return mStandIns.get(); }

    const view3d::Camera& camera() const { return mCamera; }
    void setCamera(const view3d::Camera& camera);
    // Frames the ground and every object.
    void home();
    void setWalking(bool on);
    bool walking() const { return mCamera.walking(); }

    // What is drawn: "10,000 objects as trees", or how many are points.
    QString detailText() const;
    // Why nothing can be drawn, once OpenGL has refused; empty while it draws.
    QString problem() const { return mProblem; }

    QSize sizeHint() const override { return {800, 600}; }

  signals:
    void detailChanged(const QString& text);
    void cameraChanged();
    void walkingChanged(bool on);

  protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool buildPrograms();
    void uploadGround();
    void uploadStandIns();
    void showStandIns(std::shared_ptr<const view3d::StandIns> standIns);
    void planGround();
    void drawGround(const QMatrix4x4& viewProjection);
    void drawStandIns(const view3d::Mat4& viewProjection);
    // Points attributes 2 to 4 at the stand-ins from `first` on.
    void setInstanceAttributes(std::size_t first);
    // Frees what the context holds, with it current; the context's end calls it too.
    void releaseGl();
    double eyeHeight() const;
    double groundAt(double x, double z) const;
    view3d::Box3 sceneBounds() const;
    void changed();

    view3d::Camera mCamera;
    bool mFramed = false;  // the camera has been placed (framed or restored)
    std::shared_ptr<const view3d::StandIns> mStandIns;
    std::shared_ptr<const RunValues> mValues;  // setRun's, to make the stand-ins again
    scene::TerrainGrid mGroundGrid;
    view3d::GroundMesh mGround;
    // The ground's level of detail as last planned: each piece's step, and the indices drawn.
    std::vector<std::uint8_t> mGroundSteps;
    std::size_t mGroundDrawn = 0;
    view3d::TreeShape mShape;
    view3d::DetailPlan mPlan;
    // How many trees a frame draws, after how long the last ones took.
    view3d::DetailBudget mBudget{25'000, 1.0 / 60};
    QString mLastDetail;
    QString mProblem;

    bool mGlReady = false;
    bool mGroundDirty = false;
    bool mGroundIndicesDirty = false;
    bool mStandInsDirty = false;
    std::size_t mUploaded = 0;  // stand-ins on the card
    // Made and freed with the context current.
    std::unique_ptr<QOpenGLShaderProgram> mGroundProgram;
    std::unique_ptr<QOpenGLShaderProgram> mTreeProgram;
    std::unique_ptr<QOpenGLShaderProgram> mPointProgram;
    QOpenGLVertexArrayObject mGroundVao;
    QOpenGLVertexArrayObject mTreeVao;
    QOpenGLVertexArrayObject mPointVao;
    QOpenGLBuffer mGroundVertices{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer mGroundIndices{QOpenGLBuffer::IndexBuffer};
    QOpenGLBuffer mShapeVertices{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer mShapeIndices{QOpenGLBuffer::IndexBuffer};
    QOpenGLBuffer mInstances{QOpenGLBuffer::VertexBuffer};

    // glMultiDrawArrays, from desktop OpenGL 1.4 on; none on OpenGL ES.
    using MultiDrawArrays = void(QOPENGLF_APIENTRYP)(GLenum, const GLint*, const GLsizei*, GLsizei);
    MultiDrawArrays mMultiDrawArrays = nullptr;
    std::vector<GLint> mFirsts;
    std::vector<GLsizei> mCounts;

    enum class Drag { None, Orbit, Pan };
    Drag mDrag = Drag::None;
    QPointF mDragFrom;
};

}  // namespace quillow
