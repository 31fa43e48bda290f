// SPDX-License-Identifier: MIT
// Drives a window as a user would, finding its controls by objectName: the window tests, the
// window benchmarks and the screenshot tool share it.
#pragma once

#include "support/droptext.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <stdexcept>
#include <string>
#include <string_view>

namespace quillow::testing {

class WindowDriver {
  public:
    WindowDriver() = default;
    explicit WindowDriver(QWidget& window) : mWindow(&window) {}

    // The window whose controls the names below find.
    void drive(QWidget& window) { mWindow = &window; }
    QWidget& window() const;

    // The control of that objectName in the window (or in `in`); std::logic_error when
    // there is none, so a renamed control fails the test that uses it.
    template <class T = QWidget>
    T& control(std::string_view name, QWidget* in = nullptr) const {
        QWidget& where = in ? *in : window();
        T* widget = where.findChild<T*>(qName(name));
        if (widget == nullptr) throw std::logic_error("no control " + std::string(name));
        return *widget;
    }

    // What a text control shows, as UTF-8: a line edit's or LongLineEdit's text, a
    // SceneTextEdit's scene text, a RichTextBox's text, another plain text edit's text.
    std::string text(std::string_view name) const;
    bool checked(std::string_view name) const;
    bool shown(std::string_view name) const;

    // A real click: on the indicator of check boxes and option buttons, which take clicks
    // only on their indicator and caption, and in the middle of push buttons.
    void click(std::string_view name, QWidget* in = nullptr) const;
    // Replaces a line edit's text by typing, as a user who selected it all would; an empty
    // text is a press of Delete.
    void type(std::string_view name, const QString& typed) const;
    // Sets a line edit's text at once, for texts no typing gives or too long to type.
    void setText(std::string_view name, const QString& text) const;

  private:
    static QString qName(std::string_view name) {
        return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    }

    QWidget* mWindow = nullptr;
};

}  // namespace quillow::testing
