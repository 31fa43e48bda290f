// SPDX-License-Identifier: MIT
#include "ui/terrainactions.h"

#include "core/failure.h"
#include "ui/form2.h"
#include "ui/maphistory.h"
#include "ui/picturebox.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

#include <new>
#include <string>

namespace quillow {
namespace {

// Asks for terrain options, remembers them in QSettings and applies them to a copy of the height
// map that then takes the map's place. generate() and erode() follow the same path: load the last
// options, ask through a replaceable function, stop on an empty answer, save the answer, then
// leave the work to replaceWith(). The load and save functions share their key strings, so a key
// changed in one must change in the other. Loaded values are checked together, and a refused set
// gives way to the defaults.
NoiseOptions savedNoise() {
    QSettings s;
    NoiseOptions o;
    // Clamped before the cast, so that a stored 7 becomes 2, the last kind the dialog lists, and
    // not an enum value without a meaning.
    o.kind = static_cast<NoiseKind>(std::clamp(s.value("terrain/noise/kind", 0).toInt(), 0, 2));
    o.featureSize = s.value("terrain/noise/featureSize", o.featureSize).toDouble();
    o.octaves = s.value("terrain/noise/octaves", o.octaves).toInt();
    o.persistence = s.value("terrain/noise/persistence", o.persistence).toDouble();
    o.lacunarity = s.value("terrain/noise/lacunarity", o.lacunarity).toDouble();
    o.seed = s.value("terrain/noise/seed", 0).toULongLong();
    o.low = s.value("terrain/noise/low", o.low).toDouble();
    o.high = s.value("terrain/noise/high", o.high).toDouble();
    try {
        checkNoise(o);
    } catch (const Failure&) {
        // One refused value drops them all, as the values are only known to be valid together.
        return {};
    }
    return o;
}

void saveNoise(const NoiseOptions& o) {
    QSettings s;
    s.setValue("terrain/noise/kind", static_cast<int>(o.kind));
    s.setValue("terrain/noise/featureSize", o.featureSize);
    s.setValue("terrain/noise/octaves", o.octaves);
    s.setValue("terrain/noise/persistence", o.persistence);
    s.setValue("terrain/noise/lacunarity", o.lacunarity);
    // QVariant holds 64-bit integers as qulonglong, and toULongLong() in savedNoise() reads the
    // seed back with all its bits.
    s.setValue("terrain/noise/seed", static_cast<qulonglong>(o.seed));
    s.setValue("terrain/noise/low", o.low);
    s.setValue("terrain/noise/high", o.high);
}

ErosionChoice savedErosion() {
    QSettings s;
    ErosionChoice c;
    c.hydraulic = s.value("terrain/erosion/hydraulic", false).toBool();
    c.thermal.talus = s.value("terrain/erosion/talus", c.thermal.talus).toDouble();
    c.thermal.iterations = s.value("terrain/erosion/iterations", c.thermal.iterations).toInt();
    c.hydraulicOptions.droplets =
        s.value("terrain/erosion/droplets", static_cast<qlonglong>(c.hydraulicOptions.droplets))
            .toLongLong();
    c.hydraulicOptions.seed = s.value("terrain/erosion/seed", 0).toULongLong();
    try {
        // Both option sets are checked, whichever kind is chosen: a refused talus also resets the
        // droplets and the choice of kind.
        checkThermal(c.thermal);
        checkHydraulic(c.hydraulicOptions);
    } catch (const Failure&) {
        return {};
    }
    return c;
}

void saveErosion(const ErosionChoice& c) {
    QSettings s;
    s.setValue("terrain/erosion/hydraulic", c.hydraulic);
    s.setValue("terrain/erosion/talus", c.thermal.talus);
    s.setValue("terrain/erosion/iterations", c.thermal.iterations);
    s.setValue("terrain/erosion/droplets", static_cast<qlonglong>(c.hydraulicOptions.droplets));
    s.setValue("terrain/erosion/seed", static_cast<qulonglong>(c.hydraulicOptions.seed));
}

}  // namespace

// The form becomes the QObject parent and so deletes this object; the three references must stay
// valid until then.
TerrainActions::TerrainActions(Form2& form, MapHistory& history, PictureBox& picture)
    : QObject(&form), mForm(form), mHistory(history), mPicture(picture) {
    QMenu* menu = form.menuBar()->addMenu(QStringLiteral("&Terrain"));
    menu->setObjectName(QStringLiteral("terrainMenu"));
    mGenerate = menu->addAction(QStringLiteral("&Generate\u2026"), this, &TerrainActions::generate);
    mGenerate->setObjectName(QStringLiteral("generateTerrain"));
    mErode = menu->addAction(QStringLiteral("&Erode\u2026"), this, &TerrainActions::erode);
    mErode->setObjectName(QStringLiteral("erodeTerrain"));
    // Empty functions install the real dialogs, so both ask functions can be called from here on.
    setAsk({}, {});
}

void TerrainActions::setAsk(AskNoise noise, AskErosion erosion) {
    mAskNoise = noise ? std::move(noise) : [this](const NoiseOptions& start) {
        const HeightMap& map = mForm.heightMap();
        // Without a grid there is no size to take, so the preview covers cells 0..500 both ways.
        GenerateTerrainDialog dialog(start, map.hasGrid() ? map.maxX() : 500,
                                     map.hasGrid() ? map.maxY() : 500, &mForm);
        return dialog.exec() == QDialog::Accepted ? std::optional(dialog.options()) : std::nullopt;
    };
    mAskErosion = erosion ? std::move(erosion) : [this](const ErosionChoice& start) {
        ErodeTerrainDialog dialog(start, &mForm);
        return dialog.exec() == QDialog::Accepted ? std::optional(dialog.choice()) : std::nullopt;
    };
}

// The change works on a copy, so a failure while copying or changing leaves the form's map as it
// was. Only the finished copy is moved into the history, under the name that also opens the
// out-of-memory message.
void TerrainActions::replaceWith(const char* name, const std::function<void(HeightMap&)>& change) {
    try {
        if (!mForm.heightMap().hasGrid()) throw IndexError(noGridMessage());
        // The copy is made within the budget the history grants for a new map, since the history
        // has to account for it.
        HeightMap next = mForm.heightMap().copied(mHistory.budgetForNewMap());
        change(next);
        mHistory.replaceMap(QString::fromLatin1(name), std::move(next), mForm.pictureSize(),
                            std::nullopt, true);
        // Reads the map from the form again: the local copy has been moved from by now.
        mPicture.canvas().showHeights(mForm.heightMap(), mForm.pictureSize(),
                                      mPicture.twipsPerPixelX(), mPicture.twipsPerPixelY());
    } catch (const Failure& failure) {
        mForm.dialogs().showFailure(failure.what());
    } catch (const std::bad_alloc&) {
        mForm.dialogs().showFailure(std::string("\"") + name +
                                    "\": there is not enough memory for this; nothing was "
                                    "changed.");
    }
}

void TerrainActions::generate() {
    const std::optional<NoiseOptions> options = mAskNoise(savedNoise());
    if (!options) return;
    // Saved before the work starts, so the answers are offered again even if the change fails.
    saveNoise(*options);
    replaceWith("Generate Terrain", [&](HeightMap& map) { generateNoise(map, *options); });
}

void TerrainActions::erode() {
    const std::optional<ErosionChoice> choice = mAskErosion(savedErosion());
    if (!choice) return;
    saveErosion(*choice);
    // The lambda may capture the local choice by reference because replaceWith() calls it before
    // returning and does not keep it.
    replaceWith("Erode Terrain", [&](HeightMap& map) {
        if (choice->hydraulic)
            erodeHydraulic(map, choice->hydraulicOptions);
        else
            erodeThermal(map, choice->thermal);
    });
}

}  // namespace quillow
