// SPDX-License-Identifier: MIT
#include "ui/quillowapp.h"

#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/scenefileactions.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace quillow {

QuillowApp::QuillowApp(RandomSource::Clock clock)
    : mRandom(std::move(clock)), mForm1(std::make_unique<Form1>(mNames, mRandom)) {
    connect(mForm1.get(), &Form1::mapWindowRequested, this, &QuillowApp::showMapWindow);
    mForm1->installEventFilter(this);
    mSceneActions1 = new SceneFileActions(*mForm1, mSceneFile, mNames);
}

void QuillowApp::setSceneDialogs(SceneDialogs* dialogs) {
    mSceneDialogs = dialogs;
    mSceneActions1->setSceneDialogs(dialogs);
    if (mSceneActions2) mSceneActions2->setSceneDialogs(dialogs);
}

void QuillowApp::setSceneFileWriter(FileWriter* files) {
    mSceneFiles = files;
    mSceneActions1->setFileWriter(files);
    if (mSceneActions2) mSceneActions2->setFileWriter(files);
}

bool QuillowApp::eventFilter(QObject* watched, QEvent* event) {
    // The main window's closing ends the program: the map window goes out of sight first, so
    // that the main window is the last one and the application quits with it.
    if (watched == mForm1.get() && event->type() == QEvent::Close && mForm2) mForm2->hide();
    return QObject::eventFilter(watched, event);
}

// Members go in reverse order: the map window first, then the main window, then the list and
// random source that both read.
QuillowApp::~QuillowApp() = default;

void QuillowApp::start() { mForm1->show(); }

void QuillowApp::setDialogs(Dialogs* dialogs) {
    mDialogs = dialogs;
    mForm1->setDialogs(dialogs);
    if (mForm2) mForm2->setDialogs(dialogs);
}

void QuillowApp::showMapWindow() {
    if (!mForm2) {
        mForm2 = std::make_unique<Form2>(mNames, mRandom);
        mForm2->setDialogs(mDialogs);
        mSceneActions2 = new SceneFileActions(*mForm2, *mForm1, mSceneFile, mNames);
        mSceneActions2->setSceneDialogs(mSceneDialogs);
        mSceneActions2->setFileWriter(mSceneFiles);
        connect(mForm2.get(), &Form2::mainWindowRequested, this, &QuillowApp::showMainWindow);
        // Beside the main window, where the screen has room; the system places it otherwise.
        const QRect main = mForm1->frameGeometry();
        const QScreen* screen = mForm1->screen();
        const QPoint beside(main.right() + 1, main.top());
        if (screen &&
            screen->availableGeometry().contains(QRect(beside, mForm2->frameGeometry().size())))
            mForm2->move(beside);
    }
    mForm2->show();
    mForm2->raise();
    mForm2->activateWindow();
}

void QuillowApp::showMainWindow() {
    mForm1->show();
    mForm1->raise();
    mForm1->activateWindow();
}

}  // namespace quillow
