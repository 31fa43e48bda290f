// SPDX-License-Identifier: MIT
#pragma once

#include "textbox/joinedtext.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace quillow {

// Text for the clipboard or the X11 selection that is made only when someone asks for it,
// so that selecting or copying a text of hundreds of megabytes costs nothing until it is
// pasted. It is made afresh for each request and not kept, so that a paste leaves no copy.
// Another program asks for bytes (UTF-8): `makeUtf8` gives them without a UTF-16 text between,
// where the holder can (made from `make` where not).
class LazyMimeData : public QMimeData {
  public:
    explicit LazyMimeData(std::function<QString()> make, std::function<QByteArray()> makeUtf8 = {})
        : mMake(std::move(make)), mMakeUtf8(std::move(makeUtf8)) {}
    // The characters of `slice` read as `breaks`.
    static LazyMimeData* ofSlice(JoinedText::Slice slice, JoinedText::Breaks breaks);

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

  protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

  private:
    std::function<QString()> mMake;
    std::function<QByteArray()> mMakeUtf8;
};

// Offers `box`'s selection as the X11 selection, where the system has one: what is selected
// when another program asks for it, made then, and nothing once the box is gone.
template <class Box>
void offerSelectionOf(const Box& box, bool hasSelection) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection() || !hasSelection) return;
    const QPointer<const Box> self(&box);
    clipboard->setMimeData(
        new LazyMimeData([self] { return self ? self->selectedText() : QString(); },
                         [self] { return self ? self->selectedUtf8() : QByteArray(); }),
        QClipboard::Selection);
}

}  // namespace quillow
