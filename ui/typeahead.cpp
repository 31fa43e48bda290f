// SPDX-License-Identifier: MIT
#include "ui/typeahead.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <vector>

namespace quillow {
namespace {

// Holds the keys meant for widgets other than the dialog's while it is installed.
class KeyHolder : public QObject {
  public:
    explicit KeyHolder(QDialog& dialog) : mDialog(&dialog) { qApp->installEventFilter(this); }
    ~KeyHolder() override { qApp->removeEventFilter(this); }

    // Gives the keys held so far to the dialog's window, in order, as if typed there now (its
    // focus widget, or a completer's list showing, takes them); from then on the keys go where
    // they are typed.
    void handOver() {
        qApp->removeEventFilter(this);
        QWindow* window = mDialog ? mDialog->windowHandle() : nullptr;
        for (auto& key : mKeys) {
            if (window) QCoreApplication::postEvent(window, key.release());
        }
        mKeys.clear();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                           type == QEvent::MouseButtonDblClick || type == QEvent::Wheel;
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
            type != QEvent::ShortcutOverride && !mouse)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !mDialog || widget->window() == mDialog.data()) return false;
        // The window behind is about to be blocked: a click there is not acted on now.
        if (mouse) return true;
        auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::ShortcutOverride) {
            // Taken as text, so that no shortcut of the window behind acts on it.
            key->accept();
            return true;
        }
        mKeys.push_back(std::make_unique<QKeyEvent>(
            type, key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
            key->nativeModifiers(), key->text(), key->isAutoRepeat(),
            static_cast<quint16>(key->count())));
        return true;
    }

  private:
    QPointer<QDialog> mDialog;
    std::vector<std::unique_ptr<QKeyEvent>> mKeys;
};

}  // namespace

int execTakingTypeAhead(QDialog& dialog) {
    KeyHolder holder(dialog);
    // The keys already on their way to the window behind arrive now, while it is not yet
    // blocked and so cannot drop them.
    QCoreApplication::processEvents();
    QTimer::singleShot(0, &dialog, [&holder] { holder.handOver(); });
    return dialog.exec();
}

}  // namespace quillow
