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

QStringList LazyMimeData::formats() const { return {QStringLiteral("text/plain")}; }

bool LazyMimeData::hasFormat(const QString& mimeType) const { return isText(mimeType); }

QVariant LazyMimeData::retrieveData(const QString& mimeType, QMetaType type) const {
    if (!isText(mimeType)) return {};
    if (type.id() == QMetaType::QByteArray) return mMake().toUtf8();
    return mMake();
}

}  // namespace quillow
