// SPDX-License-Identifier: MIT
#pragma once

#include <QMimeData>
#include <QString>

#include <functional>

namespace quillow {

// Text for the clipboard or the X11 selection that is made only when someone asks for it,
// so that selecting or copying a text of hundreds of megabytes costs nothing until it is
// pasted. It is made afresh for each request and not kept, so that a paste leaves no copy.
class LazyMimeData : public QMimeData {
  public:
    explicit LazyMimeData(std::function<QString()> make) : mMake(std::move(make)) {}

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

  protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

  private:
    std::function<QString()> mMake;
};

}  // namespace quillow
