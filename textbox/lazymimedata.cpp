// SPDX-License-Identifier: MIT
#include "textbox/lazymimedata.h"

#include "textbox/x11selection.h"

#include <QStringList>
#include <QVariant>

namespace quillow {
namespace {

// Supplies text to the clipboard or the X11 selection only when it is requested. The two factories
// wrap held characters in a callback, and retrieveData() calls it on each request, answering in
// UTF-8 or as a QString. Without such a callback the functions given to the constructor make the
// text.
bool isText(const QString& mimeType) {
    return mimeType == QLatin1StringView("text/plain") ||
           mimeType == QLatin1StringView("text/plain;charset=utf-8");
}

}  // namespace

LazyMimeData* LazyMimeData::ofHeld(Take take) {
    X11Selection::serve();
    auto* data = new LazyMimeData;
    data->mTake = std::move(take);
    return data;
}

LazyMimeData* LazyMimeData::ofSlice(JoinedText::Slice slice, JoinedText::Breaks breaks) {
    // The clipboard keeps the characters as they are now, sharing the text's bytes.
    auto held = std::make_shared<const HeldText>(HeldText{std::move(slice), breaks});
    return ofHeld([held] { return held; });
}

QStringList LazyMimeData::formats() const { return {QStringLiteral("text/plain")}; }

bool LazyMimeData::hasFormat(const QString& mimeType) const { return isText(mimeType); }

QVariant LazyMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (!isText(mimeType)) return {};
    const bool bytes = type.id() == QMetaType::QByteArray;
    if (mTake) {
        const std::shared_ptr<const HeldText> text = mTake();
        // The holder may be gone by the time another program asks. The answer is then an empty
        // value of the requested type, not an invalid QVariant.
        if (!text) return bytes ? QVariant(QByteArray()) : QVariant(QString());
        if (bytes) return JoinedText::toUtf8(text->slice, text->breaks);
        return JoinedText::toQString(text->slice, text->breaks);
    }
    if (bytes) return mMakeUtf8 ? mMakeUtf8() : mMake().toUtf8();
    return mMake();
}

}  // namespace quillow
