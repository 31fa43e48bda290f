// SPDX-License-Identifier: MIT
// "Options → Species…" in both windows: the table editor, its files and settings, and runs
// that use the table.
#include "ui/speciesactions.h"

#include "scene/an8document.h"
#include "preview/topview.h"
#include "scene/records.h"

#include "modaldriver.h"
#include "support/fakes.h"
#include "support/goldentexts.h"
#include "support/windowdriver.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/placementactions.h"
#include "ui/previewwindow.h"
#include "ui/quillowapp.h"
#include "ui/speciesdialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

namespace quillow {
namespace {

using ::testing::ElementsAre;
using C = SpeciesDialog::Column;

// Drives the species table editor through the real windows and menu actions, with every message
// and question answered by scripted dialogs. A test calls start(), opens the editor with
// inDialog(), works its cells and buttons, then looks at the settings, the menu text, the recorded
// failures or the text of a run. What lasts between two app objects is QSettings, so it is cleared
// around each test and restart() uses it to show what was really saved. firAndBirch() is the
// common expected table, and onWith() puts a table in place without the dialog.
class SpeciesTest : public ::testing::Test {
  protected:
    // Runs after the members are built and before a test calls start(). A fatal failure here makes
    // GoogleTest skip the test body, so no test works in a missing folder.
    void SetUp() override {
        QSettings().clear();
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { QSettings().clear(); }

    // Held by pointer so that restart() can destroy it and build another. The function handed over
    // returns 42 every time, which keeps runs repeatable.
    std::unique_ptr<QuillowApp> app = std::make_unique<QuillowApp>([] { return 42u; });
    testing::ScriptedDialogs dialogs;
    QTemporaryDir dir;

    // The scripted dialogs go in before the app starts, so that anything it asks or reports on the
    // way is caught. A failed ASSERT here leaves only this helper; the calling test goes on.
    void start() {
        app->setDialogs(&dialogs);
        app->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->mainWindow()));
    }
    // The old app is gone before the new one is built, so the new one can know only what was
    // stored. References into the old windows, such as a SpeciesActions&, dangle afterwards and
    // must be fetched again.
    void restart() {
        app.reset();
        app = std::make_unique<QuillowApp>([] { return 42u; });
        start();
    }
    // The driver is a temporary used for the lookup; the reference is to the widget itself and is
    // good for as long as its window lives.
    template <class T = QWidget>
    static T& child(QWidget& in, const char* name) {
        return testing::WindowDriver(in).control<T>(name);
    }
    static QTableWidget& cells(QWidget& dialog) {
        return child<QTableWidget>(dialog, "speciesTable");
    }
    static void click(QWidget& dialog, const char* button) {
        QTest::mouseClick(&child<QPushButton>(dialog, button), Qt::LeftButton);
    }
    // Sets the item directly, without opening the cell's editor. The row must exist already:
    // item() gives null for a cell without an item, so click "addRow" first.
    static void put(QWidget& dialog, int row, int column, const char* text) {
        cells(dialog).item(row, column)->setText(QString::fromUtf8(text));
    }
    static std::vector<std::string> namesIn(QWidget& dialog) {
        std::vector<std::string> names;
        QTableWidget& table = cells(dialog);
        for (int r = 0; r < table.rowCount(); ++r)
            names.push_back(table.item(r, C::Name)->text().toStdString());
        return names;
    }
    // Opens the window's species dialog and runs `action` on it.
    void inDialog(SpeciesActions& actions, testing::ModalDriver::Action action) {
        // The driver has to stand ready before the trigger, because the action must run while the
        // dialog is open, and the trigger returns only once it has closed.
        testing::ModalDriver driver({std::move(action)});
        actions.speciesAction()->trigger();
        // Without this check a dialog that never opened would let the test pass with none of the
        // expectations in its lambda having run.
        EXPECT_TRUE(driver.allDone());
        EXPECT_TRUE(driver.stuck().empty());
    }
    // accept() is virtual, so the dialog's own checks run as they would for OK, and it may refuse
    // to close. The cast holds only for a widget that is a QDialog.
    static void accept(QWidget& dialog) { static_cast<QDialog&>(dialog).accept(); }
    // The set drops order and repeats: a run of 200 elements with two species comes down to two
    // names.
    static std::set<std::string> namesOfRun(const std::string& text) {
        const scene::SceneRecords records = scene::readSceneRecords(text);
        return {records.names.begin(), records.names.end()};
    }
    // Binary mode keeps line ends as given, and the temporary stream closes at the end of its
    // statement, so the file is complete when the path is returned.
    std::string file(const char* name, const std::string& bytes) {
        const std::string path = dir.filePath(QLatin1String(name)).toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // A file that cannot be opened reads as an empty string, so a comparison with the expected
    // text still fails.
    static std::string readBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    // The two rows between them set every kind of value but a density map: weight, altitude, slope
    // and radius on the first, sizes and clumps on the second.
    static SpeciesTable firAndBirch() {
        SpeciesTable table = speciesTableFor(std::vector<std::string>{"fir", "birch"});
        table.rows[0].weight = 2;
        table.rows[0].altitude = AltitudeBand{120, 255};
        table.rows[0].slope = DegreeRange{0, 35};
        table.rows[0].radius = 4;
        table.rows[1].lowSize = 1;
        // The high size is smaller than the low one; the restart test expects the pair to be kept
        // just as typed, not swapped.
        table.rows[1].highSize = 0.25;
        table.rows[1].clumps = ClumpRule{40, 0.5};
        return table;
    }
    // Holds the table as the same text the dialog stores, and leaves the path unset, so the table
    // belongs to no file.
    static SpeciesSettings onWith(const SpeciesTable& table) {
        return {true, QString::fromStdString(writeSpeciesTable(table)), {}};
    }
};

// Types firAndBirch() cell by cell, so that one table serves to check the stored text, the table
// for a run and, after a restart, the cells shown.
TEST_F(SpeciesTest, RowsGoInOkKeepsThemOverARestartAndTheDialogShowsThemAgain) {
    start();
    SpeciesActions& species = app->mainWindow().species();
    EXPECT_EQ(species.speciesAction()->text(), "Spe&cies… (off)");
    EXPECT_TRUE(species.speciesAction()->isCheckable());
    EXPECT_FALSE(species.speciesAction()->isChecked());
    inDialog(species, [&](QWidget& dialog) {
        EXPECT_FALSE(child<QCheckBox>(dialog, "speciesOn").isChecked());
        EXPECT_EQ(cells(dialog).rowCount(), 0);
        click(dialog, "addRow");
        click(dialog, "addRow");
        put(dialog, 0, C::Name, "fir");
        put(dialog, 0, C::Weight, "2");
        put(dialog, 0, C::AltitudeLow, "120");
        put(dialog, 0, C::AltitudeHigh, "255");
        put(dialog, 0, C::SlopeHigh, "35");  // from 0
        put(dialog, 0, C::Radius, "4");
        put(dialog, 1, C::Name, "birch");
        put(dialog, 1, C::LowSize, "1");
        // The blanks around the number are dropped: the stored table has 0.25, and the reopened
        // dialog shows it without them.
        put(dialog, 1, C::HighSize, " 0.25 ");
        put(dialog, 1, C::ClumpSize, "40");
        put(dialog, 1, C::ClumpContrast, "0.5");
        child<QCheckBox>(dialog, "speciesOn").setChecked(true);
        accept(dialog);
    });
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    EXPECT_EQ(species.speciesAction()->text(), "Spe&cies… (2 species)");
    EXPECT_TRUE(species.speciesAction()->isChecked());
    // The keys are spelt out, so a rename that would lose users' saved tables fails here. The
    // "field" part belongs to the main window; the map window's table is separate.
    EXPECT_EQ(QSettings().value("species/field/on").toBool(), true);
    EXPECT_EQ(QSettings().value("species/field/table").toString().toStdString(),
              writeSpeciesTable(firAndBirch()));
    ASSERT_TRUE(species.runTable());
    EXPECT_EQ(*species.runTable(), firAndBirch());

    restart();
    SpeciesActions& again = app->mainWindow().species();
    EXPECT_EQ(again.speciesAction()->text(), "Spe&cies… (2 species)");
    EXPECT_TRUE(again.speciesAction()->isChecked());
    // Reads the cells back from what was stored. Unset values must come back blank, not as 0, or
    // the next OK would turn "no rule" into a rule.
    inDialog(again, [&](QWidget& dialog) {
        EXPECT_TRUE(child<QCheckBox>(dialog, "speciesOn").isChecked());
        EXPECT_THAT(namesIn(dialog), ElementsAre("fir", "birch"));
        QTableWidget& table = cells(dialog);
        const auto at = [&](int r, int c) { return table.item(r, c)->text().toStdString(); };
        EXPECT_EQ(at(0, C::Weight), "2");
        EXPECT_EQ(at(0, C::AltitudeLow), "120");
        // Only the end of the slope was typed. The range was stored as 0 to 35, so its start now
        // shows as a plain 0.
        EXPECT_EQ(at(0, C::SlopeLow), "0");
        EXPECT_EQ(at(0, C::SlopeHigh), "35");
        EXPECT_EQ(at(0, C::Radius), "4");
        EXPECT_EQ(at(0, C::ClumpSize), "");
        EXPECT_EQ(at(1, C::HighSize), "0.25");
        EXPECT_EQ(at(1, C::ClumpContrast), "0.5");
        EXPECT_EQ(at(1, C::Density), "");
        // Closes without storing anything; left open, the dialog would keep the trigger from
        // returning.
        static_cast<QDialog&>(dialog).reject();
    });
    // Each window keeps its own table.
    app->showMapWindow();
    EXPECT_EQ(app->mapWindow()->species().speciesAction()->text(), "Spe&cies… (off)");
}

// The order goes a b c, then c moves up twice (a c b, c a b), a third move up does nothing, row 1
// (a) is removed (c b), and c moves down (b c).
TEST_F(SpeciesTest, RowsAreAddedRemovedAndMovedAndOffKeepsTheTable) {
    start();
    SpeciesActions& species = app->mainWindow().species();
    inDialog(species, [&](QWidget& dialog) {
        for (const char* name : {"a", "b", "c"}) {
            click(dialog, "addRow");
            // New rows are appended, so the one just added is the last; the typed name replaces
            // the one it came with.
            put(dialog, cells(dialog).rowCount() - 1, C::Name, name);
        }
        // A new row takes the list's name and today's sizes.
        EXPECT_EQ(cells(dialog).currentRow(), 2);
        cells(dialog).selectRow(2);
        click(dialog, "moveUp");
        EXPECT_THAT(namesIn(dialog), ElementsAre("a", "c", "b"));
        // The current row follows the moved one, which is why the next click moves "c" again with
        // no new selection.
        EXPECT_EQ(cells(dialog).currentRow(), 1);
        click(dialog, "moveUp");
        click(dialog, "moveUp");  // already the first
        EXPECT_THAT(namesIn(dialog), ElementsAre("c", "a", "b"));
        cells(dialog).selectRow(1);
        click(dialog, "removeRow");
        EXPECT_THAT(namesIn(dialog), ElementsAre("c", "b"));
        cells(dialog).selectRow(0);
        click(dialog, "moveDown");
        EXPECT_THAT(namesIn(dialog), ElementsAre("b", "c"));
        accept(dialog);  // "Use species" left off
    });
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    EXPECT_EQ(species.speciesAction()->text(), "Spe&cies… (off)");
    // Switched off, there is no table for a run, although the rows are still in the settings, as
    // the lines below show.
    EXPECT_FALSE(species.runTable());
    const SpeciesTable table = readSpeciesTable(species.settings().table.toStdString(), "");
    ASSERT_EQ(table.rows.size(), 2u);
    EXPECT_EQ(table.rows[0].name, "b");
    // Compares the whole row, so a row added in the dialog must start with the same defaults as
    // speciesTableFor() gives.
    EXPECT_EQ(table.rows[1], speciesTableFor(std::vector<std::string>{"c"}).rows[0]);
}

// One wrong edit of the second row and the exact message it must bring; the name is only for the
// failure trace.
struct BadCell {
    const char* name;
    int column;
    const char* text;
    const char* message;
};

TEST_F(SpeciesTest, ABadCellKeepsTheDialogOpenWithAMessageNamingTheRowAndChangesNothing) {
    // Messages count rows from 1, so table row 1 is "row 2". Text that is no number is refused by
    // column heading, while "-1" parses and is refused later under its key, as "weight" = -1.0.
    // The last two cases are well-formed rows whose density map cannot be used in this window.
    const BadCell cases[] = {
        {"a word for a weight", C::Weight, "two",
         R"(The species table "Options → Species", row 2 ("birch"), column "Weight": "two" is not a number.)"},
        {"a comma decimal", C::Radius, "1,5",
         R"(The species table "Options → Species", row 2 ("birch"), column "Radius": "1,5" is not a number.)"},
        {"a negative weight", C::Weight, "-1",
         R"(The species table "Options → Species", row 2 ("birch"), "weight" = -1.0: must be a number above 0 and at most 1000000.)"},
        {"a slope past upright", C::SlopeHigh, "95",
         R"(The species table "Options → Species", row 2 ("birch"), "slope" = [0.0,95.0]: must lie from 0 to 90 degrees.)"},
        {"half an altitude band", C::AltitudeLow, "100",
         R"(The species table "Options → Species", row 2 ("birch"), columns "Altitude From" and "Altitude To": give both heights, or leave both blank for any height.)"},
        {"a contrast without a size", C::ClumpContrast, "0.5",
         R"(The species table "Options → Species", row 2 ("birch"), "clumps" = {"contrast":0.5}: needs a size.)"},
        {"a negative radius", C::Radius, "-2",
         R"(The species table "Options → Species", row 2 ("birch"), "radius" = -2.0: must not be negative.)"},
        {"no name", C::Name, "",
         R"(The species table "Options → Species", row 2, "name": is missing: every row names its object.)"},
        {"the painted layer", C::Density, "painted",
         R"(The species "birch" grows on the painted density layer, which only the map window has; give it an image file.)"},
        {"an image that is not there", C::Density, "nowhere.png",
         R"("birch": "Density map": The height map "nowhere.png" cannot be read: there is no such file.)"},
    };
    start();
    SpeciesActions& species = app->mainWindow().species();
    for (const BadCell& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder is shared by the cases; without this the second case would still see the
        // first one's message.
        dialogs.failures.clear();
        inDialog(species, [&](QWidget& dialog) {
            click(dialog, "addRow");
            click(dialog, "addRow");
            put(dialog, 0, C::Name, "fir");
            put(dialog, 1, C::Name, "birch");
            put(dialog, 1, c.column, c.text);
            child<QCheckBox>(dialog, "speciesOn").setChecked(true);
            accept(dialog);
            // A refused accept() leaves the dialog up with the user's cells in it, so the test has
            // to close it itself.
            EXPECT_TRUE(dialog.isVisible());
            static_cast<QDialog&>(dialog).reject();
        });
        EXPECT_THAT(dialogs.failures, ElementsAre(std::string(c.message)));
        // Nothing at all is stored, not even the good "fir" row or the ticked box.
        EXPECT_EQ(species.settings(), SpeciesSettings{});
        EXPECT_EQ(species.speciesAction()->text(), "Spe&cies… (off)");
    }
}

// Only the box is ticked and no row added, so the refusal comes from the two together.
TEST_F(SpeciesTest, UseSpeciesWithNoRowsIsRefused) {
    start();
    SpeciesActions& species = app->mainWindow().species();
    inDialog(species, [&](QWidget& dialog) {
        child<QCheckBox>(dialog, "speciesOn").setChecked(true);
        accept(dialog);
        EXPECT_TRUE(dialog.isVisible());
        static_cast<QDialog&>(dialog).reject();
    });
    EXPECT_THAT(dialogs.failures,
                ElementsAre("\"Use species\": the table has no rows; add one, or turn it off."));
}

TEST_F(SpeciesTest, TheOpenSceneFilesObjectsAreOfferedAsNamesAndARunChecksTheTablesNames) {
    start();
    // Of the three objects only "fir" and "birch" are expected as offers below; "terrain" is left
    // out.
    const std::string scene =
        "header {\n  version { \"1.00\" }\n}\n"
        "object { \"fir\"\n}\nobject { \"terrain\"\n}\nobject { \"birch\"\n}\n"
        "scene { \"scene01\"\n  frames { 1 }\n}\n";
    app->sceneFile().open(file("forest.an8", scene), scene::An8Document::parse(scene), "scene01");
    inDialog(app->mainWindow().species(), [&](QWidget& dialog) {
        click(dialog, "addRow");
        click(dialog, "addRow");
        click(dialog, "addRow");
        // Each new row takes the next object no row names yet, then the list's first name.
        EXPECT_THAT(namesIn(dialog), ElementsAre("fir", "birch", "object01"));
        QTableWidget& table = cells(dialog);
        // The name list exists only while a cell is being edited, so the editor must be opened
        // before it can be looked up.
        table.editItem(table.item(2, C::Name));
        auto* choice = table.findChild<QComboBox*>(QStringLiteral("nameChoice"));
        ASSERT_NE(choice, nullptr);
        // Editable, because a name need not be among the offers.
        ASSERT_TRUE(choice->isEditable());
        ASSERT_EQ(choice->count(), 2);
        EXPECT_EQ(choice->itemText(0), "fir");
        EXPECT_EQ(choice->itemText(1), "birch");
        static_cast<QDialog&>(dialog).reject();
    });
    // "Add the File's Objects" adds a row for each object no row names.
    inDialog(app->mainWindow().species(), [&](QWidget& dialog) {
        click(dialog, "addRow");
        put(dialog, 0, C::Name, "birch");
        click(dialog, "fromScene");
        // One row is added, after the existing one: "birch" is named already and "terrain" is not
        // offered.
        EXPECT_THAT(namesIn(dialog), ElementsAre("birch", "fir"));
        static_cast<QDialog&>(dialog).reject();
    });
    // A run checks the table's names against the file, not the object list's.
    app->mainWindow().species().setSettings(
        onWith(speciesTableFor(std::vector<std::string>{"fir", "birch"})));
    testing::WindowDriver(app->mainWindow()).type("Text2", "3");
    // One answer is enough: with both names in the file, the run asks nothing about them.
    dialogs.yesNo = {false};
    testing::WindowDriver(app->mainWindow()).click("Command1");
    EXPECT_EQ(dialogs.questions.size(), 1u);  // only where the text goes
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    app->mainWindow().species().setSettings(
        onWith(speciesTableFor(std::vector<std::string>{"fir", "oak"})));
    dialogs.yesNo = {false};
    testing::WindowDriver(app->mainWindow()).click("Command1");
    // The list of questions runs on from the first run, so index 1 is the new one. The "no" stops
    // the run there, before it asks where the text goes; otherwise there would be three.
    ASSERT_EQ(dialogs.questions.size(), 2u);
    EXPECT_EQ(dialogs.questions[1],
              "The scene file \"forest.an8\" has no object \"oak\", so the scene would show "
              "nothing for those elements. Run with these names anyway?");
}

TEST_F(SpeciesTest, TheTableIsSavedAndLoadedAsAFileAndABadFileChangesNothing) {
    start();
    SpeciesActions& species = app->mainWindow().species();
    const std::string saved = dir.filePath("forest.json").toStdString();
    // The table is good but for "height", a key no row has. Unknown keys are refused rather than
    // passed over, so a misspelt one cannot go unnoticed.
    const std::string bad = file("bad.json",
                                 "{\"version\": 1, \"species\": [{\"name\": \"fir\", "
                                 "\"height\": 3}]}");
    const std::string good = file("good.json", writeSpeciesTable(firAndBirch()));
    inDialog(species, [&](QWidget& dialog) {
        EXPECT_EQ(child<QLabel>(dialog, "tableFile").text(),
                  "Not from a file: image paths are read as they stand.");
        click(dialog, "addRow");
        put(dialog, 0, C::Name, "bush");
        put(dialog, 0, C::Weight, "3");
        // The answer must be in place before the click, which asks for the path at once.
        dialogs.answers = {saved};
        click(dialog, "saveTable");
        EXPECT_EQ(child<QLabel>(dialog, "tableFile").text(),
                  "File: forest.json (image paths beside it)");
        dialogs.answers = {bad};
        click(dialog, "loadTable");
        // The refused file leaves the earlier row in the dialog, instead of an empty or half-read
        // table.
        EXPECT_THAT(namesIn(dialog), ElementsAre("bush"));
        dialogs.answers = {good};
        click(dialog, "loadTable");
        EXPECT_THAT(namesIn(dialog), ElementsAre("fir", "birch"));
        accept(dialog);
    });
    SpeciesTable bush = speciesTableFor(std::vector<std::string>{"bush"});
    bush.rows[0].weight = 3;
    // The file was saved before the two loads, so this also shows that they did not write to it.
    EXPECT_EQ(readBytes(saved), writeSpeciesTable(bush));
    EXPECT_THAT(dialogs.failures,
                ElementsAre("The species table \"" + bad +
                            "\", row 1 (\"fir\"), \"height\": is not a key of a row (name, weight, "
                            "scale, altitude, slope, radius, density, clumps)."));
    // The path is that of the last file loaded with success, not of the saved or the refused one.
    EXPECT_EQ(species.settings().path.toStdString(), good);
    EXPECT_EQ(readSpeciesTable(species.settings().table.toStdString(), ""), firAndBirch());
}

TEST_F(SpeciesTest, ARunWithSpeciesOnWritesOnlyTheTablesNamesInBothWindows) {
    start();
    Form1& form = app->mainWindow();
    // A density image named beside the table's file.
    QImage grey(20, 20, QImage::Format_Grayscale8);
    // One even level all over, so the image favours no place over another.
    grey.fill(255);
    ASSERT_TRUE(grey.save(dir.filePath("bush.png"), "PNG"));
    SpeciesTable table = speciesTableFor(std::vector<std::string>{"fir", "bush"});
    table.rows[1].density = "bush.png";
    const std::string path = file("forest.json", writeSpeciesTable(table));
    // The path matters here: "bush.png" is relative and is found beside forest.json. Without it,
    // the name would be read as it stands.
    form.species().setSettings(
        {true, QString::fromStdString(writeSpeciesTable(table)), QString::fromStdString(path)});
    // With 200 elements it is practically certain that both names turn up; after a handful, one
    // might be missing and the sets would differ.
    testing::WindowDriver(form).type("Text2", "200");
    dialogs.yesNo = {false};
    testing::WindowDriver(form).click("Command1");
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    EXPECT_EQ(namesOfRun(form.sceneText()), (std::set<std::string>{"fir", "bush"}));

    app->showMapWindow();
    Form2& map = *app->mapWindow();
    map.species().setSettings(onWith(speciesTableFor(std::vector<std::string>{"fir", "birch"})));
    // Makes the map, which has to exist before the run.
    testing::WindowDriver(map).click("Command3");
    testing::WindowDriver(map).type("txtMax", "100");
    // Unlike the main window's run above, this one asks for a typed value.
    dialogs.answers = {"1"};
    testing::WindowDriver(map).click("Command2");
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    EXPECT_EQ(namesOfRun(map.sceneText()), (std::set<std::string>{"fir", "birch"}));
    EXPECT_EQ(map.species().speciesAction()->text(), "Spe&cies… (2 species)");
}

TEST_F(SpeciesTest, ThePreviewsLegendListsTheSpeciesInTheTablesOrderPlacedOrNot) {
    start();
    Form1& form = app->mainWindow();
    SpeciesTable table = speciesTableFor(std::vector<std::string>{"fir", "rare", "bush"});
    // So small a share that none of the 19 elements is expected to be a "rare".
    table.rows[1].weight = 1e-6;
    form.species().setSettings(onWith(table));
    testing::WindowDriver(form).type("Text2", "19");
    dialogs.yesNo = {false};
    testing::WindowDriver(form).click("Command1");
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    // The legend counts what was placed, so the preview is opened after the run.
    form.placement().previewAction()->trigger();
    ASSERT_NE(app->previewWindow(), nullptr);
    QListWidget& legend = child<QListWidget>(*app->previewWindow(), "legend");
    ASSERT_EQ(legend.count(), 3);
    EXPECT_TRUE(legend.item(0)->text().startsWith("fir ("));
    // A species with nothing placed keeps its line. The other two counts depend on the draw, so
    // only the start of their text is checked.
    EXPECT_EQ(legend.item(1)->text(), "rare (0)");
    EXPECT_TRUE(legend.item(2)->text().startsWith("bush ("));
    const QImage swatch = legend.item(2)->icon().pixmap(12, 12).toImage();
    // The colour goes by the row's place in the table. Were "rare" skipped for having no elements,
    // "bush" would take colour 1 instead of 2. The middle pixel is read to keep clear of the
    // swatch's edge.
    EXPECT_EQ(swatch.pixel(6, 6), QColor::fromRgb(TopView::colourOf(2)).rgb());
}

TEST_F(SpeciesTest, WithSpeciesOffTheRunIsTheGoldenRun) {
    start();
    Form1& form = app->mainWindow();
    // On, then off again through the dialog: the table stays, the run does not use it.
    form.species().setSettings(onWith(firAndBirch()));
    inDialog(form.species(), [&](QWidget& dialog) {
        child<QCheckBox>(dialog, "speciesOn").setChecked(false);
        accept(dialog);
    });
    EXPECT_EQ(form.species().speciesAction()->text(), "Spe&cies… (off)");
    testing::WindowDriver(form).type("Text2", "2");
    dialogs.yesNo = {false};
    testing::WindowDriver(form).click("Command1");
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    // The whole text is compared, so a table that is switched off may not alter a single character
    // of the run.
    EXPECT_EQ(form.sceneText(), testing::golden::kFlatDefaultCountOf2);
}

}  // namespace
}  // namespace quillow
