// SPDX-License-Identifier: MIT
#include "ui/lazymimedata.h"

#include <QStringList>
#include <QVariant>

namespace quillow {
namespace {

// Offers text to the clipboard under two plain text type names and makes it by calling mMake
// within each request; other types get an empty QVariant.
bool isText(const QString& mimeType) {
    return mimeType == QLatin1StringView("text/plain") ||
           mimeType == QLatin1StringView("text/plain;charset=utf-8");
}

}  // namespace

QStringList LazyMimeData::formats() const { return {QStringLiteral("text/plain")}; }

bool LazyMimeData::hasFormat(const QString& mimeType) const { return isText(mimeType); }

const QString& LazyMimeData::text() const {
    if (!mMade) {
        mText = mMake();
        mMake = nullptr;  // what it held (a share of the text) is no longer needed
        mMade = true;
    }
    return mText;
}

QVariant LazyMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (!isText(mimeType)) return {};
    if (type.id() == QMetaType::QByteArray) return text().toUtf8();
    return text();
}

}  // namespace quillow
