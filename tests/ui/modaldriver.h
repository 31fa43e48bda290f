// SPDX-License-Identifier: MIT
// Acts on the real modal dialogs that a handler opens, while their event loop runs.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace quillow::testing {

class ModalDriver : public QObject {
  public:
    using Action = std::function<void(QWidget& dialog)>;

    // One action per dialog, in the order the dialogs open.
    explicit ModalDriver(std::vector<Action> actions) : mActions(actions.begin(), actions.end()) {
        connect(&mTimer, &QTimer::timeout, this, &ModalDriver::poll);
        mTimer.start(5);
        mSinceLastDialog.start();
    }

    bool allDone() const { return mActions.empty(); }
    // Dialogs that were still open after the wait and were closed to free the test.
    const std::vector<std::string>& stuck() const { return mStuck; }

  private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || modal == mLast) {
            if (modal != nullptr && mSinceLastDialog.elapsed() > kPatienceMs) closeStuck(modal);
            return;
        }
        if (mActions.empty()) {
            closeStuck(modal);
            return;
        }
        mLast = modal;
        mSinceLastDialog.restart();
        const Action action = mActions.front();
        mActions.pop_front();
        action(*modal);
    }

    void closeStuck(QWidget* modal) {
        mStuck.emplace_back(modal->metaObject()->className());
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        mSinceLastDialog.restart();
    }

    static constexpr int kPatienceMs = 5000;
    std::deque<Action> mActions;
    QPointer<QWidget> mLast;
    QTimer mTimer;
    QElapsedTimer mSinceLastDialog;
    std::vector<std::string> mStuck;
};

}  // namespace quillow::testing
