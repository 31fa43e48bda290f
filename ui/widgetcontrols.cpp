// SPDX-License-Identifier: MIT
#include "ui/widgetcontrols.h"

#include "ui/longlineedit.h"
#include "ui/richtextbox.h"
#include "ui/scenetextedit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include <stdexcept>

namespace quillow {

// Reads a window's controls by object name and type, searching its children afresh on each call
// and keeping no pointers. A name that exists on a child of another type counts as not found, and
// find throws for it.
template <class T>
T& WidgetControls::find(std::string_view control) const {
    // The size is passed because a string_view need not end in a null.
    const QString name = QString::fromUtf8(control.data(), static_cast<qsizetype>(control.size()));
    T* widget = mWindow.findChild<T*>(name);
    if (widget == nullptr)
        throw std::logic_error("the window has no control " + std::string(control) +
                               " of that kind");
    return *widget;
}

std::string WidgetControls::text(std::string_view control) const {
    const QString name = QString::fromUtf8(control.data(), static_cast<qsizetype>(control.size()));
    if (const auto* line = mWindow.findChild<QLineEdit*>(name)) return line->text().toStdString();
    if (const auto* line = mWindow.findChild<LongLineEdit*>(name))
        return line->text().toStdString();
    if (const auto* rich = mWindow.findChild<RichTextBox*>(name)) return rich->text().toStdString();
    // This type comes last because find throws: the lookups above just give null and fall through.
    const auto& box = find<QPlainTextEdit>(control);
    // A SceneTextEdit is found as a QPlainTextEdit too, so the cast picks it out to return its
    // sceneText instead of the plain text.
    if (const auto* scene = dynamic_cast<const SceneTextEdit*>(&box))
        return scene->sceneText().toStdString();
    return box.toPlainText().toStdString();
}

Controls::CheckState WidgetControls::checkState(std::string_view control) const {
    switch (find<QCheckBox>(control).checkState()) {
        case Qt::Unchecked:
            return CheckState::Unchecked;
        case Qt::PartiallyChecked:
            return CheckState::Grayed;
        case Qt::Checked:
            break;
    }
    // Checked breaks out to here, so a value outside the three cases would also read as Checked.
    return CheckState::Checked;
}

bool WidgetControls::isSelected(std::string_view control) const {
    return find<QAbstractButton>(control).isChecked();
}

}  // namespace quillow
