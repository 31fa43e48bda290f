// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <string_view>

namespace quillow {

// The file choosers and the notice of the map window's import and export; tests script them.
class MapFileDialogs {
  public:
    virtual ~MapFileDialogs() = default;
    // The file to read, or none when the user cancels.
    virtual std::optional<std::string> openPath(std::string_view title) = 0;
    // The file to write, or none when the user cancels.
    virtual std::optional<std::string> savePath(std::string_view title) = 0;
    // Tells the user what an action did.
    virtual void showMessage(std::string_view message) = 0;
};

// QFileDialog for the files, an information box for the notice, modal over `parent`.
class QtMapFileDialogs : public MapFileDialogs {
  public:
    explicit QtMapFileDialogs(QWidget* parent) : mParent(parent) {}

    std::optional<std::string> openPath(std::string_view title) override;
    std::optional<std::string> savePath(std::string_view title) override;
    void showMessage(std::string_view message) override;

  private:
    QPointer<QWidget> mParent;
};

}  // namespace quillow
