// SPDX-License-Identifier: MIT
#pragma once

#include "core/dialogs.h"
#include "core/filewriter.h"
#include "heightmap/densitylayer.h"
#include "species/speciestable.h"
#include "ui/placementsettings.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;

namespace quillow {

class SceneFileSession;

// A window's species table as QSettings keeps it (group "species/field" or "species/map"):
// whether runs use it, its text as writeSpeciesTable writes it, and the file it was last
// loaded from or saved to, against whose folder its image paths are read. Starts off.
struct SpeciesSettings {
    bool on = false;
    QString table;  // empty: no rows
    QString path;   // empty: no file; image paths are then read as they stand
    bool operator==(const SpeciesSettings&) const = default;

    // A stored table that no longer reads (only a hand-edited settings file has one) is none.
    static SpeciesSettings load(PlacementScope scope);
    void save(PlacementScope scope) const;
};

// The table a run of `scope` takes: read, with every row's density image loaded, relative
// paths against the folder of `path`, and a "painted" row's from `painted`, the map window's
// layer. A Failure naming the row when anything cannot be used (a "painted" row without a layer).
SpeciesTable speciesForRun(const std::string& table, const std::string& path, PlacementScope scope,
                           const DensityLayer* painted = nullptr);

// The open scene file's objects a row can name, in the file's order, without the terrain.
std::vector<std::string> speciesNamesOf(const SceneFileSession& session);

// "Options → Species…" of a window, whose text says whether runs use a species table and how
// many rows it has. Keeps the table (QSettings) and gives it to the window's runs.
class SpeciesActions : public QObject {
    Q_OBJECT

  public:
    SpeciesActions(QWidget& window, QMenu& optionsMenu, PlacementScope scope,
                   std::function<Dialogs&()> dialogs);
    ~SpeciesActions() override;

    // The open scene file whose objects the dialog offers as names; none: no names offered.
    void setSceneFile(const SceneFileSession* session) { mSession = session; }
    // Where the dialog saves tables; nullptr returns to AtomicFileWriter.
    void setFileWriter(FileWriter* files);

    const SpeciesSettings& settings() const { return mSettings; }
    // Takes `settings` as the dialog's OK would: shown in the menu and kept.
    void setSettings(const SpeciesSettings& settings);
    QAction* speciesAction() const { return mAction; }

    // The table a run takes, its images loaded (rows of "painted" density from `painted`);
    // none while the option is off.
    std::optional<SpeciesTable> runTable(const DensityLayer* painted = nullptr) const;
    // The rows' names while the option is on, in the table's order; else none.
    std::vector<std::string> names() const;

    // Opens the dialog; OK takes what it holds.
    void editSpecies();

  signals:
    void settingsChanged();

  private:
    void showState();

    QWidget& mWindow;
    PlacementScope mScope;
    std::function<Dialogs&()> mDialogs;
    const SceneFileSession* mSession = nullptr;
    std::unique_ptr<FileWriter> mAtomicWriter;
    FileWriter* mFiles = nullptr;
    SpeciesSettings mSettings;
    QAction* mAction = nullptr;
};

}  // namespace quillow
