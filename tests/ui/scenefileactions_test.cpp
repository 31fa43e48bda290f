// SPDX-License-Identifier: MIT
// The scene-file menus of both windows, with scripted dialogs and real files.
#include "ui/scenefileactions.h"

#include "scene/records.h"
#include "core/atomicfile.h"
#include "modaldriver.h"
#include "scene/an8document.h"
#include "scene/sceneedit.h"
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
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    // Answers are used front to back. An entry of nullopt stands for Cancel, while an empty queue
    // means that the test expected no dialog.
    std::deque<std::optional<std::string>> files;
    std::deque<std::optional<std::size_t>> ones;
    std::deque<std::optional<std::vector<std::size_t>>> somes;
    std::vector<std::vector<std::string>> shownLists;
    std::vector<std::size_t> shownMost;

    // Opening a scene and saving a .obj draw from the same queue, so a test that does both must
    // queue the paths in the order the dialogs appear.
    std::optional<std::string> openSceneFile(const std::string&) override { return next(files); }
    std::optional<std::string> saveObjFile(const std::string&) override { return next(files); }
    std::optional<std::size_t> chooseOne(std::string_view, std::string_view,
                                         const std::vector<std::string>& items) override {
        // The list is recorded before the answer is fetched, so it can be checked even when the
        // answer is Cancel.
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
        // A dialog the test did not plan for throws, so it can't pass for a Cancel.
        if (queue.empty()) throw std::logic_error("unexpected scene dialog");
        // The answer is copied out first, since pop_front destroys the element that front refers
        // to.
        T answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

// Reads in binary mode, so comparisons see the exact bytes. A file that can't be opened gives an
// empty string.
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
        // Both scripts are in place before start(), so what the application asks through these two
        // interfaces from then on is answered by the test.
        app.setDialogs(&dialogs);
        app.setSceneDialogs(&sceneDialogs);
        app.start();
        drive(app.mainWindow());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.mainWindow()));
    }

    std::string file(const char* name, const std::string& bytes) {
        const std::string path = dir.filePath(QLatin1String(name)).toStdString();
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before the path is returned. An existing file of that name is replaced.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Opens `bytes` as forest.an8; with two scenes, the first is chosen.
    std::string openScene(const std::string& bytes = kScene) {
        const std::string path = file("forest.an8", bytes);
        // Assigning to the queues drops answers left from an earlier step. A file with one scene
        // opens without the picker, and the queued 0 then stays unused.
        sceneDialogs.files = {path};
        sceneDialogs.ones = {0};
        app.mainSceneActions().openAction()->trigger();
        // The streamed part is evaluated when the check fails, so front() is not called on an
        // empty list. The same form is used throughout these tests.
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
        // The No is appended, not assigned, so answers a test has queued for earlier questions are
        // still used first.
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
    // Index 1 is the second line of the picker, which lists the scenes in file order.
    sceneDialogs.ones = {1};
    app.mainSceneActions().openAction()->trigger();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    EXPECT_THAT(sceneDialogs.shownLists.back(), ElementsAre("scene01", "second"));
    EXPECT_EQ(app.mainSceneActions().statusAction()->text(),
              "Scene File: forest.an8, scene \"second\"");
    EXPECT_TRUE(app.mainSceneActions().insertAction()->isEnabled());
    app.showMapWindow();
    // The map window's actions are reached through a pointer, which is checked after the window is
    // shown and before it is used.
    ASSERT_NE(app.mapSceneActions(), nullptr);
    EXPECT_EQ(app.mapSceneActions()->statusAction()->text(),
              "Scene File: forest.an8, scene \"second\"");
    // The other scene, from either window's menu line.
    sceneDialogs.ones = {0};
    // Triggering the status line opens the scene picker again for the same file. The choice made
    // in the map window must show in the main window, so the two share one open scene.
    app.mapSceneActions()->statusAction()->trigger();
    EXPECT_EQ(app.mainSceneActions().statusAction()->text(),
              "Scene File: forest.an8, scene \"scene01\"");
    // Kept between starts.
    const QString absolute = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    // A second application object reads the stored settings afresh, which stands in for a restart.
    // The newest file comes first in its menu.
    QuillowApp later{[] { return std::uint64_t{1}; }};
    const auto recent = later.mainSceneActions().recentMenu()->actions();
    ASSERT_FALSE(recent.isEmpty());
    EXPECT_EQ(recent.front()->text(), absolute);
}

TEST_F(SceneFileActionsTest, AFileThatIsNoSceneIsRefusedWithLineAndColumn) {
    const std::string bad = file("bad.an8", "header {\n  version { \"1.00 }\n}\n");
    sceneDialogs.files = {bad};
    app.mainSceneActions().openAction()->trigger();
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_EQ(dialogs.failures[0],
              "\"Open Scene File\": The scene file \"" + bad +
                  "\" at line 2, column 13: the string that begins here is not closed with \" "
                  "before the end of its line.");
    EXPECT_EQ(app.mainSceneActions().statusAction()->text(), "No Scene File Open");
    // A path that does not exist fails in the same way, with the system's own reason in the
    // message.
    sceneDialogs.files = {dir.filePath(QStringLiteral("none.an8")).toStdString()};
    app.mainSceneActions().openAction()->trigger();
    ASSERT_EQ(dialogs.failures.size(), 2u);
    EXPECT_THAT(dialogs.failures[1], HasSubstr("No such file or directory"));
}

// Cancel in the scene picker leaves everything as it was: no file opened, or the one in use.
TEST_F(SceneFileActionsTest, CancelInTheScenePickerOpensNothing) {
    sceneDialogs.files = {file("forest.an8", kScene)};
    // The file itself is readable and holds two scenes, so the picker opens. The nullopt is its
    // Cancel.
    sceneDialogs.ones = {std::nullopt};
    app.mainSceneActions().openAction()->trigger();
    EXPECT_TRUE(dialogs.failures.empty());
    EXPECT_EQ(sceneDialogs.shownLists.size(), 1u);
    EXPECT_EQ(app.mainSceneActions().statusAction()->text(), "No Scene File Open");
    EXPECT_FALSE(app.mainSceneActions().insertAction()->isEnabled());
    // The menu is read anew at each call, because opening a file between two checks changes its
    // entries.
    const auto recentNames = [&] {
        QStringList names;
        for (const QAction* entry : app.mainSceneActions().recentMenu()->actions())
            names << entry->text();
        return names;
    };
    EXPECT_FALSE(recentNames().contains(
        QFileInfo(dir.filePath(QStringLiteral("forest.an8"))).absoluteFilePath()));

    // Now with a file in use. It has a single scene, so it opens without a choice, and the next
    // cancelled attempt must leave it open and first in the recent list.
    file("only.an8", "scene { \"only\" }\n");
    sceneDialogs.files = {dir.filePath(QStringLiteral("only.an8")).toStdString()};
    app.mainSceneActions().openAction()->trigger();
    EXPECT_EQ(app.mainSceneActions().statusAction()->text(),
              "Scene File: only.an8, scene \"only\"");
    sceneDialogs.files = {dir.filePath(QStringLiteral("forest.an8")).toStdString()};
    sceneDialogs.ones = {std::nullopt};
    app.mainSceneActions().openAction()->trigger();
    EXPECT_EQ(app.mainSceneActions().statusAction()->text(),
              "Scene File: only.an8, scene \"only\"");
    EXPECT_FALSE(recentNames().contains(
        QFileInfo(dir.filePath(QStringLiteral("forest.an8"))).absoluteFilePath()));
    EXPECT_EQ(recentNames().front(),
              QFileInfo(dir.filePath(QStringLiteral("only.an8"))).absoluteFilePath());
}

// A settings file another program filled: the menu shows the eight most recent usable
// entries, and the file is cut to them.
TEST_F(SceneFileActionsTest, ALongOrFaultyRecentListIsCutAndCleanedWhenRead) {
    QStringList stored;
    const QString folder = dir.path();
    // Of these five entries one is usable: the absolute path a.an8. The others are a relative
    // path, an empty string, a repeat of the first and a path with a line break.
    stored << folder + QStringLiteral("/a.an8") << QStringLiteral("relative.an8") << QString()
           << folder + QStringLiteral("/a.an8") << folder + QStringLiteral("/line\nbreak.an8");
    for (int k = 0; k < 20000; ++k) stored << folder + QStringLiteral("/f%1.an8").arg(k);
    QSettings().setValue(QStringLiteral("sceneFile/recent"), stored);

    // The list is read while the application is set up, so the setting has to be stored before
    // this line.
    QuillowApp later{[] { return std::uint64_t{1}; }};
    QStringList shown;
    for (const QAction* entry : later.mainSceneActions().recentMenu()->actions())
        shown << entry->text();
    QStringList expected{folder + QStringLiteral("/a.an8")};
    // a.an8 takes the first of the eight places, which leaves seven for f0 to f6. The remaining
    // 19993 entries are dropped.
    for (int k = 0; k < 7; ++k) expected << folder + QStringLiteral("/f%1.an8").arg(k);
    EXPECT_EQ(shown, expected);
    // The stored list is checked as well as the menu, since the cut must reach the settings and
    // not just the display.
    EXPECT_EQ(QSettings().value(QStringLiteral("sceneFile/recent")).toStringList(), expected);
}

// The question and the summary count the elements inside the replaced ones, which go too.
TEST_F(SceneFileActionsTest, ReplaceCountsTheElementsInsideTheReplacedOnes) {
    std::string nested = kScene;
    const std::string inner = "    loc { (1 2 3) }\n";
    // The new element goes in right after the loc line of "eobject3", so it is nested inside that
    // element and is not a neighbour in the scene.
    nested.insert(nested.find(inner) + inner.size(),
                  "    objectelement { \"eobject9\" \"tree\"\n      loc { (0 1 0) }\n    }\n");
    openScene(nested);
    // Taking the file's names first keeps the run from asking about objects the file lacks. That
    // extra question would use up the No that generateField queues for the question about saving.
    app.mainSceneActions().useObjectsAction()->trigger();
    generateField();
    // The text answer is the name prefix, and the Yes agrees to replace the elements that already
    // carry it.
    dialogs.answers = {"eobject"};
    dialogs.yesNo = {true};
    app.mainSceneActions().insertAction()->trigger();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    // Two are counted: "eobject3" and the "eobject9" inside it. With both gone no number is taken,
    // so the six new elements start at eobject0.
    EXPECT_THAT(dialogs.questions.back(), HasSubstr("already holds 2 elements named \"eobject\""));
    EXPECT_THAT(app.mainSceneActions().resultAction()->text().toStdString(),
                HasSubstr("Inserted 6 elements (eobject0 on), removed 2."));

    // One the prefix does not name is the user's: refused, the file as it was.
    std::string mine = kScene;
    // The same nesting, but with an inner element named "myrock". Removing "eobject3" would take
    // it along although the prefix does not cover it, so even a Yes must not go through.
    mine.insert(mine.find(inner) + inner.size(),
                "    objectelement { \"myrock\" \"rock \\\"big\\\"\"\n    }\n");
    const std::string other = openScene(mine);
    dialogs.answers = {"eobject"};
    dialogs.yesNo = {true};
    app.mainSceneActions().insertAction()->trigger();
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_EQ(dialogs.failures[0],
              "\"Insert into Scene\": The element \"eobject3\" at line 10, column 3 holds the "
              "element \"myrock\", which the prefix \"eobject\" does not name; replacing would "
              "remove it too. Move it out in Anim8or first, or insert without replacing.");
    EXPECT_EQ(readBytes(other), mine);
}

TEST_F(SceneFileActionsTest, UseTheFilesObjectsFillsTheListAsAddObjectDoes) {
    openScene();
    app.mainSceneActions().useObjectsAction()->trigger();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    // The names appear as their readers see them: the escaped quotes in the file come out as plain
    // quotes in the list.
    EXPECT_THAT(listLines(), ElementsAre("tree", "rock \"big\""));
    EXPECT_TRUE(control<QCheckBox>("Check1").isChecked());
    EXPECT_EQ(app.names().count(), 2);
}

TEST_F(SceneFileActionsTest, TheExportedTerrainIsNotAnObjectToPlace) {
    openScene("header { }\nobject { \"terrain\" }\nobject { \"tree\" }\nscene { \"s\" }\n");
    app.mainSceneActions().useObjectsAction()->trigger();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    // An object called "terrain" is left out of the list, so just "tree" remains of the two.
    EXPECT_THAT(listLines(), ElementsAre("tree"));

    openScene("header { }\nobject { \"terrain\" }\nscene { \"s\" }\n");
    app.mainSceneActions().useObjectsAction()->trigger();
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_EQ(dialogs.failures[0],
              "\"Use the File's Objects\": the scene file \"forest.an8\" has no object but its "
              "terrain.");
    // The list from the first file is still there: the refusal comes before anything in the window
    // is changed.
    EXPECT_THAT(listLines(), ElementsAre("tree"));
}

TEST_F(SceneFileActionsTest, MoreThanElevenObjectsArePickedInADialog) {
    std::string text = "header { }\n";
    // Thirteen objects are two more than the eleven that can be taken at once, so the user has to
    // choose.
    for (int k = 0; k < 13; ++k) text += "object { \"o" + std::to_string(k) + "\" }\n";
    openScene(text + "scene { \"s\" }\n");
    // The answer holds positions in the shown list, not names: 0, 5 and 12 pick o0, o5 and o12.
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
    // The names in the window are still its own, and "object01" is not in the file. A No must stop
    // the run before it touches the text box, which is compared with its earlier content below.
    dialogs.yesNo = {false};  // do not run
    click("Command1");
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(dialogs.questions[0],
              "The scene file \"forest.an8\" has no object \"object01\", so the scene would show "
              "nothing for those elements. Run with these names anyway?");
    EXPECT_EQ(text1.sceneText(), before);
    // With the file's own names no question but the run's own.
    app.mainSceneActions().useObjectsAction()->trigger();
    // Cleared so that the count below covers the second run alone.
    dialogs.questions.clear();
    generateField();
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_THAT(dialogs.questions[0], HasSubstr("save it to your hard drive"));
    // The window's starting settings give a run of six elements, the number the insertion tests
    // build on.
    EXPECT_EQ(scene::RecordSet::parse(text1.sceneText().toStdString()).size(), 6u);
}

// Open, use the file's objects, run, insert: the file holds the run in its scene, read back
// by the program's own reader, a .bak keeps the original, and nothing else changed.
TEST_F(SceneFileActionsTest, InsertPutsTheRunIntoTheSceneAndAReplaceRegeneratesIt) {
    const std::string path = openScene();
    app.mainSceneActions().useObjectsAction()->trigger();
    generateField();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    // The run's text is kept here so that each element read from the file can be compared with
    // what was generated.
    const std::string run = control<SceneTextEdit>("Text1").sceneText().toStdString();

    dialogs.answers = {"eobject"};
    // No still inserts: the old element stays and the new ones are numbered after it. Cancelling
    // the insertion is a different matter from this answer.
    dialogs.yesNo = {false};  // keep eobject3
    app.mainSceneActions().insertAction()->trigger();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    EXPECT_EQ(dialogs.prompts.back().title, "Insert into Scene");
    EXPECT_THAT(dialogs.questions.back(), HasSubstr("already holds 1 element named \"eobject\""));
    const std::string written = readBytes(path);
    EXPECT_EQ(readBytes(path + ".bak"), kScene);
    // This is the closing brace of "scene01", the place where new elements go. The bytes before it
    // and from it onward must be the same in the written file, so everything outside the inserted
    // part is untouched.
    const std::size_t at = kScene.find("}\nscene { \"second\"");
    EXPECT_EQ(written.substr(0, at), kScene.substr(0, at));
    EXPECT_TRUE(written.ends_with(kScene.substr(at)));
    const auto doc = scene::An8Document::parse(written);
    const auto elements = doc.elements(*doc.findScene("scene01"));
    // One old element and six new ones make seven. The old one keeps index 0, which is why the
    // loop reads elements[k + 1].
    ASSERT_EQ(elements.size(), 7u);
    const scene::RecordSet records = scene::RecordSet::parse(run);
    for (std::size_t k = 0; k < records.size(); ++k) {
        const auto ran = scene::readObjectElement(records.record(k));
        const auto in = scene::readObjectElement(doc.text(elements[k + 1].chunk));
        // Numbering goes on from the highest one in use: with "eobject3" in the scene, k = 0 gives
        // eobject4 and k = 5 gives eobject9.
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
    // The seven are eobject3 to eobject9, the old element and the six of the first insertion.
    EXPECT_THAT(dialogs.questions.back(), HasSubstr("already holds 7 elements"));
    // The second insertion must not overwrite the backup with the already edited file, or the
    // original would be lost.
    EXPECT_EQ(readBytes(path + ".bak"), kScene);
    const auto again = scene::An8Document::parse(readBytes(path));
    const auto now = again.elements(*again.findScene("scene01"));
    ASSERT_EQ(now.size(), 6u);
    EXPECT_EQ(now[0].identifier, "eobject0");
}

TEST_F(SceneFileActionsTest, InsertRefusesTextThatIsNoRunAndLeavesTheFile) {
    const std::string path = openScene();
    // The text box is replaced by something that is not a list of elements. Insertion reads what
    // the box holds now, not a stored copy of the last run.
    control<SceneTextEdit>("Text1").setPlainText(QStringLiteral("hello"));
    app.mainSceneActions().insertAction()->trigger();
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_EQ(dialogs.failures[0],
              "\"Insert into Scene\": \"Text1\": The records at line 1, column 1: expected "
              "objectelement { ... }, found \"hello\".");
    EXPECT_EQ(readBytes(path), kScene);
    // No backup exists either, so the text is checked before any file is made.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path + ".bak")));
}

TEST_F(SceneFileActionsTest, MapWindowExportsTheTerrainIntoTheFileAndAsObj) {
    const std::string path = openScene();
    app.showMapWindow();
    Form2& map = *app.mapWindow();
    // The map has no grid to export until this button has been pressed, which the next line
    // confirms.
    click("Command3", &map);
    ASSERT_TRUE(map.heightMap().hasGrid());
    // The text answer is the altitude multiplier. The Yes puts the ground into the open scene
    // file; the No further down asks for a .obj path instead.
    dialogs.answers = {"3"};
    dialogs.yesNo = {true};
    app.mapSceneActions()->exportTerrainAction()->trigger();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    EXPECT_EQ(dialogs.prompts.back().prompt,
              "What Altitude Multiplier would you like?  Recommended Values: 1-50");
    const auto doc = scene::An8Document::parse(readBytes(path));
    // The file had two objects, so the ground is the third. An element that refers to it is also
    // added at the end of the chosen scene.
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
    // Each side has three points more than the map's highest index. For a side of 20 that is 23,
    // and 23 × 23 gives the 529 points named in the question about planting.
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
    // The map window places exactly this many elements, so four are expected beside the one
    // already in the scene.
    control<QLineEdit>("txtMax", &map).setText(QStringLiteral("4"));
    control<QCheckBox>("Check1", &map).setChecked(true);
    dialogs.answers = {"2"};
    click("Command2", &map);
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    EXPECT_TRUE(dialogs.questions.empty()) << dialogs.questions.front();  // the file's names
    // No element in the scene is named "tree" and digits, so there is nothing to replace, no
    // question comes up and no Yes or No is queued.
    dialogs.answers = {"tree"};
    app.mapSceneActions()->insertAction()->trigger();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    const auto doc = scene::An8Document::parse(readBytes(path));
    const auto elements = doc.elements(*doc.findScene("scene01"));
    ASSERT_EQ(elements.size(), 5u);
    EXPECT_EQ(elements[1].identifier, "tree0");
    EXPECT_EQ(elements[4].identifier, "tree3");
    // Which of the two objects an element gets is up to the run, so either name is accepted.
    EXPECT_TRUE(elements[4].objectName == "tree" || elements[4].objectName == "rock \"big\"");
}

TEST_F(SceneFileActionsTest, MainWindowExportsItsFieldAsObjWithoutAFile) {
    const std::string obj = dir.filePath(QStringLiteral("field.obj")).toStdString();
    // One answer is enough here: without an altitude surface the ground is flat, so no height is
    // asked for, just the squares a side.
    dialogs.answers = {"4"};
    sceneDialogs.files = {obj};
    app.mainSceneActions().exportTerrainAction()->trigger();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    EXPECT_EQ(dialogs.prompts.back().defaultText, "100");
    const std::string text = readBytes(obj);
    // Four squares a side have 5 × 5 = 25 points, and 4 × 4 squares of two triangles each give 32.
    // The field is 500 wide and centred on the origin, so a corner lies at -250.
    EXPECT_THAT(text, HasSubstr("25 points, 32 triangles"));
    EXPECT_THAT(text, HasSubstr("\nv -250 0 -250\n"));
    // Zero is outside the range. No path is queued for it, so the refusal has to come before the
    // save dialog opens.
    dialogs.answers = {"0"};
    app.mainSceneActions().exportTerrainAction()->trigger();
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_EQ(dialogs.failures[0],
              "\"Export Terrain\": \"Squares a side\": \"0\" is outside 1 to 4000.");
}

// Hands a file's pieces to the disk as they come, and counts them.
class CountingFileWriter : public FileWriter {
  public:
    int wholeFiles = 0;
    std::size_t pieces = 0;
    // Counted apart from the pieces, so a test can show that the export did not build the whole
    // text first.
    void writeFile(const std::string& path, std::string_view bytes) override {
        ++wholeFiles;
        AtomicFileWriter().writeFile(path, bytes);
    }
    void writeFileInPieces(const std::string& path, const Pieces& write) override {
        // The real writer supplies the sink. The caller's function gets a wrapper around it that
        // counts each piece and passes it on at once, so nothing is gathered here.
        AtomicFileWriter().writeFileInPieces(path, [&](const auto& sink) {
            write([&](std::string_view piece) {
                ++pieces;
                sink(piece);
            });
        });
    }
};

// Both windows' .obj, written as it is worked out, holds the bytes the whole text held: the
// map's at its step, the field's surface at its own; the field's step 1 is what it was.
TEST_F(SceneFileActionsTest, ExportTerrainWritesTheWholeTextsBytesInPieces) {
    CountingFileWriter files;
    app.mainSceneActions().setFileWriter(&files);
    QAction* fieldStep = app.mainSceneActions().terrainStepAction();
    ASSERT_NE(fieldStep, nullptr);
    // The step is kept in the settings and outlives an application object, so the test sets its
    // own starting value.
    app.sceneFile().setFieldTerrainStep(1);  // whatever an earlier test left
    EXPECT_EQ(fieldStep->text(), "Terrain &Step\u2026 (every point)");
    // A step of 0 is refused by the message below, and no path needs to be queued because no
    // export is started.
    dialogs.answers = {"0"};
    fieldStep->trigger();
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_EQ(dialogs.failures[0],
              "\"Terrain Step\": 0 is no step; it keeps every K-th cell, K from 1 to "
              "2147483647.");
    dialogs.failures.clear();
    control<QCheckBox>("Check4", &main()).setChecked(true);
    control<QCheckBox>("chkAltitude", &main()).setChecked(true);
    click("optParaHill");
    struct FieldRow {
        const char* step;
        // Ten squares a side have 11 points a side. Step 4 leaves 4 of them, so the grid goes from
        // 121 points to 16.
        std::int32_t kept;  // points a side of 10 squares
    };
    for (const FieldRow row : {FieldRow{"1", 11}, FieldRow{"4", 4}}) {
        SCOPED_TRACE(row.step);
        dialogs.answers = {row.step};
        fieldStep->trigger();
        EXPECT_EQ(fieldStep->text(), row.kept == 11 ? "Terrain &Step\u2026 (every point)"
                                                    : "Terrain &Step\u2026 (every 4th point)");
        const std::string obj = dir.filePath(QStringLiteral("field.obj")).toStdString();
        // With a surface chosen there are two prompts, in this order: the surface's own number,
        // then the squares a side.
        dialogs.answers = {"150", "10"};
        sceneDialogs.files = {obj};
        app.mainSceneActions().exportTerrainAction()->trigger();
        ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
        const std::int32_t step = std::stoi(row.step);
        // At step 1 the expected grid comes from the call without a step argument, so the test
        // also proves that step 1 is the same as having no step.
        const scene::TerrainGrid grid =
            step == 1
                ? scene::surfaceTerrain(AltitudeSurface::ParabolicHill, 150, 0, 500, 500, 10)
                : scene::surfaceTerrain(AltitudeSurface::ParabolicHill, 150, 0, 500, 500, 10, step);
        EXPECT_EQ(grid.pointCount(), static_cast<std::size_t>(row.kept * row.kept));
        // The file is compared with the text built in memory from the same grid, so writing in
        // pieces may not change a single byte.
        EXPECT_EQ(readBytes(obj), scene::objText(grid, "terrain"));
    }
    EXPECT_EQ(files.wholeFiles, 0);
    EXPECT_GT(files.pieces, 1u);
    // A fresh application reads the step of the last row, 4, back from the settings. The next line
    // returns it to 1 for later tests.
    EXPECT_EQ(QuillowApp([] { return std::uint64_t{1}; }).sceneFile().fieldTerrainStep(), 4);
    app.sceneFile().setFieldTerrainStep(1);

    app.showMapWindow();
    Form2& map = *app.mapWindow();
    click("Command3", &map);
    ASSERT_TRUE(map.heightMap().hasGrid());
    // Each window's actions hold their own writer, so the counting one has to be set again for the
    // map.
    app.mapSceneActions()->setFileWriter(&files);
    // The map has a step separate from the field's. Its expected text is built from the same
    // height map with the same multiplier of 3.
    for (const std::int32_t step : {1, 3}) {
        SCOPED_TRACE(step);
        app.sceneFile().setTerrainStep(step);
        const std::string obj = dir.filePath(QStringLiteral("map.obj")).toStdString();
        dialogs.answers = {"3"};
        sceneDialogs.files = {obj};
        app.mapSceneActions()->exportTerrainAction()->trigger();
        ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
        EXPECT_EQ(readBytes(obj),
                  scene::objText(scene::mapTerrain(map.heightMap(), 3, step), "terrain"));
    }
    EXPECT_EQ(files.wholeFiles, 0);
    app.sceneFile().setTerrainStep(1);
}

TEST_F(SceneFileActionsTest, FollowTheTerrainStartsOffAndIsKept) {
    QAction* follow = app.mainSceneActions().followTerrainAction();
    EXPECT_TRUE(follow->isCheckable());
    EXPECT_FALSE(follow->isChecked());
    // The setting belongs to the application and not to one window: the map window, opened
    // afterwards, must show the tick set in the main window.
    follow->trigger();
    EXPECT_TRUE(app.sceneFile().followTerrain());
    app.showMapWindow();
    EXPECT_TRUE(app.mapSceneActions()->followTerrainAction()->isChecked());
    QuillowApp later{[] { return std::uint64_t{1}; }};
    EXPECT_TRUE(later.sceneFile().followTerrain());
    // Switching it off again checks that the off state is stored too, and leaves the settings as
    // the test found them.
    follow->trigger();
    EXPECT_FALSE(QuillowApp([] { return std::uint64_t{1}; }).sceneFile().followTerrain());
}

// With the option on, "Generate Code!" puts the objects on the slopes between the cells'
// middles: altitudes that no cell's height times the multiplier gives.
TEST_F(SceneFileActionsTest, MapRunFollowsTheTerrainWhenTheOptionIsOn) {
    app.showMapWindow();
    Form2& map = *app.mapWindow();
    // Builds a small map, paints a hill with one click and runs. It returns how many objects have
    // an altitude with a fraction.
    const auto run = [&] {
        control<QLineEdit>("Text5", &map).setText(QStringLiteral("20"));
        control<QLineEdit>("Text6", &map).setText(QStringLiteral("20"));
        click("Command3", &map);
        control<QLineEdit>("txtAlt", &map).setText(QStringLiteral("200"));
        control<QLineEdit>("txtRad", &map).setText(QStringLiteral("100"));
        QTest::mouseClick(&control("Picture1", &map), Qt::LeftButton, {}, QPoint(7, 7));
        control<QLineEdit>("txtMax", &map).setText(QStringLiteral("200"));
        // With a multiplier of 1, whole cell heights stay whole numbers. A fraction can then come
        // just from a point on the slope between two cells.
        dialogs.answers = {"1"};
        click("Command2", &map);
        EXPECT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
        std::size_t between = 0;
        for (const scene::SceneObject& o : scene::readSceneRecords(map.sceneText()).objects)
            if (o.altitude != std::floor(o.altitude)) ++between;
        return between;
    };
    // The same steps are run with the option off and on, so the difference in the count comes from
    // the option.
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
    // Nothing has been generated in the map window yet, so planting stops with a message before
    // any question.
    app.mapSceneActions()->plantAction()->trigger();
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_EQ(dialogs.failures[0],
              "\"Plant into Scene\": There is no run to plant: press \"Generate Code!\" first.");
    // The expected failure is removed, since the checks below take any entry in this list as an
    // error.
    dialogs.failures.clear();

    control<QLineEdit>("Text5", &map).setText(QStringLiteral("20"));
    control<QLineEdit>("Text6", &map).setText(QStringLiteral("20"));
    click("Command3", &map);
    control<QLineEdit>("txtAlt", &map).setText(QStringLiteral("200"));
    control<QLineEdit>("txtRad", &map).setText(QStringLiteral("100"));
    QTest::mouseClick(&control("Picture1", &map), Qt::LeftButton, {}, QPoint(7, 7));
    control<QLineEdit>("txtMax", &map).setText(QStringLiteral("50"));
    control<QCheckBox>("Check1", &map).setChecked(true);
    // This multiplier is remembered with the run. Planting takes it from there, and it appears in
    // the question as "× 4".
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
    // The question is asked before anything is written, so after a No the file is still byte for
    // byte the original.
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
    // The ground is built again from the same height map and the run's multiplier, to serve as the
    // yardstick for every planted object.
    const scene::TerrainGrid ground = scene::mapTerrain(map.heightMap(), 4);
    std::size_t planted = 0;
    std::size_t between = 0;
    const scene::SceneRecords records = scene::readSceneRecords(bytes);
    for (const scene::SceneObject& o : records.objects) {
        // The ground is itself an element of the scene, so it is left out of the count and of the
        // height check.
        if (records.names[o.name] == "terrain") continue;
        ++planted;
        if (o.altitude != std::floor(o.altitude)) ++between;
        // Each object must stand on the ground at its own position. The small tolerance allows for
        // a height that has passed through the file's text.
        EXPECT_NEAR(o.altitude, ground.heightAt(o.x, o.y), 1e-4);
    }
    // Exactly the fifty of the run: the old "eobject3" was replaced, as the question said, and
    // would have failed the height check.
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
    // The run's multiplier is 7. The 9 typed at the export differs from it, which is what brings
    // up the warning.
    dialogs.answers = {"7"};
    click("Command2", &map);
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    dialogs.answers = {"9"};
    // No to the warning ends the export there, so the question about where the ground goes never
    // comes up and the file keeps its bytes.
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
    // With 7 typed again there is one question left, the one about the destination, and the queued
    // Yes answers it.
    ASSERT_EQ(dialogs.questions.size(), 1u);
    EXPECT_THAT(dialogs.questions[0], HasSubstr("Put the terrain into"));
}

TEST_F(SceneFileActionsTest, MainWindowPlantsOnItsSurfaceAndOffersTheRunsDivisor) {
    const std::string path = openScene();
    app.mainSceneActions().useObjectsAction()->trigger();
    // The main window's run counts from 0 up to this number, so 30 makes the 31 elements checked
    // at the end.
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
    // A scene file is open, so the export asks where the ground should go. No leads to the .obj
    // path queued above.
    dialogs.yesNo = {false};  // as a .obj file
    app.mainSceneActions().exportTerrainAction()->trigger();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    // The last two prompts are the surface's number and the squares a side, so the one before the
    // last should offer the run's 150.
    EXPECT_EQ(dialogs.prompts[dialogs.prompts.size() - 2].defaultText, "150");

    dialogs.yesNo = {true};
    app.mainSceneActions().plantAction()->trigger();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    // The ground for planting has 101 points a side, and 101 × 101 is 10201. That is 100 squares a
    // side, whatever number the .obj export used.
    EXPECT_THAT(dialogs.questions.back(),
                HasSubstr("(the field's Parabolic Hill over 150, 10201 points)"));
    const std::string bytes = readBytes(path);
    const FieldInputs in = main().fieldInputs();
    // The same surface with the run's 150 over the 500 by 500 field, at the resolution planting
    // uses. Another resolution would give slightly different heights between the points.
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
    // Entry 1 of the menu is the numbered kind and entry 0 the single .bak. The title follows the
    // choice.
    backups->actions()[1]->trigger();
    EXPECT_EQ(app.sceneFile().backupMode(), scene::BackupMode::Numbered);
    EXPECT_EQ(backups->title(), QStringLiteral("Scene File &Backups (numbered)"));
    EXPECT_EQ(QuillowApp([] { return std::uint64_t{1}; }).sceneFile().backupMode(),
              scene::BackupMode::Numbered);
    const std::string path = openScene();
    app.mainSceneActions().useObjectsAction()->trigger();
    generateField();
    // Two insertions into the same file, each keeping the old elements, so that two backups have
    // to be told apart.
    for (int i = 0; i < 2; ++i) {
        dialogs.answers = {"eobject"};
        dialogs.yesNo = {false, false};
        app.mainSceneActions().insertAction()->trigger();
        ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    }
    // The first backup holds the file from before the first insertion. The second gets a number of
    // its own instead of replacing it, and no .bak is made in this mode.
    EXPECT_EQ(readBytes(path + ".~1~"), kScene);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path + ".~2~")));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path + ".bak")));
    // The choice is kept between starts, so it is put back for the tests that expect a .bak.
    backups->actions()[0]->trigger();
    EXPECT_EQ(app.sceneFile().backupMode(), scene::BackupMode::Simple);
}

// The real file dialog, driven by typing the path and pressing Enter.
TEST_F(SceneFileActionsTest, OpensThroughTheRealFileDialog) {
    const std::string path = file("real.an8", "scene { \"only\" }\n");
    // Without scripted scene dialogs the application opens Qt's own file dialog. Messages still go
    // to the scripted ones, so failures can be read below.
    app.setSceneDialogs(nullptr);
    testing::ModalDriver driver({[&](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        // ASSERT_NE leaves this action and not the test, so the checks on the driver after the
        // trigger are still made.
        ASSERT_NE(dialog, nullptr) << modal.metaObject()->className();
        EXPECT_EQ(dialog->windowTitle(), "Open Scene File");
        // The edit line is found by the object name Qt gives it in its own file dialog. A platform
        // dialog would have no such child.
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

// ---- The file in use by another program ----

// Answers as ScriptedDialogs does; at the question holding `at`, first runs `during`: another
// program writing to the file while the user reads the question.
class ChangingDialogs : public testing::ScriptedDialogs {
  public:
    std::string at;
    std::function<void()> during;
    bool askYesNo(std::string_view message) override {
        // The function is moved out before it is called, so it runs once even if the question
        // comes again. An empty during afterwards tells the test that the question was reached.
        if (during && message.find(at) != std::string_view::npos) std::exchange(during, nullptr)();
        return ScriptedDialogs::askYesNo(message);
    }
};

// It already holds an object named "terrain", so exporting asks whether to replace it. With a
// single scene the picker stays closed.
const std::string kSceneWithTerrain =
    "header {\n  version { \"1.00\" }\n}\n"
    "object { \"tree\"\n}\n"
    "object { \"terrain\"\n}\n"
    "scene { \"scene01\"\n  frames { 120 }\n"
    "  objectelement { \"eobject3\" \"tree\"\n    loc { (1 2 3) }\n  }\n}\n";

struct ChangeRow {
    const char* name;
    bool terrain;   // Export Terrain into the file, else Insert into Scene
    bool answer;    // to the question the change comes during
    bool sameSize;  // the change keeps the size and the time: only the bytes tell it
};

// GoogleTest finds this by its name and prints the row's name in messages instead of its raw
// bytes.
void PrintTo(const ChangeRow& row, std::ostream* out) { *out << row.name; }

class FileChangedDuringTheQuestion : public SceneFileActionsTest,
                                     public ::testing::WithParamInterface<ChangeRow> {};

// The question was about the text read before: the edit is not made on the new text, and
// the other program's change stays.
TEST_P(FileChangedDuringTheQuestion, StopsAndKeepsTheOtherProgramsChange) {
    const ChangeRow& row = GetParam();
    const std::string path = openScene(row.terrain ? kSceneWithTerrain : kScene);
    app.mainSceneActions().useObjectsAction()->trigger();
    generateField();
    ChangingDialogs changing;
    // Swapped in after the run has been generated, so the question the run asks has gone to the
    // fixture's own dialogs.
    app.setDialogs(&changing);
    std::string changed = row.terrain ? kSceneWithTerrain : kScene;
    if (row.sameSize)
        changed.replace(changed.find("(1 2 3)"), 7, "(7 8 9)");
    else
        changed += "scene { \"added\"\n}\n";
    changing.at = row.terrain ? "Replace it?" : "already holds";
    changing.during = [&] {
        // The times are read before the rewrite, which would otherwise have moved them on already.
        struct stat before {};
        ::stat(path.c_str(), &before);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << changed;
        if (row.sameSize) {
            // Both times are put back to the nanosecond. Size and time now match the file that was
            // read, so a check on these two alone would miss the change.
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        }
    };
    if (row.terrain) {
        changing.answers = {"2"};
        // Export asks twice: first whether the ground goes into the file, then whether to replace
        // the terrain. The change happens during the second question.
        changing.yesNo = {true, row.answer};
        app.mainSceneActions().exportTerrainAction()->trigger();
    } else {
        changing.answers = {"eobject"};
        changing.yesNo = {row.answer};
        app.mainSceneActions().insertAction()->trigger();
    }
    // changing is a local object that ends with this test, so the application gets the fixture's
    // dialogs back first.
    app.setDialogs(&dialogs);
    EXPECT_FALSE(changing.during);
    ASSERT_EQ(changing.failures.size(), 1u);
    EXPECT_EQ(changing.failures[0],
              std::string(row.terrain ? "\"Export Terrain\": " : "\"Insert into Scene\": ") +
                  "The scene file \"" + path +
                  "\" was changed by another program while Quillow worked on it; nothing was "
                  "written, so that change stays. Try again on the file as it is now.");
    // The file must hold exactly what the other program wrote, and the check below shows that no
    // backup was made on the way.
    EXPECT_EQ(readBytes(path), changed);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path + ".bak")));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, FileChangedDuringTheQuestion,
    ::testing::Values(
        ChangeRow{"InsertAnsweredNoWhileAppended", false, false, false},
        ChangeRow{"InsertAnsweredYesWhileRewrittenAtTheSameSizeAndTime", false, true, true},
        ChangeRow{"TerrainReplacedWhileAppended", true, true, false},
        ChangeRow{"TerrainReplacedWhileRewrittenAtTheSameSizeAndTime", true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Another process holds the file's lock: the window does not wait, and says who it is.
TEST_F(SceneFileActionsTest, InsertNamesTheProcessThatIsWritingTheFile) {
    const std::string path = openScene();
    app.mainSceneActions().useObjectsAction()->trigger();
    generateField();
    // Two one-way channels: the child reports over ready whether it got the lock, and the parent
    // lets it go over done.
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    // A second process is needed because these locks belong to a process: one taken here would not
    // stand in the way of this program's own.
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // Only calls that are safe after fork() in a program with threads.
        const int fd = ::open(path.c_str(), O_RDWR);
        // Zeroed start and length, counted from the beginning, make the lock cover the whole file
        // however long it is.
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        // F_SETLK returns at once instead of waiting, so the child can report a failure as 'n'.
        const char mark = ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &mark, 1);
        // The child waits here with the lock held. Its exit afterwards gives the lock up.
        char ignored;
        (void)!::read(done[0], &ignored, 1);
        ::_exit(0);
    }
    char mark = 0;
    // Reading the mark blocks until the child has tried for the lock, so the insertion can't start
    // before the file is locked.
    ASSERT_EQ(::read(ready[0], &mark, 1), 1);
    ASSERT_EQ(mark, 'y');
    dialogs.answers = {"eobject"};
    dialogs.yesNo = {false};
    app.mainSceneActions().insertAction()->trigger();
    // The child is released and waited for before the results are checked, so a failed check below
    // leaves no process behind.
    ASSERT_EQ(::write(done[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    for (const int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_EQ(dialogs.failures[0], "\"Insert into Scene\": The scene file \"" + path +
                                       "\" is being written by process " + std::to_string(holder) +
                                       "; try again once it is done.");
    EXPECT_EQ(readBytes(path), kScene);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path + ".bak")));
}

// A FIFO, opened or picked from the recent files, is refused at once instead of freezing the
// window until something writes to it.
TEST_F(SceneFileActionsTest, AFifoIsRefusedAtOnceWhenOpenedOrPickedFromTheRecentFiles) {
    // Opened first as an ordinary file, which puts its path among the recent ones. The FIFO then
    // takes its place under the same name.
    const std::string path = openScene();
    const std::string message = "\"Open Scene File\": Cannot read the scene file \"" + path +
                                "\": it is a named pipe (FIFO), not a regular file.";
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    const auto recent = app.mainSceneActions().recentMenu()->actions();
    ASSERT_FALSE(recent.isEmpty());
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so both
    // triggers must return on their own with the same message.
    recent.front()->trigger();
    sceneDialogs.files = {path};
    app.mainSceneActions().openAction()->trigger();
    EXPECT_THAT(dialogs.failures, ElementsAre(message, message));
}

// The file at the end of the link takes the edit; the link stays a link.
TEST_F(SceneFileActionsTest, InsertAndTerrainWriteThroughALink) {
    // The folder has to be there before the file is written into it.
    QDir(dir.path()).mkdir(QStringLiteral("real"));
    const std::string real = file("real/forest.an8", kScene);
    const std::string link = dir.filePath(QStringLiteral("link.an8")).toStdString();
    // The target is relative, so it is resolved from the folder the link is in and not from the
    // current one.
    ASSERT_EQ(::symlink("real/forest.an8", link.c_str()), 0);
    sceneDialogs.files = {link};
    sceneDialogs.ones = {0};
    app.mainSceneActions().openAction()->trigger();
    app.mainSceneActions().useObjectsAction()->trigger();
    generateField();
    dialogs.answers = {"eobject"};
    dialogs.yesNo = {false};
    app.mainSceneActions().insertAction()->trigger();
    dialogs.answers = {"2"};
    dialogs.yesNo = {true};
    app.mainSceneActions().exportTerrainAction()->trigger();
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    EXPECT_TRUE(QFileInfo(QString::fromStdString(link)).isSymLink());
    const auto doc = scene::An8Document::parse(readBytes(real));
    // Eight elements: the original one, the six of the run and the one that shows the ground. They
    // are read from the real file, so both edits went through the link.
    EXPECT_EQ(doc.elements(*doc.findScene("scene01")).size(), 8u);
    EXPECT_TRUE(scene::hasObject(doc, "terrain"));
}

// A path typed straight after Ctrl+O and its Enter, queued for the main window while the
// file dialog is being made, as the system queues them: they go into the dialog once it
// shows, instead of being dropped by the window it blocks.
TEST_F(SceneFileActionsTest, KeysTypedRightAfterCtrlOGoIntoTheFileDialog) {
    const std::string path = file("typed.an8", "scene { \"typed\" }\n");
    app.setSceneDialogs(nullptr);
    // The keys are posted to the native window object, where the window system's own key events
    // arrive, and not to a widget.
    QWindow* window = main().windowHandle();
    ASSERT_NE(window, nullptr);
    const QString before = control<QLineEdit>("Text2").text();
    const auto queue = [&](int key, const QString& text) {
        // postEvent takes ownership of the event, which is why each one is allocated here and not
        // freed.
        QCoreApplication::postEvent(window,
                                    new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
        QCoreApplication::postEvent(window,
                                    new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
    };
    for (const char c : path) {
        const QChar character = QChar::fromLatin1(c);
        // Qt's codes for letters are those of the capitals. A 't' is therefore sent with the code
        // of 'T' and the text "t".
        queue(character.toUpper().unicode(), QString(character));
    }
    queue(Qt::Key_Return, QStringLiteral("\r"));
    // Whatever happens, the test goes on: a dialog still open later is closed.
    QTimer::singleShot(3000, &main(), [] {
        if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget())) open->reject();
    });
    // This returns when the dialog has closed. The queued keys are handled while it is open, so
    // the typed path and its Return have to close it without further help.
    app.mainSceneActions().openAction()->trigger();  // what Ctrl+O does
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    EXPECT_EQ(app.mainSceneActions().statusAction()->text(),
              "Scene File: typed.an8, scene \"typed\"");
    // Nothing of it went into the window's own boxes.
    EXPECT_EQ(control<QLineEdit>("Text2").text(), before);
}

}  // namespace
}  // namespace quillow
