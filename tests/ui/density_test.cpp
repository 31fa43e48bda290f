// SPDX-License-Identifier: MIT
// The map window's density layer: painting it with real presses, undo and redo, its tint,
// import and export, and its use by runs and species rows.
#include "scriptedmapfiles.h"
#include "ui/densityactions.h"

#include "core/failure.h"
#include "heightmap/densitylayer.h"
#include "scene/records.h"
#include "species/speciestable.h"
#include "support/expectfailure.h"
#include "support/goldentexts.h"
#include "support/fakes.h"
#include "support/windowdriver.h"
#include "ui/form2.h"
#include "ui/mapactions.h"
#include "ui/mapfiledialogs.h"
#include "ui/mapview.h"
#include "ui/picturebox.h"
#include "ui/placementactions.h"
#include "ui/quillowapp.h"
#include "ui/speciesactions.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>

namespace quillow {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using testing::ScriptedFiles;

// Presses the map window's real controls and checks what that does to its density layer, its
// picture and the records it generates. The fixture starts the whole program; a test sets the
// map's size, queues the dialog answers or file paths that an action will ask for, triggers the
// action and then reads the layer from the window's height map. Queued answers are taken while the
// action runs, so they have to be pushed first. TearDown fails a test that still holds failure
// messages, so a test that expects a refusal clears them. Stored options are removed before and
// after each test.
class DensityTest : public ::testing::Test, protected testing::WindowDriver {
  protected:
    std::unique_ptr<QuillowApp> app;
    testing::ScriptedDialogs dialogs;
    ScriptedFiles files;
    QTemporaryDir dir;
    // Not owned here: it is the current app's window, and open() sets it again on each start.
    Form2* form = nullptr;

    void SetUp() override {
        forgetOptions();
        open();
    }
    void TearDown() override {
        EXPECT_THAT(dialogs.failures, IsEmpty());
        // The app holds a pointer to `dialogs`, which is declared after it and so would be
        // destroyed before it. Resetting the app here makes it go first.
        app.reset();
        forgetOptions();
    }
    // The options these tests turn on, which the next start would otherwise read.
    static void forgetOptions() {
        QSettings settings;
        for (const char* group : {"density", "species", "placement"})
            settings.remove(QLatin1String(group));
    }
    // A fresh start of the program, reading what the last one kept.
    void open() {
        // The fixed number in place of a clock makes runs repeatable, which the exact comparison
        // in the golden test relies on. On a second call the new app is built before the
        // assignment destroys the old one; `form` must not be used until it is set again below.
        app = std::make_unique<QuillowApp>([] { return std::uint64_t{42}; });
        app->setDialogs(&dialogs);
        app->start();
        app->showMapWindow();
        form = app->mapWindow();
        ASSERT_NE(form, nullptr);
        drive(*form);
        // Clicks and grabs need a window that is really on screen. During SetUp, a fatal failure
        // here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        form->mapActions().setFileDialogs(&files);
    }
    DensityActions& density() { return form->density(); }
    PictureBox& picture() { return control<PictureBox>("Picture1"); }
    const DensityLayer& layer() { return form->heightMap().density(); }
    // The two texts are the highest cell numbers, not counts: "60" and "40" give 61 × 41 cells, as
    // the export test shows.
    void updateMap(const char* x, const char* y) {
        setText("Text5", QString::fromLatin1(x));
        setText("Text6", QString::fromLatin1(y));
        click("Command3");
    }
    void paintValue(const char* value) {
        dialogs.answers.push_back(value);
        density().valueAction()->trigger();
    }
    // `pixel` is in the picture's own coordinates, while `radius` is in twips. Whether the press
    // paints density or raises heights depends on the paint action's state.
    void press(QPoint pixel, const char* radius) {
        setText("txtRad", QString::fromLatin1(radius));
        QTest::mouseClick(&picture(), Qt::LeftButton, Qt::NoModifier, pixel);
    }
    std::string file(const char* name) { return dir.filePath(QLatin1String(name)).toStdString(); }
    // Goes column by column, so cell (x, y) lands at index x * rows + y. Two results compare equal
    // only if the layers agree cell for cell.
    std::vector<std::uint8_t> values() {
        std::vector<std::uint8_t> out;
        for (std::int32_t x = 0; x < layer().columns(); ++x)
            for (std::int32_t y = 0; y < layer().rows(); ++y) out.push_back(layer().at(x, y));
        return out;
    }
    std::vector<std::uint8_t> heights() {
        std::vector<std::uint8_t> out;
        const HeightMap& map = form->heightMap();
        for (const std::int32_t x : map.columns())
            out.insert(out.end(), map.column(x).begin(), map.column(x).end());
        return out;
    }
    // The grey PNG of `columns` × `rows` pixels, `value(x, y)` each.
    template <class Value>
    std::string greyImage(const char* name, int columns, int rows, Value value) {
        // One byte per pixel, and PNG loses nothing, so an import sees exactly the values given.
        // Rows are reached through scanLine() because QImage may pad them.
        QImage image(columns, rows, QImage::Format_Grayscale8);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                image.scanLine(y)[x] = static_cast<uchar>(value(x, y));
        const std::string path = file(name);
        EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        return path;
    }
    // Presses the run button and parses the scene text it leaves in the window. The "1" joins the
    // end of the answer queue, so an answer needed earlier must already have been used.
    scene::SceneRecords run(const char* count) {
        setText("txtMax", QString::fromLatin1(count));
        dialogs.answers.push_back("1");  // the multiplier
        click("Command2");
        return scene::readSceneRecords(form->sceneText());
    }
};

TEST_F(DensityTest, APaintingPressSetsTheDiscsDensityAsOneUndoableStep) {
    updateMap("100", "100");
    density().paintAction()->trigger();
    paintValue("20");
    const std::vector<std::uint8_t> heightsBefore = heights();
    const QImage drawingBefore = picture().drawing();
    // Pixel (30, 30) is twips (450, 450): cell (45, 45); radius 100 twips is 10 cells.
    press({30, 30}, "100");
    EXPECT_EQ(layer().at(45, 45), 20);
    // Nine cells from the centre lies inside the radius of ten; the next check, eleven cells away,
    // lies outside and keeps 255.
    EXPECT_EQ(layer().at(45, 54), 20);
    EXPECT_EQ(layer().at(45, 56), 255);
    const std::vector<std::uint8_t> painted = values();
    // Heights and the picture's drawing (no disc is stamped) stay as they were.
    EXPECT_EQ(heights(), heightsBefore);
    EXPECT_EQ(picture().drawing(), drawingBefore);

    // One undo has to bring back the unpainted layer, not merely take away part of the disc.
    form->mapActions().undoAction()->trigger();
    EXPECT_FALSE(layer().isPainted());
    form->mapActions().redoAction()->trigger();
    EXPECT_EQ(values(), painted);
    EXPECT_EQ(density().stateAction()->text().toStdString(),
              std::to_string(layer().thinnedCells()) + " cells painted below 255: runs use them");

    // Off again, a press raises heights as it always has, and leaves the density.
    density().paintAction()->trigger();
    setText("txtAlt", QStringLiteral("200"));
    press({30, 30}, "100");
    EXPECT_NE(heights(), heightsBefore);
    EXPECT_EQ(values(), painted);
    // The undo history is shared: this takes back the height press, the latest step, and leaves
    // the earlier density step standing.
    form->mapActions().undoAction()->trigger();
    EXPECT_EQ(heights(), heightsBefore);
    EXPECT_EQ(values(), painted);
}

TEST_F(DensityTest, APressInTheMapViewPaintsAndTheViewShowsTheTint) {
    updateMap("100", "100");
    MapView& view = form->mapActions().showMapView();
    view.resize(640, 480);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // At zoom 1 and scrolled to the corner, a viewport pixel is a picture pixel of 15 twips, which
    // the cell numbers below depend on.
    view.area().setZoom(1);
    view.area().scrollTo({0, 0});
    const QImage before = view.area().viewport()->grab().toImage();
    density().paintAction()->trigger();
    paintValue("0");
    setText("txtRad", QStringLiteral("150"));
    QTest::mouseClick(view.area().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    // Pixel (40, 40) is twips (600, 600): cell (60, 60).
    EXPECT_EQ(layer().at(60, 60), 0);
    const QImage after = view.area().viewport()->grab().toImage();
    EXPECT_NE(after.pixelColor(40, 40), before.pixelColor(40, 40));
    // Pixel (5, 5) is twips (75, 75), over 700 twips from the press with its radius of 150. It
    // stays untinted although painting is on.
    EXPECT_EQ(after.pixelColor(5, 5), before.pixelColor(5, 5));
}

TEST_F(DensityTest, TheTintShowsOnlyWhileShownOrPaintingAndTheOptionsAreKept) {
    updateMap("100", "100");
    const QImage plain = picture().grab().toImage();
    density().paintAction()->trigger();
    paintValue("0");
    press({30, 30}, "100");
    const QImage tinted = picture().grab().toImage();
    EXPECT_NE(tinted.pixelColor(30, 30), plain.pixelColor(30, 30));
    // Pixel (60, 60) is twips (900, 900), well outside the disc around (450, 450), so cells left
    // at 255 add no colour.
    EXPECT_EQ(tinted.pixelColor(60, 60), plain.pixelColor(60, 60));
    // Neither painting nor shown: the picture is what it was without a layer.
    density().paintAction()->trigger();
    EXPECT_EQ(picture().grab().toImage(), plain);
    density().showAction()->trigger();
    // Equal to the grab made while painting: either switch alone gives the same tint.
    EXPECT_EQ(picture().grab().toImage(), tinted);

    open();  // the next start
    EXPECT_TRUE(density().showAction()->isChecked());
    // The shown state and the value outlive a restart, but painting does not, so the first press
    // after a start raises heights.
    EXPECT_FALSE(density().paintAction()->isChecked());
    EXPECT_EQ(density().valueAction()->text(), QStringLiteral("Density &Value\u2026 (0)"));
}

TEST_F(DensityTest, TheValueIsAskedAndABadOneRefusedNamingIt) {
    struct Row {
        const char* answer;
        std::uint8_t value;
        const char* failure;  // empty: none
    };
    // The order matters: each row starts from the value the one before it left. 128 therefore has
    // to survive the cancel and both refusals before 7 replaces it.
    const Row rows[] = {
        {"128", 128, ""},
        {"", 128, ""},  // cancel keeps it
        {"300", 128, "\"Density value\": \"300\" does not fit in a byte (0 to 255)."},
        {"thin", 128, "\"Density value\": \"thin\" is not a number."},
        {"7", 7, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        // Without this, a refusal from one row would still be listed when the next row is checked.
        dialogs.failures.clear();
        paintValue(row.answer);
        EXPECT_EQ(density().value(), row.value);
        if (*row.failure)
            EXPECT_THAT(dialogs.failures, ElementsAre(row.failure));
        else
            EXPECT_THAT(dialogs.failures, IsEmpty());
    }
    dialogs.failures.clear();
}

TEST_F(DensityTest, ExportAndImportGiveTheLayerBackAndAWrongSizeIsRefused) {
    updateMap("60", "40");
    density().paintAction()->trigger();
    paintValue("90");
    // Pixel (20, 20) is twips (300, 300), so cell (30, 30), and 120 twips are 12 cells. The corner
    // cell (0, 0) is about 42 cells away and keeps 255.
    press({20, 20}, "120");
    const std::vector<std::uint8_t> painted = values();
    files.paths = {file("density.png")};
    density().exportAction()->trigger();
    const QImage written(QString::fromStdString(file("density.png")));
    ASSERT_EQ(written.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(written.size(), QSize(61, 41));
    EXPECT_EQ(qGray(written.pixel(30, 30)), 90);  // pixel (20, 20) is cell (30, 30)
    EXPECT_EQ(qGray(written.pixel(0, 0)), 255);

    // Takes the painting away first, so that equal values after the import can only have come from
    // the file.
    form->mapActions().undoAction()->trigger();
    ASSERT_FALSE(layer().isPainted());
    files.paths = {file("density.png")};
    density().importAction()->trigger();
    EXPECT_EQ(values(), painted);
    EXPECT_THAT(files.messages,
                ElementsAre("The density map \"" + file("density.png") +
                            "\" of 61 × 41 pixels is the map's density now; " +
                            std::to_string(layer().thinnedCells()) + " cells are below 255."));
    // An import is a single undoable step, like a press.
    form->mapActions().undoAction()->trigger();
    EXPECT_FALSE(layer().isPainted());
    form->mapActions().redoAction()->trigger();
    EXPECT_EQ(values(), painted);

    files.paths = {greyImage("small.png", 3, 2, [](int, int) { return 0; })};
    density().importAction()->trigger();
    EXPECT_THAT(dialogs.failures,
                ElementsAre("\"Density map\": the image has 3 × 2 pixels; it must have 61 × 41, "
                            "one pixel per cell of the height map."));
    EXPECT_EQ(values(), painted);
    // The refusal was expected; left in the list, it would fail the test in TearDown.
    dialogs.failures.clear();
}

TEST_F(DensityTest, ASixteenBitImportIsScaledAndAColourOneReadByLuminance) {
    // Highest cell numbers 3 and 0 make a map of 4 × 1 cells, the size of both images below.
    updateMap("3", "0");
    QImage deep(4, 1, QImage::Format_Grayscale16);
    // An 8-bit value v is v * 257 in 16 bits, since 255 * 257 = 65535. Pixel 1 holds 15420 and
    // must come back as 60; pixel 3 holds 46260 and must come back as 180.
    for (int x = 0; x < 4; ++x)
        reinterpret_cast<quint16*>(deep.scanLine(0))[x] = static_cast<quint16>(x * 257 * 60);
    ASSERT_TRUE(deep.save(QString::fromStdString(file("deep.png")), "PNG"));
    files.paths = {file("deep.png")};
    density().importAction()->trigger();
    EXPECT_EQ(layer().at(1, 0), 60);
    EXPECT_EQ(layer().at(3, 0), 180);

    QImage colour(4, 1, QImage::Format_RGB32);
    colour.fill(QColor(0, 0, 255));
    ASSERT_TRUE(colour.save(QString::fromStdString(file("colour.png")), "PNG"));
    files.paths = {file("colour.png")};
    density().importAction()->trigger();
    // Qt's qGray weighs blue 5 in 32, which turns 255 into 39, just under the bound.
    EXPECT_LT(layer().at(0, 0), 40);  // pure blue is dark
    EXPECT_EQ(layer().at(0, 0), layer().at(3, 0));
}

TEST_F(DensityTest, ARunKeepsOutOfTheZeroHalfAndMultipliesTheDensityMap) {
    updateMap("99", "99");  // 100 × 100 cells
    files.paths = {greyImage("half.png", 100, 100, [](int x, int) { return x < 50 ? 0 : 255; })};
    density().importAction()->trigger();
    const scene::SceneRecords records = run("2000");
    // The full count is asked for although half the map is closed: a position in the zero half
    // must not cost the run an object.
    ASSERT_EQ(records.objects.size(), 2000u);
    for (const scene::SceneObject& o : records.objects) ASSERT_GE(o.x, 50) << o.y;

    // With Options → Density Map keeping only the top half too, only a quarter is left.
    dialogs.answers.push_back(
        greyImage("top.png", 100, 100, [](int, int y) { return y < 50 ? 255 : 0; }));
    // This option takes its path from the dialog answers, whereas the layer's import takes it from
    // `files.paths`. It uses up that answer before run() queues the multiplier.
    form->optionsMenu()->findChild<QAction*>(QStringLiteral("actionDensityMap"))->trigger();
    const scene::SceneRecords both = run("500");
    ASSERT_EQ(both.objects.size(), 500u);
    // The layer is zero for x below 50 and the image is zero for y from 50, so their product is
    // above zero only where x >= 50 and y < 50.
    for (const scene::SceneObject& o : both.objects) {
        ASSERT_GE(o.x, 50);
        ASSERT_LT(o.y, 50);
    }
}

TEST_F(DensityTest, APaintedSpeciesRowGrowsOnTheLayerInTheMapWindowOnly) {
    updateMap("99", "99");
    files.paths = {greyImage("half.png", 100, 100, [](int x, int) { return x < 50 ? 255 : 0; })};
    density().importAction()->trigger();
    SpeciesTable table;
    table.rows.push_back(Species{});
    table.rows[0].name = "fir";
    // A marker in place of an image path: it ties this row to the window's painted layer. The
    // birch row does not have it.
    table.rows[0].density = std::string(kPaintedDensity);
    table.rows.push_back(Species{});
    table.rows[1].name = "birch";
    SpeciesSettings settings;
    settings.on = true;
    settings.table = QString::fromStdString(writeSpeciesTable(table));
    form->species().setSettings(settings);
    const scene::SceneRecords records = run("2000");
    ASSERT_EQ(records.objects.size(), 2000u);
    std::size_t firs = 0;
    for (const scene::SceneObject& o : records.objects) {
        if (records.names[o.name] != "fir") continue;
        ++firs;
        ASSERT_LT(o.x, 50);
    }
    // Keeps the check in the loop from passing on a run with few or no firs.
    EXPECT_GT(firs, 500u);

    // The field window has no layer: the same table is refused there, and says why.
    EXPECT_THROW_MSG(speciesForRun(writeSpeciesTable(table), "", PlacementScope::Field, &layer()),
                     ConversionError,
                     "The species \"fir\" grows on the painted density layer, which only the "
                     "map window has; give it an image file.");
}

TEST_F(DensityTest, WithTheLayerUnpaintedAndShownTheRunIsTheGoldenRun) {
    // A 5 × 4 map at heights 10x + y, as the golden run has it.
    files.paths = {greyImage("heights.png", 5, 4, [](int x, int y) { return 10 * x + y; })};
    form->mapActions().importAction()->trigger();
    // Showing an unpainted layer must change neither the records nor the random draws behind them,
    // or the text would differ from the golden one.
    density().showAction()->trigger();
    setText("txtMax", QStringLiteral("3"));
    control<QCheckBox>("Check2").setChecked(true);
    dialogs.answers.push_back("5");
    click("Command2");
    EXPECT_EQ(form->sceneText(), testing::golden::kMapSmallSeededRun);
}

}  // namespace
}  // namespace quillow
