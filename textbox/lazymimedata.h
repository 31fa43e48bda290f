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
// where the holder can (made from `make` where not). Where it holds a box's characters, on
// X11 they are served to other programs from the held bytes in pieces (x11selection.h).
class LazyMimeData : public QMimeData {
  public:
    using Take = std::function<std::shared_ptr<const HeldText>()>;

    explicit LazyMimeData(std::function<QString()> make, std::function<QByteArray()> makeUtf8 = {})
        : mMake(std::move(make)), mMakeUtf8(std::move(makeUtf8)) {}
    // The characters `take` gives when asked; none where it gives none.
    static LazyMimeData* ofHeld(Take take);
    // The characters of `slice` read as `breaks`.
    static LazyMimeData* ofSlice(JoinedText::Slice slice, JoinedText::Breaks breaks);

    // The characters held, where this holds a box's and they are still there.
    std::shared_ptr<const HeldText> held() const { return mTake ? mTake() : nullptr; }

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

  protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

  private:
    LazyMimeData() = default;

    std::function<QString()> mMake;
    std::function<QByteArray()> mMakeUtf8;
    Take mTake;
};

// Offers `box`'s selection as the X11 selection, where the system has one: what is selected
// when another program asks for it, taken then, and nothing once the box is gone.
template <class Box>
void offerSelectionOf(const Box& box, bool hasSelection) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection() || !hasSelection) return;
    const QPointer<const Box> self(&box);
    clipboard->setMimeData(LazyMimeData::ofHeld([self]() -> std::shared_ptr<const HeldText> {
                               if (!self) return nullptr;
                               return self->heldSelection();
                           }),
                           QClipboard::Selection);
}

}  // namespace quillow
