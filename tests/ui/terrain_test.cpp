// SPDX-License-Identifier: MIT
// The map window's Terrain menu and the terrain step, driven as a user would.
#include "heightmap/erosion.h"
#include "heightmap/noise.h"
#include "heightmap/terrainheight.h"
#include "modaldriver.h"
#include "scene/records.h"
#include "support/fakes.h"
#include "support/windowdriver.h"
#include "ui/form2.h"
#include "ui/maphistory.h"
#include "ui/mapactions.h"
#include "ui/quillowapp.h"
#include "ui/scenedialogs.h"
#include "ui/scenefileactions.h"
#include "ui/terrainactions.h"
#include "ui/terraindialog.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace quillow {
namespace {

using ::testing::HasSubstr;

// Drives the map window's terrain commands through their menu actions and buttons, and compares
// the outcome with heights worked out directly by the height map functions. The fixture starts the
// app, shows the map window and points the inherited driver at it; a test then calls updateMap()
// before anything that needs a map. Questions are answered by the scripted dialogs, or by the
// callbacks given to setAsk() in place of the generate and erode dialogs. A test that expects a
// failure message must check and clear it, since TearDown() rejects whatever is left.
class ScriptedObjFiles : public SceneDialogs {
  public:
    // To be set before an export is triggered: saveObjFile() hands it back as it is and never
    // answers Cancel.
    std::string objPath;
    std::optional<std::string> openSceneFile(const std::string&) override { return std::nullopt; }
    std::optional<std::size_t> chooseOne(std::string_view, std::string_view,
                                         const std::vector<std::string>&) override {
        return std::nullopt;
    }
    std::optional<std::vector<std::size_t>> chooseSome(std::string_view, std::string_view,
                                                       const std::vector<std::string>&,
                                                       std::size_t) override {
        return std::nullopt;
    }
    std::optional<std::string> saveObjFile(const std::string&) override { return objPath; }
};

// Inheriting from the driver lets the tests call setText() and click() directly on the map window.
class TerrainMenu : public ::testing::Test, protected testing::WindowDriver {
  protected:
    QuillowApp app{[] { return std::uint64_t{42}; }};
    testing::ScriptedDialogs dialogs;
    ScriptedObjFiles sceneDialogs;
    QTemporaryDir dir;
    // Owned by the app; null until SetUp() has shown the map window.
    Form2* form = nullptr;

    void SetUp() override {
        // Both sets of dialogs go in before start(), so that nothing can open a real one.
        app.setDialogs(&dialogs);
        app.setSceneDialogs(&sceneDialogs);
        app.start();
        app.showMapWindow();
        form = app.mapWindow();
        ASSERT_NE(form, nullptr);
        // From here on setText() and click() act on the map window, so this must come before
        // updateMap().
        drive(*form);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    // Catches messages no test expected, so an action that fails with a message cannot pass
    // unnoticed.
    void TearDown() override { EXPECT_THAT(dialogs.failures, ::testing::IsEmpty()); }

    void updateMap(const char* x, const char* y) {
        setText("Text5", QString::fromLatin1(x));
        setText("Text6", QString::fromLatin1(y));
        click("Command3");
    }
    TerrainActions& terrain() { return form->terrainActions(); }
    // Column by column, x outside and y inside. Lists compared with this one must be built in the
    // same order.
    std::vector<std::uint16_t> levels() {
        std::vector<std::uint16_t> all;
        const HeightMap& map = form->heightMap();
        for (const std::int32_t x : map.columns())
            for (const std::int32_t y : map.rows()) all.push_back(map.levelAt(x, y));
        return all;
    }
};

TEST_F(TerrainMenu, GenerateIsOneUndoStepAndTheBrushPaintsOnAfter) {
    updateMap("80", "50");
    NoiseOptions asked;
    asked.kind = NoiseKind::Ridged;
    asked.seed = 7;
    asked.featureSize = 20;
    std::optional<NoiseOptions> offered;
    terrain().setAsk(
        [&](const NoiseOptions& start) {
            // Keeps what the dialog would have started from; each trigger overwrites it, and the
            // check at the end of the test uses the second.
            offered = start;
            return std::optional(asked);
        },
        {});
    const std::vector<std::uint16_t> flat = levels();
    terrain().generateAction()->trigger();
    ASSERT_TRUE(form->heightMap().isFine());
    HeightMap expected;
    expected.recreate(80, 50);
    generateNoise(expected, asked, 1);
    std::vector<std::uint16_t> want;
    for (const std::int32_t x : expected.columns())
        for (const std::int32_t y : expected.rows()) want.push_back(expected.levelAt(x, y));
    EXPECT_EQ(levels(), want);

    // The brush goes on painting the generated ground.
    setText("txtAlt", QStringLiteral("255"));
    setText("txtRad", QStringLiteral("150"));
    // The picture shows this 80 by 50 map at ten pixels a unit, so pixel (400, 250) is the point
    // (40, 25) checked below.
    form->pressPicture(400, 250);
    EXPECT_NE(levels(), want);
    // The typed 255 fills the 16-bit range: 255 * 257 = 65535.
    EXPECT_EQ(form->heightMap().levelAt(40, 25), 255 * 257);

    // The stroke and the generation are separate steps: the first undo brings back the generated
    // ground, the second the flat map, and one redo returns the generation without the stroke.
    form->mapActions().undoAction()->trigger();
    EXPECT_EQ(levels(), want);
    form->mapActions().undoAction()->trigger();
    EXPECT_EQ(levels(), flat);
    // Undo must restore the kind of map as well as its levels.
    EXPECT_FALSE(form->heightMap().isFine());
    form->mapActions().redoAction()->trigger();
    EXPECT_EQ(levels(), want);

    // The next time the dialog starts from what was asked.
    terrain().generateAction()->trigger();
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->seed, 7u);
    EXPECT_EQ(offered->kind, NoiseKind::Ridged);
    EXPECT_EQ(offered->featureSize, 20);
}

TEST_F(TerrainMenu, GenerateWithoutAMapSaysSo) {
    // Gives back the options it was offered, like pressing OK at once, so the refusal is due to
    // the missing map and not to a cancel.
    terrain().setAsk([](const NoiseOptions& start) { return std::optional(start); }, {});
    terrain().generateAction()->trigger();
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_EQ(dialogs.failures[0], "There is no height map yet: press \"Update Map\" first.");
    dialogs.failures.clear();
}

TEST_F(TerrainMenu, TheGenerateDialogPreviewsEveryChangeAndGivesItsOptions) {
    updateMap("60", "60");
    std::vector<QImage> previews;
    NoiseOptions chosen;
    // No setAsk() here, so the real dialog opens. The driver must exist before the trigger, which
    // does not return until the dialog closes.
    testing::ModalDriver driver({[&](QWidget& modal) {
        auto* dialog = qobject_cast<GenerateTerrainDialog*>(&modal);
        ASSERT_NE(dialog, nullptr) << modal.metaObject()->className();
        previews.push_back(dialog->preview());
        auto* seed = dialog->findChild<QLineEdit*>(QStringLiteral("seed"));
        ASSERT_NE(seed, nullptr);
        // Selecting first makes the typed digits replace the old seed; otherwise they would be
        // added to it.
        seed->selectAll();
        QTest::keyClicks(seed, QStringLiteral("99"));
        // Taken with no wait after the typing, so the preview has to be up to date as soon as the
        // field changes.
        previews.push_back(dialog->preview());
        auto* kind = dialog->findChild<QComboBox*>(QStringLiteral("kind"));
        kind->setCurrentIndex(2);
        previews.push_back(dialog->preview());
        // Read before OK is pressed, while the dialog is still there to ask.
        chosen = dialog->options();
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }});
    terrain().generateAction()->trigger();
    EXPECT_TRUE(driver.allDone());
    ASSERT_EQ(previews.size(), 3u);
    EXPECT_FALSE(previews[0].isNull());
    EXPECT_NE(previews[0], previews[1]);
    EXPECT_NE(previews[1], previews[2]);
    EXPECT_EQ(chosen.kind, NoiseKind::Billow);
    EXPECT_EQ(chosen.seed, 99u);
    HeightMap expected;
    expected.recreate(60, 60);
    generateNoise(expected, chosen, 2);
    // One point inside and one at the corner, where x = 60 is the last column and still part of
    // the map.
    EXPECT_EQ(form->heightMap().levelAt(13, 47), expected.levelAt(13, 47));
    EXPECT_EQ(form->heightMap().levelAt(60, 0), expected.levelAt(60, 0));
}

TEST_F(TerrainMenu, ThermalErosionLeavesNoSlopeAboveTheTalusAndUndoes) {
    updateMap("70", "40");
    terrain().setAsk(
        [](const NoiseOptions&) {
            NoiseOptions o;
            // Small features make steep ground, which gives the erosion something to do.
            o.featureSize = 10;
            return std::optional(o);
        },
        [](const ErosionChoice& start) {
            ErosionChoice c = start;
            // With the other kind of erosion off, the slope limit below is tested for the thermal
            // one alone.
            c.hydraulic = false;
            c.thermal = {35, 30};
            return std::optional(c);
        });
    terrain().generateAction()->trigger();
    const std::vector<std::uint16_t> generated = levels();
    // Shows that the ground starts out too steep; otherwise the check after the erosion could pass
    // with nothing done. The limit of 36 leaves one degree above the 35 asked for.
    EXPECT_GT(steepestSlope(form->heightMap()), 36);
    terrain().erodeAction()->trigger();
    EXPECT_LE(steepestSlope(form->heightMap()), 36);
    // One undo takes back the erosion only and leaves the generated ground.
    form->mapActions().undoAction()->trigger();
    EXPECT_EQ(levels(), generated);
}

TEST_F(TerrainMenu, TheTerrainStepShapesTheExportAndTheRunsThatFollowIt) {
    updateMap("90", "30");
    terrain().setAsk(
        [](const NoiseOptions&) {
            NoiseOptions o;
            o.featureSize = 12;
            return std::optional(o);
        },
        {});
    terrain().generateAction()->trigger();
    QAction* step = app.mapSceneActions()->terrainStepAction();
    ASSERT_NE(step, nullptr);
    app.sceneFile().setTerrainStep(1);  // whatever an earlier test left
    EXPECT_EQ(step->text(), "Terrain &Step\u2026 (every cell)");
    EXPECT_NE(app.mainSceneActions().terrainStepAction(), step);  // the field's own
    dialogs.answers = {"0"};
    step->trigger();
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_EQ(dialogs.failures[0],
              "\"Terrain Step\": 0 is no step; it keeps every K-th cell, K from 1 to "
              "2147483647.");
    dialogs.failures.clear();
    dialogs.answers = {"4"};
    step->trigger();
    EXPECT_EQ(step->text(), "Terrain &Step\u2026 (every 4th cell)");
    // A second app, built while the first still runs, already sees the 4, so the step is stored at
    // once and not on closing.
    EXPECT_EQ(QuillowApp([] { return std::uint64_t{1}; }).sceneFile().terrainStep(), 4);
    // The ending goes by the last digit, except that 11 and 112 take "th". The 4 must stay last,
    // because the export and the run below count on that step.
    for (const auto& [typed, shown] : {std::pair{"2", "2nd"},
                                       {"3", "3rd"},
                                       {"11", "11th"},
                                       {"21", "21st"},
                                       {"112", "112th"},
                                       {"4", "4th"}}) {
        dialogs.answers = {typed};
        step->trigger();
        EXPECT_EQ(step->text(), QStringLiteral("Terrain &Step\u2026 (every %1 cell)").arg(shown));
    }

    sceneDialogs.objPath = dir.filePath(QStringLiteral("ground.obj")).toStdString();
    dialogs.answers = {"2"};
    app.mapSceneActions()->exportTerrainAction()->trigger();
    std::ifstream in(sceneDialogs.objPath);
    std::string first;
    std::getline(in, first);
    // Neither side divides by 4 (90 = 22 * 4 + 2, 30 = 7 * 4 + 2), so the leftover at the far edge
    // is covered too. Each square of the grid gives two triangles: 3 by 2 points make 2 squares
    // and 4 triangles.
    const std::size_t points = MapAxis(90, 4).points() * MapAxis(30, 4).points();
    EXPECT_EQ(first, "# Quillow ground: " + std::to_string(points) + " points, " +
                         std::to_string(2 * (MapAxis(90, 4).points() - 1) *
                                        (MapAxis(30, 4).points() - 1)) +
                         " triangles");

    // Checked whatever an earlier test left in the settings.
    app.mapSceneActions()->followTerrainAction()->setChecked(true);
    ASSERT_TRUE(app.sceneFile().followTerrain());
    setText("txtMax", QStringLiteral("300"));
    // The value typed here is the 2 passed to mapTerrainHeight() in the loop below.
    dialogs.answers = {"2"};
    click("Command2");
    const auto objects = scene::readSceneRecords(form->sceneText()).objects;
    // Without the full count, the loop below could pass on an empty scene.
    ASSERT_EQ(objects.size(), 300u);
    // Heights are taken from the ground thinned to every 4th cell, not from the full map, so the
    // objects stand on the surface that is exported. The small tolerance allows for numbers
    // rounded in the scene text.
    for (const scene::SceneObject& o : objects)
        ASSERT_NEAR(o.altitude, mapTerrainHeight(form->heightMap(), 2, o.x, o.y, 4), 1e-4);
}

}  // namespace
}  // namespace quillow
