// SPDX-License-Identifier: MIT
#include "ui/scenedialogs.h"

#include "ui/typeahead.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillow {
namespace {

// Runs the modal dialogs behind the scene-file actions and turns each outcome into an optional,
// where none means the user backed out. The two file pickers set up a QFileDialog and hand it to
// one shared helper, which runs it and reads the path. The list pickers answer with indices into
// the caller's vector rather than text, so the caller maps them back to its own names. The dialogs
// live on the stack and are gone when the call returns.
QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Gives a path only if the dialog was accepted and has a selection; the emptiness test must come
// before front(), which needs at least one entry. byShortcut swaps the plain exec for the one that
// takes type-ahead.
std::optional<std::string> chosenFile(QFileDialog& dialog, bool byShortcut = false) {
    const int result = byShortcut ? execTakingTypeAhead(dialog) : dialog.exec();
    if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

}  // namespace

std::optional<std::string> QtSceneDialogs::openSceneFile(const std::string& folder) {
    QFileDialog dialog(mParent, QStringLiteral("Open Scene File"), toQString(folder),
                       QStringLiteral("Anim8or files (*.an8);;All files (*)"));
    dialog.setObjectName(QStringLiteral("openSceneFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Ctrl+O opens it: a path typed straight after goes into it.
    return chosenFile(dialog, true);
}

std::optional<std::string> QtSceneDialogs::saveObjFile(const std::string& suggested) {
    QFileDialog dialog(mParent, QStringLiteral("Export Terrain"), toQString(suggested),
                       QStringLiteral("Wavefront files (*.obj);;All files (*)"));
    dialog.setObjectName(QStringLiteral("exportTerrainDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets this one, so "hill" comes back as "hill.obj".
    dialog.setDefaultSuffix(QStringLiteral("obj"));
    return chosenFile(dialog);
}

std::optional<std::size_t> QtSceneDialogs::chooseOne(std::string_view title, std::string_view label,
                                                     const std::vector<std::string>& items) {
    QStringList list;
    for (const std::string& item : items) list << toQString(item);
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(mParent, toQString(title), toQString(label), list, 0, false, &ok);
    if (!ok) return std::nullopt;
    // getItem returns text, so the index is found by searching. With duplicate names the first one
    // wins, and an empty list never matches, which gives none.
    const auto at = list.indexOf(chosen);
    if (at < 0) return std::nullopt;
    return static_cast<std::size_t>(at);
}

std::optional<std::vector<std::size_t>> QtSceneDialogs::chooseSome(
    std::string_view title, std::string_view label, const std::vector<std::string>& items,
    std::size_t most) {
    QDialog dialog(mParent);
    dialog.setObjectName(QStringLiteral("chooseSomeDialog"));
    dialog.setWindowTitle(toQString(title));
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(toQString(label), &dialog);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("items"));
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto* item = new QListWidgetItem(toQString(items[i]), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The first `most` rows start checked, so OK is usable at once: with 14 items and most =
        // 11, rows 0 to 10 are checked and 11 to 13 are clear.
        item->setCheckState(i < most ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(list);
    auto* count = new QLabel(&dialog);
    layout->addWidget(count);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    // Rows were added in the order of `items`, so a row number is the item's index and the result
    // ascends.
    const auto checked = [list] {
        std::vector<std::size_t> result;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->checkState() == Qt::Checked)
                result.push_back(static_cast<std::size_t>(i));
        return result;
    };
    // OK only for one to `most` names, and the count says why not.
    const auto update = [&] {
        const std::size_t n = checked().size();
        count->setText(QStringLiteral("%1 of at most %2 chosen").arg(n).arg(most));
        buttons->button(QDialogButtonBox::Ok)->setEnabled(n >= 1 && n <= most);
    };
    QObject::connect(list, &QListWidget::itemChanged, &dialog, update);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // itemChanged was connected after the rows were filled, so without this call the count would
    // stay blank until the first click.
    update();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return checked();
}

}  // namespace quillow
