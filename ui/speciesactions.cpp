// SPDX-License-Identifier: MIT
#include "ui/speciesactions.h"

#include "core/atomicfile.h"
#include "core/failure.h"
#include "core/objectnamelist.h"
#include "imageio/densityimage.h"
#include "ui/scenefilesession.h"
#include "ui/speciesdialog.h"

#include <QAction>
#include <QMenu>
#include <QSettings>

#include <algorithm>
#include <filesystem>

namespace quillow {
namespace {

// Keeps one window's species table between sessions and turns it into what a run needs.
// SpeciesActions loads its settings once, when built; from then on mSettings is the working copy,
// and setSettings is the one place that changes it. The table is held as text and parsed again at
// each use: runTable passes it to speciesForRun, which also loads the images, while names and
// showState need only the rows. groupOf keeps field and map settings in separate groups, so that
// neither overwrites the other.
QString groupOf(PlacementScope scope) {
    return scope == PlacementScope::Field ? QStringLiteral("species/field")
                                          : QStringLiteral("species/map");
}

}  // namespace

SpeciesSettings SpeciesSettings::load(PlacementScope scope) {
    QSettings settings;
    settings.beginGroup(groupOf(scope));
    SpeciesSettings s;
    s.on = settings.value(QStringLiteral("on"), false).toBool();
    s.table = settings.value(QStringLiteral("table")).toString();
    s.path = settings.value(QStringLiteral("path")).toString();
    // Reading is only a test here: the parsed rows are dropped and the text is kept. A text that
    // fails is cleared, which also turns `on` off below, while the path stays.
    if (!s.table.isEmpty()) {
        try {
            readSpeciesTable(s.table.toStdString(), "settings");
        } catch (const Failure&) {
            s.table.clear();
        }
    }
    if (s.table.isEmpty()) s.on = false;
    return s;
}

void SpeciesSettings::save(PlacementScope scope) const {
    QSettings settings;
    settings.beginGroup(groupOf(scope));
    settings.setValue(QStringLiteral("on"), on);
    settings.setValue(QStringLiteral("table"), table);
    settings.setValue(QStringLiteral("path"), path);
}

SpeciesTable speciesForRun(const std::string& text, const std::string& path, PlacementScope scope,
                           const DensityLayer* painted) {
    SpeciesTable table = readSpeciesTable(text, path.empty() ? "Options → Species" : path);
    // An image named in the table lies beside the table's file, as the command line reads it.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // Built at the first painted row and shared by the later ones, so that one call makes at most
    // one mask from the layer.
    std::shared_ptr<const DensityMask> paintedMask;
    for (Species& row : table.rows) {
        if (!row.density) continue;
        if (*row.density == kPaintedDensity) {
            // Only the map window paints a layer; the command line refuses it alike.
            if (!painted || scope != PlacementScope::Map)
                throw ConversionError("The species " + quoteForMessage(row.name) +
                                      " grows on the painted density layer, which only the map "
                                      "window has; give it an image file.");
            if (!paintedMask) paintedMask = std::make_shared<const DensityMask>(painted->mask());
            row.densityMask = paintedMask;
            continue;
        }
        // With path "/maps/trees.json", the density "oak.png" becomes "/maps/oak.png". An empty
        // path gives an empty folder, which leaves the name as it stands; an absolute density
        // replaces the folder.
        const std::filesystem::path image = folder / *row.density;
        row.densityMask = std::make_shared<const DensityMask>(
            inField(row.name, [&] { return importDensityMask(image.string()); }));
    }
    return table;
}

std::vector<std::string> speciesNamesOf(const SceneFileSession& session) {
    return session.placeableObjects();
}

// The header declares mAtomicWriter before mFiles, so it exists when mFiles takes its pointer.
// `dialogs` is not called here but each time the dialog opens.
SpeciesActions::SpeciesActions(QWidget& window, QMenu& optionsMenu, PlacementScope scope,
                               std::function<Dialogs&()> dialogs)
    : QObject(&window),
      mWindow(window),
      mScope(scope),
      mDialogs(std::move(dialogs)),
      mAtomicWriter(std::make_unique<AtomicFileWriter>()),
      mFiles(mAtomicWriter.get()),
      mSettings(SpeciesSettings::load(scope)) {
    mAction = optionsMenu.addAction(QString());
    mAction->setObjectName(QStringLiteral("actionSpecies"));
    mAction->setCheckable(true);
    mAction->setStatusTip(
        QStringLiteral("Several kinds of object in one run, each with its share, size and ground"));
    // setChecked does not emit triggered, so showState can set the check mark without opening the
    // dialog.
    connect(mAction, &QAction::triggered, this, &SpeciesActions::editSpecies);
    showState();
}

SpeciesActions::~SpeciesActions() = default;

void SpeciesActions::setFileWriter(FileWriter* files) {
    mFiles = files ? files : mAtomicWriter.get();
}

void SpeciesActions::setSettings(const SpeciesSettings& settings) {
    mSettings = settings;
    mSettings.save(mScope);
    showState();
    // Comes last, so that a slot calling settings(), names() or runTable() gets the new table.
    emit settingsChanged();
}

std::optional<SpeciesTable> SpeciesActions::runTable(const DensityLayer* painted) const {
    if (!mSettings.on) return std::nullopt;
    return speciesForRun(mSettings.table.toStdString(), mSettings.path.toStdString(), mScope,
                         painted);
}

std::vector<std::string> SpeciesActions::names() const {
    std::vector<std::string> out;
    if (!mSettings.on) return out;
    try {
        for (Species& row : readSpeciesTable(mSettings.table.toStdString(), "").rows)
            out.push_back(std::move(row.name));
    } catch (const Failure&) {
        out.clear();
    }
    return out;
}

void SpeciesActions::editSpecies() {
    const std::vector<std::string> names =
        mSession ? speciesNamesOf(*mSession) : std::vector<std::string>{};
    SpeciesDialog dialog(mScope, mSettings, names, mDialogs(), *mFiles, &mWindow);
    // The dialog's values are taken only after OK; Cancel leaves mSettings as it was.
    if (dialog.exec() == QDialog::Accepted) setSettings(dialog.settings());
    showState();  // the click toggled the check mark
}

void SpeciesActions::showState() {
    int rows = 0;
    // rows stays 0 when the option is off or the text does not read; both show as "(off)" without
    // a check mark.
    if (mSettings.on) {
        try {
            rows =
                static_cast<int>(readSpeciesTable(mSettings.table.toStdString(), "").rows.size());
        } catch (const Failure&) {
        }
    }
    mAction->setText(rows > 0 ? QStringLiteral("Spe&cies… (%1 species)").arg(rows)
                              : QStringLiteral("Spe&cies… (off)"));
    mAction->setChecked(rows > 0);
}

}  // namespace quillow
