// SPDX-License-Identifier: MIT
#include "textbox/lazymimedata.h"

#include <QStringList>
#include <QVariant>

namespace quillow {
namespace {

bool isText(const QString& mimeType) {
    return mimeType == QLatin1StringView("text/plain") ||
           mimeType == QLatin1StringView("text/plain;charset=utf-8");
}

}  // namespace

LazyMimeData* LazyMimeData::ofSlice(JoinedText::Slice slice, JoinedText::Breaks breaks) {
    // The clipboard keeps the characters as they are now, sharing the text's bytes.
    auto held = std::make_shared<const JoinedText::Slice>(std::move(slice));
    return new LazyMimeData([held, breaks] { return JoinedText::toQString(*held, breaks); },
                            [held, breaks] { return JoinedText::toUtf8(*held, breaks); });
}

QStringList LazyMimeData::formats() const { return {QStringLiteral("text/plain")}; }

bool LazyMimeData::hasFormat(const QString& mimeType) const { return isText(mimeType); }

QVariant LazyMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (!isText(mimeType)) return {};
    if (type.id() == QMetaType::QByteArray) return mMakeUtf8 ? mMakeUtf8() : mMake().toUtf8();
    return mMake();
}

}  // namespace quillow
