// SPDX-License-Identifier: MIT
#include "ui/view3dwindow.h"

#include "ui/view3dcanvas.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include <optional>

namespace quillow {
namespace {

// Tests once whether the system's OpenGL is new enough, then builds a window around a
// View3DCanvas, with status labels and the Home and Walk buttons above it. Buttons and canvas talk
// through signals and slots: the canvas holds the camera, and the window mirrors its walking state
// and detail text. The camera's text form is read under this key in the constructor and written
// back on hiding and on destruction. Runs, ground and failures are passed on to the canvas.
const QString kCameraKey = QStringLiteral("View3D/camera");

// Tries with a throwaway context, since the version set in a format is a request and the driver
// may grant another. An empty result means success.
QString probeOpenGL() {
    QOpenGLContext context;
    QSurfaceFormat format;
    const bool es = QOpenGLContext::openGLModuleType() == QOpenGLContext::LibGLES;
    format.setVersion(3, es ? 0 : 3);
    if (!es) format.setProfile(QSurfaceFormat::CoreProfile);
    context.setFormat(format);
    if (!context.create()) return QStringLiteral("no OpenGL on this display");
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return QStringLiteral("OpenGL cannot draw on this display");
    const QSurfaceFormat got = context.format();
    // Versions compare as one number: a granted 3.2 becomes 32, which passes on OpenGL ES (30) but
    // not on the desktop (33).
    const int version = got.majorVersion() * 10 + got.minorVersion();
    const int needed = context.isOpenGLES() ? 30 : 33;
    context.doneCurrent();
    if (version < needed)
        return QStringLiteral("OpenGL%1 %2.%3 is needed, this system has %4.%5")
            .arg(context.isOpenGLES() ? QStringLiteral(" ES") : QString())
            .arg(needed / 10)
            .arg(needed % 10)
            .arg(got.majorVersion())
            .arg(got.minorVersion());
    return {};
}

}  // namespace

QString View3DWindow::openGLProblem() {
    // The first call runs the probe, so the QGuiApplication must exist by then.
    static const QString problem = probeOpenGL();
    return problem;
}

View3DWindow::View3DWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("View3DWindow"));
    setWindowTitle(QStringLiteral("Quillow 3-D View"));

    mCanvas = new View3DCanvas;
    mSource = new QLabel(QStringLiteral("No run yet."));
    mSource->setObjectName(QStringLiteral("view3dSource"));
    mDetail = new QLabel;
    mDetail->setObjectName(QStringLiteral("view3dDetail"));
    auto* home = new QPushButton(QStringLiteral("&Home"));
    home->setObjectName(QStringLiteral("home"));
    home->setToolTip(QStringLiteral("Frame the ground and every object (Home)"));
    // A click leaves the keyboard focus on the canvas, so the walking keys go on working.
    home->setFocusPolicy(Qt::NoFocus);
    connect(home, &QPushButton::clicked, mCanvas, &View3DCanvas::home);
    mWalk = new QPushButton(QStringLiteral("&Walk"));
    mWalk->setObjectName(QStringLiteral("walk"));
    mWalk->setCheckable(true);
    mWalk->setFocusPolicy(Qt::NoFocus);
    mWalk->setToolTip(
        QStringLiteral("Walk on the ground at eye height: arrows or W A S D, drag to look"));
    connect(mWalk, &QPushButton::toggled, mCanvas, &View3DCanvas::setWalking);
    connect(mCanvas, &View3DCanvas::walkingChanged, mWalk, [this](bool on) {
        // Without the blocker, setChecked would emit toggled and call setWalking again for a
        // change the canvas has just reported.
        const QSignalBlocker block(mWalk);
        mWalk->setChecked(on);
    });
    connect(mCanvas, &View3DCanvas::detailChanged, mDetail, &QLabel::setText);

    // Comes after the connections, so that checking the button reaches the canvas. With nothing
    // saved the text is empty, restore gives no camera and the canvas keeps its own.
    if (const auto camera =
            view3d::Camera::restore(QSettings().value(kCameraKey).toString().toStdString())) {
        mCanvas->setCamera(*camera);
        mWalk->setChecked(camera->walking());
    }

    auto* top = new QHBoxLayout;
    top->addWidget(mSource);
    top->addWidget(mDetail, 1);
    top->addWidget(mWalk);
    top->addWidget(home);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(mCanvas, 1);
    mCanvas->setFocus();
}

// The canvas is still alive here: child widgets are deleted later, in the base class destructor.
View3DWindow::~View3DWindow() { saveCamera(); }

void View3DWindow::saveCamera() const {
    QSettings().setValue(kCameraKey, QString::fromStdString(mCanvas->camera().save()));
}

void View3DWindow::hideEvent(QHideEvent* event) {
    saveCamera();
    QWidget::hideEvent(event);
}

void View3DWindow::showRun(std::shared_ptr<const RunValues> values, scene::TerrainGrid ground,
                           const QString& source) {
    // The size is read before the pointer is moved away below.
    mSource->setText(QStringLiteral("%1 objects, %2.").arg(values->size()).arg(source));
    mCanvas->setGround(std::move(ground));
    mCanvas->setRun(std::move(values));
    mDetail->setText(mCanvas->detailText());
}

void View3DWindow::showGround(scene::TerrainGrid ground) { mCanvas->setGround(std::move(ground)); }

void View3DWindow::showProblem(const QString& message) {
    mSource->setText(message);
    mCanvas->setStandIns(nullptr);
    mCanvas->setGround({});
    // Cleared last, so that no text the canvas sends during the calls above stays on show.
    mDetail->clear();
}

}  // namespace quillow
