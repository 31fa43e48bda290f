// SPDX-License-Identifier: MIT
#pragma once

#include <QMimeData>
#include <QString>

#include <functional>

namespace quillow {

// Text for the clipboard or the X11 selection that is made only when someone asks for it,
// so that selecting or copying a text of hundreds of megabytes costs nothing until it is
// pasted. `make` runs at most once.
class LazyMimeData : public QMimeData {
  public:
    explicit LazyMimeData(std::function<QString()> make) : mMake(std::move(make)) {}

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

  protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

  private:
    const QString& text() const;

    mutable std::function<QString()> mMake;
    mutable QString mText;
    mutable bool mMade = false;
};

}  // namespace quillow
