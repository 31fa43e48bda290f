// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillow {

// The choices the scene-file actions ask for beyond a prompt or a question: files, one item
// of a list, some items of a list. The windows show real dialogs; tests script the answers.
// Each gives none on Cancel.
class SceneDialogs {
  public:
    virtual ~SceneDialogs() = default;
    virtual std::optional<std::string> openSceneFile(const std::string& folder) = 0;
    virtual std::optional<std::string> saveObjFile(const std::string& suggested) = 0;
    virtual std::optional<std::size_t> chooseOne(std::string_view title, std::string_view label,
                                                 const std::vector<std::string>& items) = 0;
    // At most `most` of `items`, as indices in their order.
    virtual std::optional<std::vector<std::size_t>> chooseSome(
        std::string_view title, std::string_view label, const std::vector<std::string>& items,
        std::size_t most) = 0;
};

// Qt's own file dialog (not the desktop's, so that it looks and behaves alike everywhere),
// QInputDialog's list for one item, and a list of check boxes for some, modal over `parent`.
class QtSceneDialogs : public SceneDialogs {
  public:
    explicit QtSceneDialogs(QWidget* parent = nullptr) : mParent(parent) {}

    std::optional<std::string> openSceneFile(const std::string& folder) override;
    std::optional<std::string> saveObjFile(const std::string& suggested) override;
    std::optional<std::size_t> chooseOne(std::string_view title, std::string_view label,
                                         const std::vector<std::string>& items) override;
    std::optional<std::vector<std::size_t>> chooseSome(std::string_view title,
                                                       std::string_view label,
                                                       const std::vector<std::string>& items,
                                                       std::size_t most) override;

  private:
    QPointer<QWidget> mParent;
};

}  // namespace quillow
