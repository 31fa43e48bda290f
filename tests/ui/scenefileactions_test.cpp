// SPDX-License-Identifier: MIT
// The scene-file menus of both windows, with scripted dialogs and real files.
#include "ui/scenefileactions.h"

#include "scene/records.h"
#include "modaldriver.h"
#include "scene/an8document.h"
#include "scene/records.h"
#include "support/fakes.h"
#include "support/windowdriver.h"
#include "scene/terrain.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "textbox/longlineedit.h"
#include "ui/quillowapp.h"
#include "textbox/scenetextedit.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include <deque>
#include <fstream>
#include <sstream>

namespace quillow {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Answers the file and list choices from queues and records what was shown.
class ScriptedSceneDialogs : public SceneDialogs {
  public:
    std::deque<std::optional<std::string>> files;
    std::deque<std::optional<std::size_t>> ones;
    std::deque<std::optional<std::vector<std::size_t>>> somes;
    std::vector<std::vector<std::string>> shownLists;
    std::vector<std::size_t> shownMost;

    std::optional<std::string> openSceneFile(const std::string&) override { return next(files); }
    std::optional<std::string> saveObjFile(const std::string&) override { return next(files); }
    std::optional<std::size_t> chooseOne(std::string_view, std::string_view,
                                         const std::vector<std::string>& items) override {
        shownLists.push_back(items);
        return next(ones);
    }
    std::optional<std::vector<std::size_t>> chooseSome(std::string_view, std::string_view,
                                                       const std::vector<std::string>& items,
                                                       std::size_t most) override {
        shownLists.push_back(items);
        shownMost.push_back(most);
        return next(somes);
    }

  private:
    template <class T>
    static T next(std::deque<T>& queue) {
        if (queue.empty()) throw std::logic_error("unexpected scene dialog");
        T answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

const std::string kScene =
    "header {\n  version { \"1.00\" }\n}\n"
    "object { \"tree\"\n}\n"
    "object { \"rock \\\"big\\\"\"\n}\n"
    "scene { \"scene01\"\n  frames { 120 }\n"
    "  objectelement { \"eobject3\" \"tree\"\n    loc { (1 2 3) }\n  }\n}\n"
    "scene { \"second\"\n  frames { 1 }\n}\n";

class SceneFileActionsTest : public ::testing::Test, protected testing::WindowDriver {
  protected:
    QuillowApp app{[] { return std::uint64_t{42}; }};
    testing::ScriptedDialogs dialogs;
    ScriptedSceneDialogs sceneDialogs;
    QTemporaryDir dir;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        app.setDialogs(&dialogs);
        app.setSceneDialogs(&sceneDialogs);
        app.start();
        drive(app.mainWindow());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.mainWindow()));
    }

    std::string file(const char* name, const std::string& bytes) {
        const std::string path = dir.filePath(QLatin1String(name)).toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Opens `bytes` as forest.an8; with two scenes, the first is chosen.
    std::string openScene(const std::string& bytes = kScene) {
        const std::string path = file("forest.an8", bytes);
        sceneDialogs.files = {path};
        sceneDialogs.ones = {0};
        app.mainSceneActions().openAction()->trigger();
        EXPECT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
        return path;
    }
    Form1& main() { return app.mainWindow(); }
    std::vector<std::string> listLines() {
        std::vector<std::string> lines;
        auto& list = control<QListWidget>("List1");
        for (int i = 0; i < list.count(); ++i) lines.push_back(list.item(i)->text().toStdString());
        return lines;
    }
    // "Generate Field" with the window's settings, its text kept in Text1.
    void generateField() {
        dialogs.yesNo.push_back(false);
        click("Command1");
    }
};

TEST_F(SceneFileActionsTest, OpenShowsTheFileAndSceneOnBothWindowsAndKeepsItRecent) {
    EXPECT_EQ(app.mainSceneActions().statusAction()->text(), "No Scene File Open");
    EXPECT_FALSE(app.mainSceneActions().insertAction()->isEnabled());
    EXPECT_EQ(app.mainSceneActions().openAction()->shortcut(), QKeySequence(QKeySequence::Open));
    const std::string path = file("forest.an8", kScene);
    sceneDialogs.files = {path};
    sceneDialogs.ones = {1};
    app.mainSceneActions().openAction()->trigger();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    EXPECT_THAT(sceneDialogs.shownLists.back(), ElementsAre("scene01", "second"));
    EXPECT_EQ(app.mainSceneActions().statusAction()->text(),
              "Scene File: forest.an8, scene \"second\"");
    EXPECT_TRUE(app.mainSceneActions().insertAction()->isEnabled());
    app.showMapWindow();
    ASSERT_NE(app.mapSceneActions(), nullptr);
    EXPECT_EQ(app.mapSceneActions()->statusAction()->text(),
              "Scene File: forest.an8, scene \"second\"");
    // The other scene, from either window's menu line.
    sceneDialogs.ones = {0};
    app.mapSceneActions()->statusAction()->trigger();
    EXPECT_EQ(app.mainSceneActions().statusAction()->text(),
              "Scene File: forest.an8, scene \"scene01\"");
    // Kept between starts.
    const QString absolute = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    QuillowApp later{[] { return std::uint64_t{1}; }};
    const auto recent = later.mainSceneActions().recentMenu()->actions();
    ASSERT_FALSE(recent.isEmpty());
    EXPECT_EQ(recent.front()->text(), absolute);
}

TEST_F(SceneFileActionsTest, AFileThatIsNoSceneIsRefusedWithLineAndColumn) {
    sceneDialogs.files = {file("bad.an8", "header {\n  version { \"1.00 }\n}\n")};
    app.mainSceneActions().openAction()->trigger();
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_EQ(dialogs.failures[0],
              "\"Open Scene File\": The scene file at line 2, column 13: the string that begins "
              "here is not closed with \" before the end of its line.");
    EXPECT_EQ(app.mainSceneActions().statusAction()->text(), "No Scene File Open");
    sceneDialogs.files = {dir.filePath(QStringLiteral("none.an8")).toStdString()};
    app.mainSceneActions().openAction()->trigger();
    ASSERT_EQ(dialogs.failures.size(), 2u);
    EXPECT_THAT(dialogs.failures[1], HasSubstr("No such file or directory"));
}

TEST_F(SceneFileActionsTest, UseTheFilesObjectsFillsTheListAsAddObjectDoes) {
    openScene();
    app.mainSceneActions().useObjectsAction()->trigger();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    EXPECT_THAT(listLines(), ElementsAre("tree", "rock \"big\""));
    EXPECT_TRUE(control<QCheckBox>("Check1").isChecked());
    EXPECT_EQ(app.names().count(), 2);
}

TEST_F(SceneFileActionsTest, TheExportedTerrainIsNotAnObjectToPlace) {
    openScene("header { }\nobject { \"terrain\" }\nobject { \"tree\" }\nscene { \"s\" }\n");
    app.mainSceneActions().useObjectsAction()->trigger();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    EXPECT_THAT(listLines(), ElementsAre("tree"));

    openScene("header { }\nobject { \"terrain\" }\nscene { \"s\" }\n");
    app.mainSceneActions().useObjectsAction()->trigger();
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_EQ(dialogs.failures[0],
              "\"Use the File's Objects\": the scene file \"forest.an8\" has no object but its "
              "terrain.");
    EXPECT_THAT(listLines(), ElementsAre("tree"));
}

TEST_F(SceneFileActionsTest, MoreThanElevenObjectsArePickedInADialog) {
    std::string text = "header { }\n";
    for (int k = 0; k < 13; ++k) text += "object { \"o" + std::to_string(k) + "\" }\n";
    openScene(text + "scene { \"s\" }\n");
    sceneDialogs.somes = {std::vector<std::size_t>{0, 5, 12}};
    app.mainSceneActions().useObjectsAction()->trigger();
    ASSERT_EQ(sceneDialogs.shownLists.size(), 1u);
    EXPECT_EQ(sceneDialogs.shownLists[0].size(), 13u);
    EXPECT_EQ(sceneDialogs.shownMost[0], 11u);
    EXPECT_THAT(listLines(), ElementsAre("o0", "o5", "o12"));
    // Cancel keeps the list.
    sceneDialogs.somes = {std::nullopt};
    app.mainSceneActions().useObjectsAction()->trigger();
    EXPECT_THAT(listLines(), ElementsAre("o0", "o5", "o12"));
}

TEST_F(SceneFileActionsTest, ARunWithANameTheFileLacksIsWarnedOf) {
    openScene();
    auto& text1 = control<SceneTextEdit>("Text1");
    const QString before = text1.sceneText();
    dialogs.yesNo = {false};  // do not run
    click("Command1");
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0],
              "The scene file \"forest.an8\" has no object \"object01\", so the scene would show "
              "nothing for those elements. Run with these names anyway?");
    EXPECT_EQ(text1.sceneText(), before);
    // With the file's own names no question but the run's own.
    app.mainSceneActions().useObjectsAction()->trigger();
    dialogs.questions.clear();
    generateField();
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_THAT(dialogs.questions[0], HasSubstr("save it to your hard drive"));
    EXPECT_EQ(scene::RecordSet::parse(text1.sceneText().toStdString()).size(), 6u);
}

// Open, use the file's objects, run, insert: the file holds the run in its scene, read back
// by the program's own reader, a .bak keeps the original, and nothing else changed.
TEST_F(SceneFileActionsTest, InsertPutsTheRunIntoTheSceneAndAReplaceRegeneratesIt) {
    const std::string path = openScene();
    app.mainSceneActions().useObjectsAction()->trigger();
    generateField();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    const std::string run = control<SceneTextEdit>("Text1").sceneText().toStdString();

    dialogs.answers = {"eobject"};
    dialogs.yesNo = {false};  // keep eobject3
    app.mainSceneActions().insertAction()->trigger();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    EXPECT_EQ(dialogs.prompts.back().title, "Insert into Scene");
    EXPECT_THAT(dialogs.questions.back(), HasSubstr("already holds 1 element named \"eobject\""));
    const std::string written = readBytes(path);
    EXPECT_EQ(readBytes(path + ".bak"), kScene);
    const std::size_t at = kScene.find("}\nscene { \"second\"");
    EXPECT_EQ(written.substr(0, at), kScene.substr(0, at));
    EXPECT_TRUE(written.ends_with(kScene.substr(at)));
    const auto doc = scene::An8Document::parse(written);
    const auto elements = doc.elements(*doc.findScene("scene01"));
    ASSERT_EQ(elements.size(), 7u);
    const scene::RecordSet records = scene::RecordSet::parse(run);
    for (std::size_t k = 0; k < records.size(); ++k) {
        const auto ran = scene::readObjectElement(records.record(k));
        const auto in = scene::readObjectElement(doc.text(elements[k + 1].chunk));
        EXPECT_EQ(in.identifier, "eobject" + std::to_string(k + 4));
        EXPECT_EQ(in.objectName, ran.objectName);
        EXPECT_EQ(in.loc, ran.loc);
        EXPECT_EQ(in.scale, ran.scale);
    }
    EXPECT_THAT(app.mainSceneActions().resultAction()->text().toStdString(),
                HasSubstr("Inserted 6 elements (eobject4 on)"));

    // Again, replacing: the 7 of the prefix go, the 6 come back from 0, the .bak stays.
    dialogs.answers = {"eobject"};
    dialogs.yesNo = {true};
    app.mainSceneActions().insertAction()->trigger();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    EXPECT_THAT(dialogs.questions.back(), HasSubstr("already holds 7 elements"));
    EXPECT_EQ(readBytes(path + ".bak"), kScene);
    const auto again = scene::An8Document::parse(readBytes(path));
    const auto now = again.elements(*again.findScene("scene01"));
    ASSERT_EQ(now.size(), 6u);
    EXPECT_EQ(now[0].identifier, "eobject0");
}

TEST_F(SceneFileActionsTest, InsertRefusesTextThatIsNoRunAndLeavesTheFile) {
    const std::string path = openScene();
    control<SceneTextEdit>("Text1").setPlainText(QStringLiteral("hello"));
    app.mainSceneActions().insertAction()->trigger();
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_EQ(dialogs.failures[0],
              "\"Insert into Scene\": \"Text1\": The records at line 1, column 1: expected "
              "objectelement { ... }, found \"hello\".");
    EXPECT_EQ(readBytes(path), kScene);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path + ".bak")));
}

TEST_F(SceneFileActionsTest, MapWindowExportsTheTerrainIntoTheFileAndAsObj) {
    const std::string path = openScene();
    app.showMapWindow();
    Form2& map = *app.mapWindow();
    click("Command3", &map);
    ASSERT_TRUE(map.heightMap().hasGrid());
    dialogs.answers = {"3"};
    dialogs.yesNo = {true};
    app.mapSceneActions()->exportTerrainAction()->trigger();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    EXPECT_EQ(dialogs.prompts.back().prompt,
              "What Altitude Multiplier would you like?  Recommended Values: 1-50");
    const auto doc = scene::An8Document::parse(readBytes(path));
    ASSERT_EQ(doc.objects().size(), 3u);
    EXPECT_EQ(doc.objects()[2].name, "terrain");
    EXPECT_EQ(doc.elements(*doc.findScene("scene01")).back().objectName, "terrain");

    const std::string obj = dir.filePath(QStringLiteral("ground.obj")).toStdString();
    dialogs.answers = {"3"};
    dialogs.yesNo = {false};
    sceneDialogs.files = {obj};
    app.mapSceneActions()->exportTerrainAction()->trigger();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    const std::string text = readBytes(obj);
    EXPECT_TRUE(text.starts_with("# Quillow ground: ")) << text.substr(0, 80);
    const auto points = static_cast<std::size_t>(map.heightMap().maxX() + 3) *
                        static_cast<std::size_t>(map.heightMap().maxY() + 3);
    EXPECT_THAT(text, HasSubstr(std::to_string(points) + " points"));
}

TEST_F(SceneFileActionsTest, MapWindowInsertsItsOwnRun) {
    const std::string path = openScene();
    app.mainSceneActions().useObjectsAction()->trigger();
    app.showMapWindow();
    Form2& map = *app.mapWindow();
    click("Command3", &map);
    control<QLineEdit>("txtMax", &map).setText(QStringLiteral("4"));
    control<QCheckBox>("Check1", &map).setChecked(true);
    dialogs.answers = {"2"};
    click("Command2", &map);
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    EXPECT_TRUE(dialogs.questions.empty()) << dialogs.questions.front();  // the file's names
    dialogs.answers = {"tree"};
    app.mapSceneActions()->insertAction()->trigger();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    const auto doc = scene::An8Document::parse(readBytes(path));
    const auto elements = doc.elements(*doc.findScene("scene01"));
    ASSERT_EQ(elements.size(), 5u);
    EXPECT_EQ(elements[1].identifier, "tree0");
    EXPECT_EQ(elements[4].identifier, "tree3");
    EXPECT_TRUE(elements[4].objectName == "tree" || elements[4].objectName == "rock \"big\"");
}

TEST_F(SceneFileActionsTest, MainWindowExportsItsFieldAsObjWithoutAFile) {
    const std::string obj = dir.filePath(QStringLiteral("field.obj")).toStdString();
    dialogs.answers = {"4"};
    sceneDialogs.files = {obj};
    app.mainSceneActions().exportTerrainAction()->trigger();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    EXPECT_EQ(dialogs.prompts.back().defaultText, "100");
    const std::string text = readBytes(obj);
    EXPECT_THAT(text, HasSubstr("25 points, 32 triangles"));
    EXPECT_THAT(text, HasSubstr("\nv -250 0 -250\n"));
    dialogs.answers = {"0"};
    app.mainSceneActions().exportTerrainAction()->trigger();
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_EQ(dialogs.failures[0],
              "\"Export Terrain\": \"Squares a side\": \"0\" is outside 1 to 4000.");
}

TEST_F(SceneFileActionsTest, FollowTheTerrainStartsOffAndIsKept) {
    QAction* follow = app.mainSceneActions().followTerrainAction();
    EXPECT_TRUE(follow->isCheckable());
    EXPECT_FALSE(follow->isChecked());
    follow->trigger();
    EXPECT_TRUE(app.sceneFile().followTerrain());
    app.showMapWindow();
    EXPECT_TRUE(app.mapSceneActions()->followTerrainAction()->isChecked());
    QuillowApp later{[] { return std::uint64_t{1}; }};
    EXPECT_TRUE(later.sceneFile().followTerrain());
    follow->trigger();
    EXPECT_FALSE(QuillowApp([] { return std::uint64_t{1}; }).sceneFile().followTerrain());
}

// With the option on, "Generate Code!" puts the objects on the slopes between the cells'
// middles: altitudes that no cell's height times the multiplier gives.
TEST_F(SceneFileActionsTest, MapRunFollowsTheTerrainWhenTheOptionIsOn) {
    app.showMapWindow();
    Form2& map = *app.mapWindow();
    const auto run = [&] {
        control<QLineEdit>("Text5", &map).setText(QStringLiteral("20"));
        control<QLineEdit>("Text6", &map).setText(QStringLiteral("20"));
        click("Command3", &map);
        control<QLineEdit>("txtAlt", &map).setText(QStringLiteral("200"));
        control<QLineEdit>("txtRad", &map).setText(QStringLiteral("100"));
        QTest::mouseClick(&control("Picture1", &map), Qt::LeftButton, {}, QPoint(7, 7));
        control<QLineEdit>("txtMax", &map).setText(QStringLiteral("200"));
        dialogs.answers = {"1"};
        click("Command2", &map);
        EXPECT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
        std::size_t between = 0;
        for (const scene::SceneObject& o : scene::readSceneRecords(map.sceneText()).objects)
            if (o.altitude != std::floor(o.altitude)) ++between;
        return between;
    };
    EXPECT_EQ(run(), 0u);
    app.mapSceneActions()->followTerrainAction()->trigger();
    EXPECT_GT(run(), 0u);
}

// The map window's run and its ground, in one step after one question.
TEST_F(SceneFileActionsTest, MapWindowPlantsItsRunOnItsGroundAfterOneQuestion) {
    const std::string path = openScene();
    app.mainSceneActions().useObjectsAction()->trigger();
    app.showMapWindow();
    Form2& map = *app.mapWindow();
    dialogs.answers = {};
    app.mapSceneActions()->plantAction()->trigger();
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_EQ(dialogs.failures[0],
              "\"Plant into Scene\": There is no run to plant: press \"Generate Code!\" first.");
    dialogs.failures.clear();

    control<QLineEdit>("Text5", &map).setText(QStringLiteral("20"));
    control<QLineEdit>("Text6", &map).setText(QStringLiteral("20"));
    click("Command3", &map);
    control<QLineEdit>("txtAlt", &map).setText(QStringLiteral("200"));
    control<QLineEdit>("txtRad", &map).setText(QStringLiteral("100"));
    QTest::mouseClick(&control("Picture1", &map), Qt::LeftButton, {}, QPoint(7, 7));
    control<QLineEdit>("txtMax", &map).setText(QStringLiteral("50"));
    control<QCheckBox>("Check1", &map).setChecked(true);
    dialogs.answers = {"4"};
    click("Command2", &map);
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();

    // No keeps the file as it was.
    dialogs.questions.clear();
    dialogs.yesNo = {false};
    app.mapSceneActions()->plantAction()->trigger();
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0],
              "Plant 50 elements named \"eobject\" and digits into scene \"scene01\" of "
              "\"forest.an8\", standing on the ground \"terrain\" (the painted map × 4, 529 "
              "points), in place of the scene's 1 element named \"eobject\" and digits?");
    EXPECT_EQ(readBytes(path), kScene);

    dialogs.yesNo = {true};
    app.mapSceneActions()->plantAction()->trigger();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    EXPECT_TRUE(dialogs.prompts.size() == 1u);  // the run's multiplier only: nothing asked again
    EXPECT_EQ(readBytes(path + ".bak"), kScene);
    const std::string bytes = readBytes(path);
    const auto doc = scene::An8Document::parse(bytes);
    ASSERT_EQ(doc.objects().size(), 3u);
    EXPECT_EQ(doc.objects()[2].name, "terrain");
    const scene::TerrainGrid ground = scene::mapTerrain(map.heightMap(), 4);
    std::size_t planted = 0;
    std::size_t between = 0;
    const scene::SceneRecords records = scene::readSceneRecords(bytes);
    for (const scene::SceneObject& o : records.objects) {
        if (records.names[o.name] == "terrain") continue;
        ++planted;
        if (o.altitude != std::floor(o.altitude)) ++between;
        EXPECT_NEAR(o.altitude, ground.heightAt(o.x, o.y), 1e-4);
    }
    EXPECT_EQ(planted, 50u);
    EXPECT_GT(between, 0u);  // on the slopes, though the run stood on the cells' steps
}

TEST_F(SceneFileActionsTest, ExportTerrainOffersTheRunsMultiplierAndAsksWhenAnotherIsTyped) {
    const std::string path = openScene();
    app.mainSceneActions().useObjectsAction()->trigger();
    app.showMapWindow();
    Form2& map = *app.mapWindow();
    click("Command3", &map);
    control<QLineEdit>("txtMax", &map).setText(QStringLiteral("3"));
    control<QCheckBox>("Check1", &map).setChecked(true);
    dialogs.answers = {"7"};
    click("Command2", &map);
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    dialogs.answers = {"9"};
    dialogs.yesNo = {false};
    app.mapSceneActions()->exportTerrainAction()->trigger();
    EXPECT_EQ(dialogs.prompts.back().defaultText, "7");
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0],
              "The run used 7; the trees will not stand on this ground. Export it with 9 all the "
              "same?");
    EXPECT_EQ(readBytes(path), kScene);
    // The run's own value asks nothing more than where the ground goes.
    dialogs.questions.clear();
    dialogs.answers = {"7"};
    dialogs.yesNo = {true};
    app.mapSceneActions()->exportTerrainAction()->trigger();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_THAT(dialogs.questions[0], HasSubstr("Put the terrain into"));
}

TEST_F(SceneFileActionsTest, MainWindowPlantsOnItsSurfaceAndOffersTheRunsDivisor) {
    const std::string path = openScene();
    app.mainSceneActions().useObjectsAction()->trigger();
    control<QLineEdit>("Text2", &main()).setText(QStringLiteral("30"));
    control<QCheckBox>("Check4", &main()).setChecked(true);
    control<QCheckBox>("chkAltitude", &main()).setChecked(true);
    click("optParaHill");
    dialogs.answers = {"150"};
    generateField();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();

    const std::string obj = dir.filePath(QStringLiteral("hill.obj")).toStdString();
    dialogs.answers = {"150", "10"};
    sceneDialogs.files = {obj};
    dialogs.yesNo = {false};  // as a .obj file
    app.mainSceneActions().exportTerrainAction()->trigger();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    EXPECT_EQ(dialogs.prompts[dialogs.prompts.size() - 2].defaultText, "150");

    dialogs.yesNo = {true};
    app.mainSceneActions().plantAction()->trigger();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    EXPECT_THAT(dialogs.questions.back(),
                HasSubstr("(the field's Parabolic Hill over 150, 10201 points)"));
    const std::string bytes = readBytes(path);
    const FieldInputs in = main().fieldInputs();
    const scene::TerrainGrid ground = scene::surfaceTerrain(
        AltitudeSurface::ParabolicHill, 150, 0, 500, 500, SceneFileActions::kPlantResolution);
    const scene::SceneRecords records = scene::readSceneRecords(bytes);
    std::size_t planted = 0;
    for (const scene::SceneObject& o : records.objects) {
        if (records.names[o.name] == "terrain") continue;
        ++planted;
        EXPECT_NEAR(o.altitude, ground.heightAt(o.x, o.y), 1e-4);
    }
    EXPECT_EQ(planted, 31u);
    EXPECT_EQ(in.surface, AltitudeSurface::ParabolicHill);
}

TEST_F(SceneFileActionsTest, TheBackupChoiceStartsAtBakIsKeptAndNumbersBackups) {
    QMenu* backups = app.mainSceneActions().backupsMenu();
    EXPECT_EQ(backups->title(), QStringLiteral("Scene File &Backups (.bak)"));
    backups->actions()[1]->trigger();
    EXPECT_EQ(app.sceneFile().backupMode(), scene::BackupMode::Numbered);
    EXPECT_EQ(backups->title(), QStringLiteral("Scene File &Backups (numbered)"));
    EXPECT_EQ(QuillowApp([] { return std::uint64_t{1}; }).sceneFile().backupMode(),
              scene::BackupMode::Numbered);
    const std::string path = openScene();
    app.mainSceneActions().useObjectsAction()->trigger();
    generateField();
    for (int i = 0; i < 2; ++i) {
        dialogs.answers = {"eobject"};
        dialogs.yesNo = {false, false};
        app.mainSceneActions().insertAction()->trigger();
        ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    }
    EXPECT_EQ(readBytes(path + ".~1~"), kScene);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path + ".~2~")));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path + ".bak")));
    backups->actions()[0]->trigger();
    EXPECT_EQ(app.sceneFile().backupMode(), scene::BackupMode::Simple);
}

// The real file dialog, driven by typing the path and pressing Enter.
TEST_F(SceneFileActionsTest, OpensThroughTheRealFileDialog) {
    const std::string path = file("real.an8", "scene { \"only\" }\n");
    app.setSceneDialogs(nullptr);
    testing::ModalDriver driver({[&](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        ASSERT_NE(dialog, nullptr) << modal.metaObject()->className();
        EXPECT_EQ(dialog->windowTitle(), "Open Scene File");
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(path));
        QTest::keyClick(name, Qt::Key_Return);
    }});
    app.mainSceneActions().openAction()->trigger();
    EXPECT_TRUE(driver.allDone());
    EXPECT_TRUE(driver.stuck().empty());
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    EXPECT_EQ(app.mainSceneActions().statusAction()->text(),
              "Scene File: real.an8, scene \"only\"");
}

}  // namespace
}  // namespace quillow
