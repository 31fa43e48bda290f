// SPDX-License-Identifier: MIT
#include "ui/view3dcanvas.h"

#include "core/parallel/threadcount.h"
#include "preview/topview.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLocale>
#include <QMatrix4x4>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quillow {
namespace {

// GLSL 3.30 on desktop OpenGL, 3.00 on OpenGL ES: the same language for what is used here.
QByteArray versioned(QOpenGLContext* context, const char* source) {
    // GLSL wants the version line before all other code, so it is put in front here and the
    // sources carry none. OpenGL ES gives fragment shaders no default precision for floats, hence
    // the second line there.
    QByteArray text =
        context->isOpenGLES() ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
    return text + source;
}

// Turns v by the unit quaternion q.
constexpr const char* kRotate = R"(
vec3 rotate(vec4 q, vec3 v) {
    vec3 t = 2.0 * cross(q.xyz, v);
    return v + q.w * t + cross(q.xyz, t);
}
)";

// Put in front of the fragment shaders that call lit(). abs() lights both sides of a surface
// alike, so the direction a normal points along its line does not matter. Brightness runs from
// 0.35 for a surface edge-on to the light up to 0.35 + 0.65 = 1.0 for one facing it.
constexpr const char* kLight = R"(
vec3 lit(vec3 colour, vec3 normal) {
    vec3 light = normalize(vec3(0.35, 1.0, 0.55));
    float diffuse = abs(dot(normalize(normal), light));
    return colour * (0.35 + 0.65 * diffuse);
}
)";

// vHeight is the height as a share of the range: with a range of 10 to 30, a point at 15 gives
// 0.25. Flat ground has no range to divide by and gets 0, the low colour.
constexpr const char* kGroundVertex = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
uniform mat4 viewProjection;
uniform vec2 heightRange;
out vec3 vNormal;
out float vHeight;
void main() {
    gl_Position = viewProjection * vec4(position, 1.0);
    vNormal = normal;
    vHeight = heightRange.y > heightRange.x
                  ? (position.y - heightRange.x) / (heightRange.y - heightRange.x) : 0.0;
}
)";

// Low ground green, high ground brown.
constexpr const char* kGroundFragment = R"(
in vec3 vNormal;
in float vHeight;
out vec4 colour;
void main() {
    vec3 low = vec3(0.36, 0.56, 0.27);
    vec3 high = vec3(0.62, 0.53, 0.40);
    colour = vec4(lit(mix(low, high, clamp(vHeight, 0.0, 1.0)), vNormal), 1.0);
}
)";

constexpr const char* kTreeVertex = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec4 footAndHeight;
layout(location = 3) in vec4 rotation;
layout(location = 4) in vec4 nameColour;
uniform mat4 viewProjection;
uniform int crownFirst;
out vec3 vNormal;
out vec3 vColour;
void main() {
    vec4 q = normalize(rotation);
    vec3 p = footAndHeight.xyz + rotate(q, position * footAndHeight.w);
    gl_Position = viewProjection * vec4(p, 1.0);
    vNormal = rotate(q, normal);
    vColour = gl_VertexID >= crownFirst ? nameColour.rgb : vec3(0.45, 0.31, 0.18);
}
)";

constexpr const char* kShadedFragment = R"(
in vec3 vNormal;
in vec3 vColour;
out vec4 colour;
void main() { colour = vec4(lit(vColour, vNormal), 1.0); }
)";

// A far object: a dot in its name's colour, at the middle of its crown.
constexpr const char* kPointVertex = R"(
layout(location = 2) in vec4 footAndHeight;
layout(location = 3) in vec4 rotation;
layout(location = 4) in vec4 nameColour;
uniform mat4 viewProjection;
out vec3 vColour;
void main() {
    vec3 p = footAndHeight.xyz + rotate(normalize(rotation), vec3(0.0, 0.6 * footAndHeight.w, 0.0));
    gl_Position = viewProjection * vec4(p, 1.0);
    gl_PointSize = 2.0;
    vColour = nameColour.rgb;
}
)";

// No lighting here: a point has no surface and so no normal to light it by.
constexpr const char* kPointFragment = R"(
in vec3 vColour;
out vec4 colour;
void main() { colour = vec4(vColour, 1.0); }
)";

// QMatrix4x4 stores its values column by column, so toFloats() must deliver them in that order.
// Writing through data() also makes Qt treat the matrix as a general one instead of the identity
// it was constructed as.
QMatrix4x4 toQt(const view3d::Mat4& m) {
    QMatrix4x4 q;
    const auto f = m.toFloats();
    std::copy(f.begin(), f.end(), q.data());
    return q;
}

// With a buffer bound, OpenGL reads the pointer argument of glVertexAttribPointer as a byte offset
// into that buffer.
const void* offsetOf(std::size_t bytes) { return reinterpret_cast<const void*>(bytes); }

constexpr GLenum kProgramPointSize = 0x8642;  // GL_PROGRAM_POINT_SIZE, desktop OpenGL only

}  // namespace

View3DCanvas::View3DCanvas(QWidget* parent) : QOpenGLWidget(parent), mShape(view3d::treeShape(6)) {
    setObjectName(QStringLiteral("view3dCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    // The format has to be set before the widget is first shown, when its context is made. The
    // versions match the shader headers: 3.3 core for 330, and 3.0 for 300 es.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setDepthBufferSize(24);
    if (QOpenGLContext::openGLModuleType() == QOpenGLContext::LibGL) {
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
    } else {
        format.setVersion(3, 0);
    }
    setFormat(format);
}

// Runs here because the QOpenGLWidget part, which owns the context, is destroyed after this body.
View3DCanvas::~View3DCanvas() { releaseGl(); }

void View3DCanvas::releaseGl() {
    // The program pointer tells whether initializeGL() has run since the last release. If not,
    // there is nothing to free and perhaps no context to make current, so a second call does
    // nothing.
    if (!mGroundProgram) return;
    // The context outlives this part of the widget: it must not call back into it.
    disconnect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &View3DCanvas::releaseGl);
    // OpenGL objects can be freed only while their context, or one sharing with it, is current.
    makeCurrent();
    mGroundVao.destroy();
    mTreeVao.destroy();
    mPointVao.destroy();
    mGroundVertices.destroy();
    mGroundIndices.destroy();
    mShapeVertices.destroy();
    mShapeIndices.destroy();
    mInstances.destroy();
    mGroundProgram.reset();
    mTreeProgram.reset();
    mPointProgram.reset();
    // Until initializeGL() runs again, paintGL() only clears the background.
    mGlReady = false;
    doneCurrent();
}

void View3DCanvas::setStandIns(std::shared_ptr<const view3d::StandIns> standIns) {
    mValues.reset();
    showStandIns(std::move(standIns));
}

void View3DCanvas::setRun(std::shared_ptr<const RunValues> values) {
    std::shared_ptr<const view3d::StandIns> standIns;
    if (values)
        standIns = std::make_shared<const view3d::StandIns>(
            view3d::standInsOf(*values, &TopView::colourOf, 0.25, availableThreads()));
    showStandIns(std::move(standIns));
    mValues = std::move(values);
}

void View3DCanvas::showStandIns(std::shared_ptr<const view3d::StandIns> standIns) {
    mStandIns = std::move(standIns);
    mStandInsDirty = true;
    mUploaded = 0;
    mPlan = {};
    // Only the first scene sets the camera; later ones leave the user's viewpoint alone.
    if (!mFramed) home();
    update();
}

void View3DCanvas::setGround(scene::TerrainGrid ground) {
    view3d::GroundMesh mesh = view3d::meshOf(ground);
    // A press keeps the grid's points: only their heights and normals go to the card again.
    mGroundIndicesDirty = mesh.columns != mGround.columns || mesh.rows != mGround.rows;
    mGroundGrid = std::move(ground);
    mGround = std::move(mesh);
    mGroundDirty = true;
    update();
}

void View3DCanvas::setCamera(const view3d::Camera& camera) {
    mCamera = camera;
    mFramed = true;
    update();
}

view3d::Box3 View3DCanvas::sceneBounds() const {
    view3d::Box3 box = mGround.bounds;
    if (mStandIns) box.addBox(mStandIns->bounds);
    return box;
}

void View3DCanvas::home() {
    const view3d::Box3 box = sceneBounds();
    if (box.empty()) return;
    const bool wasWalking = mCamera.walking();
    // Before the widget has a height, a 4:3 shape stands in for its aspect and avoids a division
    // by zero.
    mCamera.frame(box, height() > 0 ? double(width()) / height() : 4.0 / 3);
    mFramed = true;
    if (wasWalking) emit walkingChanged(false);
    changed();
}

double View3DCanvas::eyeHeight() const {
    return mStandIns && mStandIns->size() > 0 ? mStandIns->unitHeight * 0.5
                                              : std::max(sceneBounds().radius() * 0.005, 0.1);
}

double View3DCanvas::groundAt(double x, double z) const {
    return mGroundGrid.pointCount() > 0 ? mGroundGrid.heightAt(x, z) : 0;
}

void View3DCanvas::setWalking(bool on) {
    // Setting the state it already has does nothing, so walkingChanged is emitted here for a real
    // change only.
    if (on == mCamera.walking()) return;
    const auto ground = [this](double x, double z) { return groundAt(x, z); };
    if (on)
        mCamera.startWalking(ground, eyeHeight());
    else
        mCamera.stopWalking();
    emit walkingChanged(on);
    changed();
}

void View3DCanvas::changed() {
    update();
    emit cameraChanged();
}

// The order of the tests matters: an OpenGL problem comes before all counts, and an unfinished
// upload before the plan, which covers objects not yet drawn. paintGL() compares this text with
// the last one to decide whether to emit it.
QString View3DCanvas::detailText() const {
    if (!mProblem.isEmpty()) return mProblem;
    const QLocale locale;
    const std::size_t total = mStandIns ? mStandIns->size() : 0;
    if (total == 0) return QStringLiteral("No objects.");
    if (mUploaded < total)
        return QStringLiteral("Drawing %1 of %2 objects…")
            .arg(locale.toString(qulonglong(mUploaded)), locale.toString(qulonglong(total)));
    if (!mPlan.reduced())
        return QStringLiteral("%1 objects, each as a tree.")
            .arg(locale.toString(qulonglong(total)));
    QString text =
        QStringLiteral("%1 objects: the %2 nearest as trees, %3 farther as points")
            .arg(locale.toString(qulonglong(total)), locale.toString(qulonglong(mPlan.treeCount)),
                 locale.toString(qulonglong(mPlan.pointCount)));
    if (mPlan.pointsDrawn < mPlan.pointCount)
        text += QStringLiteral(", %1 of them drawn, about one a pixel")
                    .arg(locale.toString(qulonglong(mPlan.pointsDrawn)));
    return text + QLatin1Char('.');
}

bool View3DCanvas::buildPrograms() {
    QOpenGLContext* gl = context();
    const QByteArray rotate = kRotate;
    const QByteArray light = kLight;
    const auto build = [&](QOpenGLShaderProgram& program, const QByteArray& vertex,
                           const QByteArray& fragment) {
        return program.addShaderFromSourceCode(QOpenGLShader::Vertex, versioned(gl, vertex)) &&
               program.addShaderFromSourceCode(QOpenGLShader::Fragment, versioned(gl, fragment)) &&
               program.link();
    };
    // Each helper goes in front of the source that calls it, since GLSL needs a function declared
    // before use. The first failure skips the builds after it.
    return build(*mGroundProgram, kGroundVertex, light + kGroundFragment) &&
           build(*mTreeProgram, rotate + kTreeVertex, light + kShadedFragment) &&
           build(*mPointProgram, rotate + kPointVertex, kPointFragment);
}

void View3DCanvas::initializeGL() {
    initializeOpenGLFunctions();
    mGroundProgram = std::make_unique<QOpenGLShaderProgram>();
    mTreeProgram = std::make_unique<QOpenGLShaderProgram>();
    mPointProgram = std::make_unique<QOpenGLShaderProgram>();
    // The context can go before the widget does, for instance when the widget moves to another
    // top-level window. The objects are then freed in time, and initializeGL() runs again for the
    // new context.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &View3DCanvas::releaseGl);
    if (!buildPrograms()) {
        QString log;
        // Takes the first log that says something; programs not reached by the build have an empty
        // one.
        for (const auto* p : {mGroundProgram.get(), mTreeProgram.get(), mPointProgram.get()})
            if (log.isEmpty()) log = p->log().trimmed();
        mProblem = QStringLiteral("OpenGL cannot draw the view: %1").arg(log);
        emit detailChanged(mProblem);
        return;
    }
    mGroundVao.create();
    mGroundVertices.create();
    mGroundIndices.create();
    // The vertex array object records the attribute pointers and the index buffer bound while it
    // is bound, so drawing later needs only the object itself. That is why it is released with the
    // index buffer still bound.
    mGroundVao.bind();
    mGroundVertices.bind();
    mGroundIndices.bind();
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    // Six floats make a vertex, 24 bytes: the position at byte 0 and the normal at byte 12.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, offsetOf(0));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, offsetOf(12));
    mGroundVao.release();

    mShapeVertices.create();
    mShapeIndices.create();
    mInstances.create();
    mTreeVao.create();
    mTreeVao.bind();
    mShapeVertices.bind();
    // The tree shape does not change, so it is uploaded once here; only the instances change
    // later.
    mShapeVertices.allocate(mShape.vertices.data(),
                            static_cast<int>(mShape.vertices.size() * sizeof(float)));
    mShapeIndices.bind();
    mShapeIndices.allocate(mShape.indices.data(),
                           static_cast<int>(mShape.indices.size() * sizeof(std::uint16_t)));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, offsetOf(0));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, offsetOf(12));
    mInstances.bind();
    for (GLuint a = 2; a <= 4; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    setInstanceAttributes(0);
    mTreeVao.release();

    mPointVao.create();
    mPointVao.bind();
    mInstances.bind();
    for (GLuint a = 2; a <= 4; ++a) glEnableVertexAttribArray(a);
    setInstanceAttributes(0);
    mPointVao.release();

    // OpenGL ES has no such call in its core, so the pointer is looked up on desktop only; where
    // it is null, drawStandIns() draws range by range.
    if (!context()->isOpenGLES())
        mMultiDrawArrays =
            reinterpret_cast<MultiDrawArrays>(context()->getProcAddress("glMultiDrawArrays"));
    mGlReady = true;
    // The buffers just created are empty, so everything is marked for upload, even what a former
    // context already held.
    mGroundDirty = mGroundIndicesDirty = true;
    mStandInsDirty = true;
    mUploaded = 0;
}

void View3DCanvas::setInstanceAttributes(std::size_t first) {
    const std::size_t base = first * sizeof(view3d::StandIn);
    constexpr GLsizei stride = sizeof(view3d::StandIn);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, offsetOf(base));
    glVertexAttribPointer(3, 4, GL_SHORT, GL_TRUE, stride,
                          offsetOf(base + offsetof(view3d::StandIn, rotation)));
    glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          offsetOf(base + offsetof(view3d::StandIn, colour)));
}

void View3DCanvas::uploadGround() {
    if (!mGroundDirty) return;
    mGroundDirty = false;
    const int vertexBytes = static_cast<int>(mGround.vertices.size() * sizeof(float));
    mGroundVertices.bind();
    // Storage of the right size is written over; a new grid or a different size needs new storage.
    if (mGroundIndicesDirty || mGroundVertices.size() != vertexBytes)
        mGroundVertices.allocate(mGround.vertices.data(), vertexBytes);
    else
        mGroundVertices.write(0, mGround.vertices.data(), vertexBytes);
    // The level of detail moves some of the heights: planned again for the new ones.
    mGroundSteps.clear();
    if (mGroundIndicesDirty) {
        mGroundIndicesDirty = false;
        // The index buffer binding belongs to the vertex array object, so that is bound first;
        // otherwise the binding would go to whichever object was current.
        mGroundVao.bind();
        mGroundIndices.bind();
        mGroundIndices.allocate(mGround.indices.data(),
                                static_cast<int>(mGround.indices.size() * sizeof(std::uint32_t)));
        mGroundDrawn = mGround.indices.size();
        mGroundVao.release();
    }
}

void View3DCanvas::uploadStandIns() {
    const std::size_t total = mStandIns ? mStandIns->size() : 0;
    mInstances.bind();
    if (mStandInsDirty && total > 0 && mStandIns->items.empty()) {
        // Let go once on the card, which has lost them: made again from the run's values.
        if (!mValues) return;
        auto again = std::make_shared<view3d::StandIns>(
            view3d::standInsOf(*mValues, &TopView::colourOf, 0.25, availableThreads()));
        mStandIns = std::move(again);
    }
    if (mStandInsDirty) {
        mStandInsDirty = false;
        mUploaded = 0;
        // Reserves room for them all without data; the writes below then fill it from the front.
        mInstances.allocate(static_cast<int>(total * sizeof(view3d::StandIn)));
    }
    if (mUploaded >= total) return;
    // A part a frame: the first frame comes at once and the rest fills in.
    const std::size_t part = std::min(kUploadPerFrame, total - mUploaded);
    mInstances.write(static_cast<int>(mUploaded * sizeof(view3d::StandIn)),
                     mStandIns->items.data() + mUploaded,
                     static_cast<int>(part * sizeof(view3d::StandIn)));
    mUploaded += part;
    // Only when the run's values are at hand can the list be made again, so only then is it
    // dropped. The new object leaves items empty, which the test at the top recognises, and
    // carries the total in count.
    if (mUploaded == total && mValues) {
        // The card holds them now; the view keeps what it plans the frames with.
        auto cells = std::make_shared<view3d::StandIns>();
        cells->count = total;
        cells->cellStart = mStandIns->cellStart;
        cells->cellBounds = mStandIns->cellBounds;
        cells->cellColumns = mStandIns->cellColumns;
        cells->cellRows = mStandIns->cellRows;
        cells->unitHeight = mStandIns->unitHeight;
        cells->bounds = mStandIns->bounds;
        mStandIns = std::move(cells);
    }
}

void View3DCanvas::planGround() {
    // Far off, quads of a pixel or two cost the renderer as much as large ones: coarser pieces
    // look the same there. Planned again only when a piece changes its step.
    const double pixelsPerUnit =
        height() / (2 * std::tan(view3d::Camera::kFovYDegrees * 3.14159265358979 / 360));
    std::vector<std::uint8_t> steps = view3d::groundSteps(mGround, mCamera.eye(), pixelsPerUnit);
    // uploadGround() clears mGroundSteps, so new heights get past this test even if the camera has
    // not moved.
    if (steps == mGroundSteps) return;
    mGroundSteps = steps;
    const view3d::GroundDetail detail = view3d::groundDetail(mGround, std::move(steps));
    // Starts from the mesh's own heights each time, so vertices moved by an earlier plan return to
    // their place. The + 1 picks y: with six floats a vertex, the height of vertex 7 is float 43.
    std::vector<float> vertices = mGround.vertices;
    for (std::size_t k = 0; k < detail.moved.size(); ++k)
        vertices[detail.moved[k] * view3d::GroundMesh::kFloatsPerVertex + 1] =
            detail.movedHeights[k];
    mGroundVertices.bind();
    mGroundVertices.write(0, vertices.data(), static_cast<int>(vertices.size() * sizeof(float)));
    mGroundVao.bind();
    mGroundIndices.bind();
    // write() does not enlarge the buffer, so the plan must fit in the storage uploadGround()
    // allocated for the full mesh.
    mGroundIndices.write(0, detail.indices.data(),
                         static_cast<int>(detail.indices.size() * sizeof(std::uint32_t)));
    mGroundVao.release();
    // A coarser plan is shorter; counting its own indices keeps the leftovers behind it in the
    // buffer from being drawn.
    mGroundDrawn = detail.indices.size();
}

void View3DCanvas::drawGround(const QMatrix4x4& viewProjection) {
    if (mGround.empty()) return;
    planGround();
    mGroundProgram->bind();
    mGroundProgram->setUniformValue("viewProjection", viewProjection);
    mGroundProgram->setUniformValue("heightRange",
                                    QVector2D(static_cast<float>(mGround.bounds.min.y),
                                              static_cast<float>(mGround.bounds.max.y)));
    mGroundVao.bind();
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mGroundDrawn), GL_UNSIGNED_INT, nullptr);
    mGroundVao.release();
}

void View3DCanvas::drawStandIns(const view3d::Mat4& viewProjection) {
    if (!mStandIns || mUploaded == 0) return;
    const double pixelsPerUnit =
        height() / (2 * std::tan(view3d::Camera::kFovYDegrees * 3.14159265358979 / 360));
    mPlan = view3d::planDetail(*mStandIns, mCamera.eye(), mBudget.trees(), &viewProjection,
                               pixelsPerUnit);
    // Cuts a range to what has been uploaded: with 100 uploaded, 20 from 90 on become 10. For a
    // range from 120 on, end is 100, and the test gives 0 where the unsigned subtraction would
    // wrap.
    const auto clipped = [this](const view3d::DrawRange& r) {
        const std::size_t end = std::min<std::size_t>(r.first + std::size_t{r.count}, mUploaded);
        return end > r.first ? end - r.first : 0;
    };
    mTreeProgram->bind();
    mTreeProgram->setUniformValue("viewProjection", toQt(viewProjection));
    mTreeProgram->setUniformValue("crownFirst", static_cast<GLint>(mShape.crownFirst));
    mTreeVao.bind();
    mInstances.bind();
    // The far side of every cone and trunk is hidden by its near side: the renderer need
    // not fill it.
    glEnable(GL_CULL_FACE);
    for (const view3d::DrawRange& r : mPlan.trees) {
        const std::size_t count = clipped(r);
        if (count == 0) continue;
        setInstanceAttributes(r.first);
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(mShape.indices.size()),
                                GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(count));
    }
    // Off again because the ground of the next frame is drawn with both its sides.
    glDisable(GL_CULL_FACE);
    mTreeVao.release();
    if (mPlan.points.empty()) return;
    // Desktop OpenGL ignores gl_PointSize unless this is enabled; OpenGL ES always uses it and has
    // no such switch.
    if (!context()->isOpenGLES()) glEnable(kProgramPointSize);
    mPointProgram->bind();
    mPointProgram->setUniformValue("viewProjection", toQt(viewProjection));
    mPointVao.bind();
    // Members rather than locals, so their memory is used again from frame to frame.
    mFirsts.clear();
    mCounts.clear();
    for (const view3d::DrawRange& r : mPlan.points) {
        const std::size_t count = clipped(r);
        if (count == 0) continue;
        mFirsts.push_back(static_cast<GLint>(r.first));
        mCounts.push_back(static_cast<GLsizei>(count));
    }
    // One call for all the cells where desktop OpenGL has it: a software renderer pays for
    // each call.
    if (mMultiDrawArrays) {
        mMultiDrawArrays(GL_POINTS, mFirsts.data(), mCounts.data(),
                         static_cast<GLsizei>(mFirsts.size()));
    } else {
        for (std::size_t k = 0; k < mFirsts.size(); ++k)
            glDrawArrays(GL_POINTS, mFirsts[k], mCounts[k]);
    }
    mPointVao.release();
}

void View3DCanvas::paintGL() {
    glClearColor(0.66f, 0.78f, 0.90f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!mGlReady) return;
    QElapsedTimer timer;
    timer.start();
    glEnable(GL_DEPTH_TEST);
    uploadGround();
    uploadStandIns();
    const double aspect = height() > 0 ? double(width()) / height() : 1;
    // At least 1, so an empty or tiny scene still gives the projection a usable depth.
    const double radius = std::max(sceneBounds().radius(), 1.0);
    const view3d::Mat4 viewProjection = mCamera.projection(aspect, radius) * mCamera.view();
    drawGround(toQt(viewProjection));
    // The trees are timed to their end, so that the budget follows what the renderer really
    // takes for them, whatever the ground costs.
    const bool timed = mStandIns && mUploaded > 0;
    // OpenGL queues its work, so the clock alone would measure only the queuing. The first
    // glFinish() waits out the ground, the second the trees and points; what lies between goes to
    // the budget in seconds.
    if (timed) glFinish();
    const qint64 treesStart = timer.nsecsElapsed();
    drawStandIns(viewProjection);
    if (timed) {
        glFinish();
        mBudget.frameTook(static_cast<double>(timer.nsecsElapsed() - treesStart) * 1e-9,
                          mPlan.treeCount, mPlan.reduced());
    }
    const QString detail = detailText();
    // Emitted only when the text differs, as frames come far more often than changes.
    if (detail != mLastDetail) {
        mLastDetail = detail;
        emit detailChanged(detail);
    }
    if (mStandIns && mUploaded < mStandIns->size()) update();
}

// The middle button, or the left one with Shift, pans; the left alone orbits. Shift is read at the
// press, so pressing or letting go of it later does not switch the drag.
void View3DCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton ||
        (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier)))
        mDrag = Drag::Pan;
    else if (event->button() == Qt::LeftButton)
        mDrag = Drag::Orbit;
    else
        return QOpenGLWidget::mousePressEvent(event);
    mDragFrom = event->position();
}

void View3DCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (mDrag == Drag::None) return QOpenGLWidget::mouseMoveEvent(event);
    const QPointF delta = event->position() - mDragFrom;
    // The start moves along with the mouse, so each event applies just the distance since the one
    // before.
    mDragFrom = event->position();
    if (mDrag == Drag::Orbit)
        mCamera.orbit(delta.x(), delta.y());
    else
        mCamera.pan(delta.x(), delta.y(), height());
    changed();
}

void View3DCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (mDrag == Drag::None) return QOpenGLWidget::mouseReleaseEvent(event);
    mDrag = Drag::None;
}

void View3DCanvas::wheelEvent(QWheelEvent* event) {
    // Qt gives 120 for one notch of a usual wheel. One notch forward passes a factor of 1.2, two
    // 1.44, and one back about 0.83; finer devices give fractions of a step.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) return;
    mCamera.zoomToward(event->position().x(), event->position().y(), width(), height(),
                       std::pow(1.2, steps));
    // Zooming moves the eye regardless of the terrain, so a walk of no distance follows, giving
    // the camera the ground and eye height again.
    if (mCamera.walking())
        mCamera.walk(
            0, 0, [this](double x, double z) { return groundAt(x, z); }, eyeHeight());
    changed();
}

// Home works in both modes. The other keys act only while walking and otherwise go to the base
// class, so that the parent widget can still use them.
void View3DCanvas::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Home) {
        home();
        return;
    }
    if (!mCamera.walking()) return QOpenGLWidget::keyPressEvent(event);
    double ahead = 0, aside = 0;
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_W:
            ahead = 1;
            break;
        case Qt::Key_Down:
        case Qt::Key_S:
            ahead = -1;
            break;
        case Qt::Key_Left:
        case Qt::Key_A:
            aside = -1;
            break;
        case Qt::Key_Right:
        case Qt::Key_D:
            aside = 1;
            break;
        case Qt::Key_Escape:
            setWalking(false);
            return;
        default:
            return QOpenGLWidget::keyPressEvent(event);
    }
    // A stride of about the eye's height, three with Shift.
    const double stride = eyeHeight() * ((event->modifiers() & Qt::ShiftModifier) ? 3 : 1);
    mCamera.walk(
        ahead * stride, aside * stride, [this](double x, double z) { return groundAt(x, z); },
        eyeHeight());
    changed();
}

}  // namespace quillow
