// SPDX-License-Identifier: MIT
// The map window's map view, undo and redo, and height image import and export.
#include "scriptedmapfiles.h"
#include "ui/form2.h"

#include "core/failure.h"
#include "core/numbers.h"
#include "heightmap/circlebrush.h"
#include "imageio/heightmapimage.h"
#include "modaldriver.h"
#include "support/fakes.h"
#include "support/windowdriver.h"
#include "ui/form1.h"
#include "textbox/longlineedit.h"
#include "ui/mapactions.h"
#include "ui/maphistory.h"
#include "ui/mapview.h"
#include "ui/picturebox.h"
#include "ui/picturecanvas.h"
#include "ui/quillowapp.h"

#include <QAction>
#include <QFileDialog>
#include <QMessageBox>
#include <QMenu>
#include <QKeySequence>
#include <QMenuBar>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>

namespace quillow {
namespace {

using ::testing::HasSubstr;

using testing::ScriptedFiles;

// The grid and the picture's drawing, as undo must give them back.
struct Shown {
    // Heights column after column, in the order of columns(); empty while the map has no grid.
    std::vector<std::uint8_t> cells;
    // Stays -1 without a grid, so "no map" differs from a map whose highest x is 0.
    std::int32_t maxX = -1;
    std::int32_t maxY = -1;
    QImage drawing;

    // Compares the drawing by its pixels as well, so two states are equal only if both the heights
    // and the picture agree.
    bool operator==(const Shown&) const = default;
};

// Opens the map window for each test and acts as its WindowDriver, so tests call click(),
// setText() and control() directly. A test starts without a map; it makes one with updateMap() or
// an import, sets the brush, presses on Picture1 or in the map view, and compares shown()
// snapshots taken before and after.
class MapEditing : public ::testing::Test, protected testing::WindowDriver {
  protected:
    QuillowApp app{[] { return std::uint64_t{42}; }};
    testing::ScriptedDialogs dialogs;
    ScriptedFiles files;
    QTemporaryDir dir;
    Form2* form = nullptr;

    // The order counts: dialogs are set before the app starts, drive() needs the window to exist,
    // and the file dialogs are replaced before an import or export can ask for a path.
    void SetUp() override {
        app.setDialogs(&dialogs);
        app.start();
        app.showMapWindow();
        form = app.mapWindow();
        ASSERT_NE(form, nullptr);
        drive(*form);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
        form->mapActions().setFileDialogs(&files);
    }
    // An unexpected failure message fails the test here. A test that provokes one has to clear the
    // list itself before it ends.
    void TearDown() override { EXPECT_THAT(dialogs.failures, ::testing::IsEmpty()); }

    QLineEdit& box(const char* name) { return control<QLineEdit>(name); }
    PictureBox& picture() { return control<PictureBox>("Picture1"); }
    // The texts are the highest x and y, not counts: "500" gives 501 columns. The name hides the
    // library's function, so tests that want that one write quillow::updateMap.
    void updateMap(const char* x, const char* y) {
        setText("Text5", QString::fromLatin1(x));
        setText("Text6", QString::fromLatin1(y));
        click("Command3");
    }
    // Only fills in the fields; the next press reads them. The radius is in twips, with 15 to a
    // pixel and 10 to a cell, so "300" reaches 20 pixels or 30 cells.
    void brush(const char* altitude, const char* radius) {
        setText("txtAlt", QString::fromLatin1(altitude));
        setText("txtRad", QString::fromLatin1(radius));
    }
    void pressPicture(QPoint pixel) {
        QTest::mouseClick(&picture(), Qt::LeftButton, Qt::NoModifier, pixel);
    }
    // The fixed size keeps viewport points such as (400, 300) inside the view. It may be called
    // repeatedly: the same size again changes nothing, and pressView() relies on zoom and scroll
    // position staying as the test set them.
    MapViewArea& view() {
        MapView& window = form->mapActions().showMapView();
        window.resize(640, 480);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return window.area();
    }
    void pressView(QPoint at) {
        QTest::mouseClick(view().viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    void trigger(QAction* action) { action->trigger(); }
    void undo() { trigger(form->mapActions().undoAction()); }
    void redo() { trigger(form->mapActions().redoAction()); }

    // Takes a deep enough snapshot to outlive later changes: the cells are copied out of the map
    // and the drawing is copied from the canvas.
    Shown shown() {
        Shown now;
        const HeightMap& map = form->heightMap();
        if (map.hasGrid()) {
            now.maxX = map.maxX();
            now.maxY = map.maxY();
            for (const std::int32_t x : map.columns())
                now.cells.insert(now.cells.end(), map.column(x).begin(), map.column(x).end());
        }
        const PictureCanvas& canvas = picture().canvas();
        now.drawing = canvas.copy(canvas.rect());
        return now;
    }
    std::string file(const char* name) { return dir.filePath(QLatin1String(name)).toStdString(); }
};

// ---- The map view presses as Picture1 does ----

TEST_F(MapEditing, AViewPressStampsAsAPicture1PressAtThatPixel) {
    struct Row {
        const char* name;
        double zoom;
        QPoint pixel;     // on Picture1 and on the drawing
        QPoint viewport;  // where the pixel lies in the view
    };
    // Each row gives the scroll position as pixel × zoom − viewport. Zoom 8 gives 402 × 8 − 321 =
    // 2895 across and 633 × 8 − 207 = 4857 down; zoom 1/8 gives 408 / 8 − 51 = 0. The results are
    // whole numbers, so the casts to int below lose nothing.
    const Row rows[] = {
        {"zoom 1, not scrolled", 1, {37, 61}, {37, 61}},
        {"zoom 1, scrolled", 1, {301, 419}, {20, 33}},
        {"zoom 2", 2, {155, 222}, {100, 50}},
        {"zoom 8, scrolled deep", 8, {402, 633}, {321, 207}},
        {"zoom 32", 32, {3, 5}, {40, 40}},
        {"zoom 1/2", 0.5, {248, 400}, {60, 90}},
        {"zoom 1/8", 0.125, {408, 632}, {51, 79}},
    };
    // 3000 cells of 10 twips make a drawing 2000 pixels wide, large enough for the deepest row to
    // be scrolled to.
    updateMap("3000", "3000");
    brush("200", "480");
    MapViewArea& area = view();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Shown before = shown();
        pressPicture(row.pixel);
        const Shown byPicture = shown();
        // Without this check, a press that did nothing in either place would pass as equal.
        ASSERT_NE(byPicture, before);
        undo();
        // Both presses must start from the same state, since what a press leaves depends on what
        // was there.
        ASSERT_EQ(shown(), before);

        area.setZoom(row.zoom);
        const QPointF scroll = QPointF(row.pixel) * row.zoom - QPointF(row.viewport);
        area.horizontalScrollBar()->setValue(static_cast<int>(scroll.x()));
        area.verticalScrollBar()->setValue(static_cast<int>(scroll.y()));
        // Confirms the aim first, so a scroll value cut off by the bar's range shows up here and
        // not as a wrong stamp.
        ASSERT_EQ(area.canvasAt(row.viewport), QPointF(row.pixel));
        pressView(row.viewport);
        EXPECT_EQ(shown(), byPicture);
        undo();
    }
}

TEST_F(MapEditing, TheViewReachesCellsPicture1CannotShow) {
    updateMap("3000", "2000");
    brush("90", "300");
    MapViewArea& area = view();
    area.setZoom(4);
    area.horizontalScrollBar()->setValue(area.horizontalScrollBar()->maximum());
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    // Ten viewport pixels at zoom 4 are 2.5 drawing pixels, or 37.5 twips, so the press lands
    // about four cells from the map's far corner.
    const QPoint at(area.viewport()->width() - 10, area.viewport()->height() - 10);
    // Read before the press, so the library call below gets the very position the view reports for
    // this point.
    const QPointF twips = area.twipsAt(at);
    pressView(at);
    // The library's own press at the same twips.
    HeightMap expected;
    // Qualified, as the fixture's own updateMap() would type into the window instead of filling
    // this map.
    const PictureSize size = quillow::updateMap({"3000", "2000"}, expected);
    const BrushInputs brush{"90", "300"};
    quillow::pressPicture(brush, static_cast<float>(twips.x()), static_cast<float>(twips.y()), size,
                          kStartPeaksFactor, expected, {});
    // Ten twips make a cell, and the integer division drops the rest.
    const std::int32_t cx = roundToInt32(static_cast<float>(twips.x())) / 10;
    const std::int32_t cy = roundToInt32(static_cast<float>(twips.y())) / 10;
    EXPECT_GT(cx, 2900);
    EXPECT_GT(cy, 1900);
    EXPECT_EQ(form->heightMap().heightAt(cx, cy), expected.heightAt(cx, cy));
    EXPECT_EQ(form->heightMap().heightAt(cx, cy), 90);
    // 25 cells are 250 twips, still inside the radius of 300, so this compares a cell away from
    // the centre.
    EXPECT_EQ(form->heightMap().heightAt(cx - 25, cy), expected.heightAt(cx - 25, cy));
}

TEST_F(MapEditing, BothViewsShowEveryChange) {
    updateMap("500", "500");
    brush("120", "300");
    MapViewArea& area = view();
    // It opens fitted to the map.
    EXPECT_EQ(area.horizontalScrollBar()->maximum(), 0);
    // At zoom 1 and scrolled to the origin, a viewport pixel is the drawing pixel with the same
    // numbers.
    area.setZoom(1);
    area.scrollTo({0, 0});
    pressPicture({50, 50});
    // Lets the view handle the pending update before its picture is grabbed.
    QApplication::processEvents();
    EXPECT_EQ(area.viewport()->grab().toImage().pixelColor(50, 50), QColor(120, 120, 120));
    area.setZoom(2);
    area.horizontalScrollBar()->setValue(0);
    area.verticalScrollBar()->setValue(0);
    pressView({400, 300});  // drawing pixel (200, 150)
    EXPECT_EQ(picture().drawing().pixelColor(200, 150), QColor(120, 120, 120));
    click("Command1");  // Show Heights
    QApplication::processEvents();
    const QColor red = picture().drawing().pixelColor(200, 150);
    // The pixel was grey (120, 120, 120) before, so a green of 0 shows that the heights were drawn
    // over it in red.
    EXPECT_EQ(red.green(), 0);
    EXPECT_EQ(area.viewport()->grab().toImage().pixelColor(400, 300), red);
}

TEST_F(MapEditing, BeforeTheFirstMapTheViewTakesNoPress) {
    brush("100", "300");
    MapViewArea& area = view();
    EXPECT_FALSE(area.pictureShown());
    pressView({20, 20});
    // Built with the canvas's size and in a premultiplied format, because QImage treats images of
    // different formats as unequal.
    QImage clear(picture().canvas().size(), QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    EXPECT_EQ(picture().canvas().copy(picture().canvas().rect()), clear);
    // An ignored press must not leave an empty step to undo either.
    EXPECT_EQ(form->history().stack().count(), 0);
    updateMap("100", "100");
    EXPECT_TRUE(area.pictureShown());
    // Undoing the first map goes back to having none, and the view has to follow.
    undo();
    EXPECT_FALSE(area.pictureShown());
}

TEST_F(MapEditing, ZoomKeysWheelAndFit) {
    updateMap("3000", "3000");
    MapViewArea& area = view();
    area.setZoom(1);
    // Each key step doubles or halves: 1 to 2, then back through 1 to 0.5.
    QTest::keyClick(area.window(), Qt::Key_Plus);
    EXPECT_EQ(area.zoom(), 2);
    QTest::keyClick(area.window(), Qt::Key_Minus);
    QTest::keyClick(area.window(), Qt::Key_Minus);
    EXPECT_EQ(area.zoom(), 0.5);
    // Ctrl+wheel keeps the drawing's point under the pointer where it is.
    const QPoint at(123, 97);
    const QPointF under = area.canvasAt(at);
    // An angle delta of 120 is one notch of the wheel, which counts as one zoom step and takes 0.5
    // back to 1.
    QWheelEvent wheel(at, area.viewport()->mapToGlobal(at), {}, {0, 120}, Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area.viewport(), &wheel);
    EXPECT_EQ(area.zoom(), 1);
    // Scroll bars hold whole pixels, so at zoom 1 the point may shift by up to one drawing pixel.
    EXPECT_NEAR(area.canvasAt(at).x(), under.x(), 1);
    EXPECT_NEAR(area.canvasAt(at).y(), under.y(), 1);
    QTest::keyClick(area.window(), Qt::Key_F);
    const QSize drawing = picture().canvas().size();
    // The half pixel allows for rounding in the fitted zoom.
    EXPECT_LE(drawing.width() * area.zoom(), area.viewport()->width() + 0.5);
    EXPECT_LE(drawing.height() * area.zoom(), area.viewport()->height() + 0.5);
    EXPECT_EQ(area.horizontalScrollBar()->maximum(), 0);
}

TEST_F(MapEditing, HomeAndEndGoToTheDrawingsCorners) {
    updateMap("3000", "3000");
    MapViewArea& area = view();
    area.setZoom(4);
    area.setFocus();
    QTest::keyClick(&area, Qt::Key_End);
    EXPECT_EQ(area.horizontalScrollBar()->value(), area.horizontalScrollBar()->maximum());
    EXPECT_EQ(area.verticalScrollBar()->value(), area.verticalScrollBar()->maximum());
    // Guards the checks above: with nothing to scroll, value and maximum would both be 0 and End
    // would seem to work.
    EXPECT_GT(area.verticalScrollBar()->maximum(), 0);
    QTest::keyClick(&area, Qt::Key_Home);
    EXPECT_EQ(area.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
}

TEST_F(MapEditing, TheBrushOutlineFollowsThePointer) {
    updateMap("500", "500");
    brush("0", "300");  // 20 pixels at zoom 1
    MapViewArea& area = view();
    area.setZoom(1);
    const auto moveTo = [&](QPoint at) {
        // Sent straight to the viewport: the offscreen platform moves no pointer of its own.
        QMouseEvent move(QEvent::MouseMove, at, area.viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(area.viewport(), &move);
        QApplication::processEvents();
    };
    moveTo({100, 100});
    QImage frame = area.viewport()->grab().toImage();
    // (120, 100) lies 20 pixels right of the pointer, on the circle; the centre itself stays
    // unmarked.
    EXPECT_EQ(frame.pixelColor(120, 100), QColor(Qt::white));
    EXPECT_NE(frame.pixelColor(100, 100), QColor(Qt::white));
    moveTo({200, 150});
    frame = area.viewport()->grab().toImage();
    // The old circle must be gone once the pointer has moved on, not just joined by a new one.
    EXPECT_NE(frame.pixelColor(120, 100), QColor(Qt::white));
    EXPECT_EQ(frame.pixelColor(200, 170), QColor(Qt::white));
}

// The status line names the cell under the pointer only where the map has one.
TEST_F(MapEditing, TheStatusLineNamesOnlyCellsOfTheMap) {
    // Cells run from 0 to 20 across and from 0 to 30 down, both ends included.
    updateMap("20", "30");
    MapViewArea& area = view();
    area.setZoom(1);
    area.scrollTo({0, 0});
    const auto statusAt = [&](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, area.viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(area.viewport(), &move);
        QApplication::processEvents();
        return form->mapActions().showMapView().statusText().toStdString();
    };
    // A pixel is 15 twips, a cell 10.
    const struct {
        // Worked through: x 13 is 195 twips, cell 19, and y 20 is 300 twips, cell 30, the last
        // row. One pixel on, x 14 is 210 twips, cell 21, and y 21 is 315 twips, cell 31; both lie
        // past the map, so the cell is left out.
        QPoint at;
        const char* status;
    } rows[] = {
        {{2, 2}, "Zoom 100%   cell (3, 3)"},
        {{13, 20}, "Zoom 100%   cell (19, 30)"},
        {{14, 10}, "Zoom 100%"},
        {{5, 21}, "Zoom 100%"},
        {{400, 300}, "Zoom 100%"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        EXPECT_EQ(statusAt(row.at), row.status);
    }
}

// ---- Undo and redo ----

TEST_F(MapEditing, UndoAndRedoWalkBackAndForthThroughEveryStep) {
    // 40 × 30 pixels, so the import sets the fields to "39" and "29".
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    ASSERT_TRUE(image.save(QString::fromStdString(file("colour.png"))));
    files.paths = {file("colour.png")};

    // states[0] is the window before any map, and states[i] is what step i left.
    std::vector<Shown> states{shown()};
    // Runs an action and keeps the result. A step that changes nothing fails at once, since its
    // undo could not be told from no undo at all.
    const auto step = [&](auto&& action) {
        action();
        states.push_back(shown());
        ASSERT_NE(states.back(), states[states.size() - 2]);
    };
    step([&] { updateMap("60", "45"); });
    brush("200", "150");
    step([&] { pressPicture({20, 20}); });
    brush("50", "300");
    step([&] { pressPicture({25, 22}); });
    step([&] { click("Command1"); });
    step([&] { form->mapActions().importAction()->trigger(); });
    brush("255", "90");
    step([&] { pressPicture({5, 5}); });
    step([&] { updateMap("20", "70"); });

    // Undoing step i must give states[i - 1]. Step 5 is the import, after a map, two presses and
    // Show Heights.
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        undo();
        ASSERT_EQ(shown(), states[i - 1]) << "after undoing step " << i;
        // The import set the field texts; its undo puts back what they said before.
        if (i == 5) {
            EXPECT_EQ(box("Text5").text(), QStringLiteral("60"));
        }
    }
    // Back at the very start there is no grid and Picture1 is hidden again.
    EXPECT_FALSE(form->heightMap().hasGrid());
    EXPECT_TRUE(picture().isHidden());
    for (std::size_t i = 1; i < states.size(); ++i) {
        redo();
        ASSERT_EQ(shown(), states[i]) << "after redoing step " << i;
        if (i == 5) {
            EXPECT_EQ(box("Text6").text(), QStringLiteral("29"));
        }
    }
    // A new press after undoing drops what could be redone.
    undo();
    // After two undos the last press and the last map can still be redone, until the next press
    // takes their place.
    undo();
    pressPicture({3, 3});
    EXPECT_FALSE(form->history().stack().canRedo());
}

TEST_F(MapEditing, StandardKeysUndoAndRedo) {
    updateMap("100", "100");
    const Shown fresh = shown();
    brush("100", "200");
    pressPicture({10, 10});
    const Shown pressed = shown();
    QTest::keySequence(form, QKeySequence::Undo);
    EXPECT_EQ(shown(), fresh);
    QTest::keySequence(form, QKeySequence::Redo);
    EXPECT_EQ(shown(), pressed);
    // The action's text names the step it would undo, here the press that was just redone.
    EXPECT_EQ(form->mapActions().undoAction()->text(), QStringLiteral("&Undo Press"));
}

TEST_F(MapEditing, TheByteLimitDropsTheOldestStepsFirst) {
    updateMap("600", "600");
    brush("200", "600");
    // Once the drawing has pixels, a press keeps those beneath its disc too.
    pressPicture({350, 350});
    const std::size_t fresh = form->history().bytes();
    pressPicture({100, 300});
    // The difference leaves out what the map and the first press already hold, so it is the cost
    // of one press alone.
    const std::size_t onePress = form->history().bytes() - fresh;
    undo();
    // Room for about two presses of this size.
    form->history().setByteLimit(onePress * 5 / 2);
    std::vector<Shown> states;
    for (int i = 0; i < 5; ++i) {
        // Taken before the press, so states[3] is the picture with three of the five presses made.
        states.push_back(shown());
        pressPicture({60 + 60 * i, 100});
    }
    EXPECT_LE(form->history().bytes(), form->history().byteLimit());
    EXPECT_EQ(form->history().stack().count(), 2);
    undo();
    undo();
    // Undoing the two kept steps goes back past the fifth and fourth press and no further.
    EXPECT_EQ(shown(), states[3]);
    EXPECT_FALSE(form->history().stack().canUndo());
    redo();
    redo();
    pressPicture({300, 300});
    // A step larger than the limit is not kept, and nothing before it can be undone.
    form->history().setByteLimit(1000);
    // A radius of 3000 twips is 200 pixels, so the step needs far more than the 1000 bytes
    // allowed.
    brush("100", "3000");
    pressPicture({200, 200});
    EXPECT_EQ(form->history().stack().count(), 0);
    // So is a drawing too large to keep before "Show Heights" draws over it.
    form->history().setByteLimit(MapHistory::kDefaultByteLimit);
    pressPicture({100, 100});
    ASSERT_EQ(form->history().stack().count(), 1);
    form->history().setByteLimit(1000);
    click("Command1");
    EXPECT_EQ(form->history().stack().count(), 0);
    // Show Heights still does its work when the step cannot be kept: the pixel has the cell's
    // height as its red.
    EXPECT_EQ(picture().drawing().pixelColor(0, 0), QColor(form->heightMap().heightAt(0, 0), 0, 0));
}

TEST_F(MapEditing, AMapTooLargeToKeepGivesItsMemoryToTheNextOne) {
    updateMap("300", "300");
    // 30000 twips reach 3000 cells, far beyond a map of 301 × 301.
    brush("200", "30000");
    pressPicture({10, 10});  // paints every cell, so the grid holds its pages
    const auto says = [&] {
        try {
            // Asks for an absurd amount so that require() throws, then returns the message, which
            // is where the budget tells how it was reckoned. The budget is fetched at each call
            // and so follows the limit in force.
            form->history().budgetForNewMap().require(1e30, "A map");
        } catch (const TooLargeError& failure) {
            return std::string(failure.what());
        }
        return std::string();
    };
    // Under the default limit the old map is kept for undo, so its memory is not on offer to the
    // next one. At 1000 bytes it cannot be kept, and the message counts it.
    EXPECT_THAT(says(), ::testing::Not(HasSubstr("the old map")));
    form->history().setByteLimit(1000);
    EXPECT_THAT(says(), HasSubstr("that the old map gives back"));
}

// ---- Import and export ----

TEST_F(MapEditing, ImportSizesTheMapAndTheFieldTexts) {
    QImage image(7, 4, QImage::Format_Grayscale8);
    // 30 × x + y gives each of the 28 pixels its own value, so swapped or shifted axes would show.
    // The last one, at (6, 3), is 30 × 6 + 3 = 183.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x) image.scanLine(y)[x] = static_cast<uchar>(30 * x + y);
    ASSERT_TRUE(image.save(QString::fromStdString(file("grey.png"))));
    files.paths = {file("grey.png")};
    form->mapActions().importAction()->trigger();
    ASSERT_EQ(files.messages.size(), 1u);
    EXPECT_THAT(files.messages[0], HasSubstr("7 \xC3\x97 4 cells, 8-bit greyscale"));
    // The field holds the highest x, one less than the 7 pixels of the width.
    EXPECT_EQ(box("Text5").text(), QStringLiteral("6"));
    EXPECT_EQ(box("Text6").text(), QStringLiteral("3"));
    EXPECT_EQ(form->heightMap().heightAt(6, 3), 183);
    // Six steps of 10 twips; the height is 3 × 10 in the same way.
    EXPECT_EQ(form->pictureSize().width, 60);
    EXPECT_EQ(form->pictureSize().height, 30);
    EXPECT_FALSE(picture().isHidden());
    // As "Update Map" with those texts would have sized it.
    HeightMap map;
    const PictureSize size = quillow::updateMap({"6", "3"}, map);
    EXPECT_EQ(form->pictureSize().width, size.width);
    // boundedTo() takes the smaller value in each direction, so this holds when Picture1 is no
    // larger than the computed size.
    EXPECT_EQ(picture().size(), picture().pixelSizeOf(size).boundedTo(picture().size()));
}

TEST_F(MapEditing, ABadImageChangesNothing) {
    updateMap("30", "30");
    brush("100", "100");
    pressPicture({10, 10});
    const Shown before = shown();
    // The name ends in .png but the content is text, so the refusal has to come from reading the
    // file.
    QFile text(QString::fromStdString(file("words.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not an image");
    text.close();
    // One path is used up per import: first the text file, then a file that does not exist. The
    // third import finds none left, which stands for a cancelled chooser.
    files.paths = {file("words.png"), file("missing.png")};
    form->mapActions().importAction()->trigger();
    form->mapActions().importAction()->trigger();
    ASSERT_EQ(dialogs.failures.size(), 2u);
    EXPECT_THAT(dialogs.failures[0], HasSubstr("not an image"));
    EXPECT_THAT(dialogs.failures[1], HasSubstr("missing.png"));
    // Both messages were expected; left in place they would fail TearDown().
    dialogs.failures.clear();
    EXPECT_EQ(shown(), before);
    // Still just the map and the press: a failed import adds no step.
    EXPECT_EQ(form->history().stack().count(), 2);
    // Cancelling the chooser does nothing either.
    form->mapActions().importAction()->trigger();
    EXPECT_EQ(shown(), before);
}

TEST_F(MapEditing, ExportedMapImportsBackIdentical) {
    updateMap("120", "80");
    brush("230", "400");
    pressPicture({30, 20});
    brush("60", "200");
    pressPicture({35, 25});
    const Shown painted = shown();
    // Listed twice because the export's save prompt takes the first and the import's open prompt
    // the second.
    files.paths = {file("out.png"), file("out.png")};
    form->mapActions().exportAction()->trigger();
    // A different map in between, so that the painted cells can come back only from the file.
    updateMap("5", "5");
    form->mapActions().importAction()->trigger();
    EXPECT_EQ(shown().cells, painted.cells);
    EXPECT_EQ(box("Text5").text(), QStringLiteral("120"));
    EXPECT_EQ(box("Text6").text(), QStringLiteral("80"));
}

TEST(RealMapFileDialogs, ChooseAFileAndTellWhatWasDone) {
    QTemporaryDir dir;
    QWidget parent;
    QtMapFileDialogs real(&parent);
    const QString path = dir.filePath(QStringLiteral("chosen.png"));
    std::string shownText;
    // The steps answer the modal windows in order: the save chooser, the open chooser, then the
    // message box. The calls below must keep that order.
    testing::ModalDriver driver({[&](QWidget& modal) {
                                     auto* dialog = qobject_cast<QFileDialog*>(&modal);
                                     ASSERT_NE(dialog, nullptr);
                                     dialog->selectFile(dir.filePath(QStringLiteral("chosen")));
                                     // Called through QDialog, where accept() is public;
                                     // QFileDialog declares its own as protected.
                                     static_cast<QDialog*>(dialog)->accept();
                                 },
                                 [&](QWidget& modal) {
                                     auto* dialog = qobject_cast<QFileDialog*>(&modal);
                                     ASSERT_NE(dialog, nullptr);
                                     dialog->reject();
                                 },
                                 [&](QWidget& modal) {
                                     auto* box = qobject_cast<QMessageBox*>(&modal);
                                     ASSERT_NE(box, nullptr);
                                     shownText = box->text().toStdString();
                                     box->accept();
                                 }});
    // A name without its ending gets ".png".
    EXPECT_EQ(real.savePath("Export Height Map"), path.toStdString());
    // A rejected chooser gives no path at all, which callers can tell from an empty one.
    EXPECT_EQ(real.openPath("Import Height Map"), std::nullopt);
    real.showMessage("Imported.");
    EXPECT_EQ(shownText, "Imported.");
    EXPECT_TRUE(driver.allDone());
    EXPECT_THAT(driver.stuck(), ::testing::IsEmpty());
}

// ---- The whole story ----

TEST_F(MapEditing, ImportScrollStampUndoStampGenerateExport) {
    QImage terrain(2000, 2000, QImage::Format_Grayscale8);
    // A fixed seed gives the same terrain on each run. Heights reach at most 89 + 3 = 92, so the
    // stamp of 250 made later stands out everywhere.
    std::mt19937 random(9);
    for (int y = 0; y < terrain.height(); ++y)
        for (int x = 0; x < terrain.width(); ++x)
            terrain.scanLine(y)[x] = static_cast<uchar>((x / 40 + y / 25) % 90 + random() % 4);
    ASSERT_TRUE(terrain.save(QString::fromStdString(file("terrain.png"))));
    // The first path answers the import, the second the export at the end.
    files.paths = {file("terrain.png"), file("painted.png")};
    form->mapActions().importAction()->trigger();
    ASSERT_EQ(form->heightMap().maxX(), 1999);

    MapViewArea& area = view();
    area.setZoom(2);
    area.horizontalScrollBar()->setValue(area.horizontalScrollBar()->maximum());
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    brush("250", "200");
    // Twenty viewport pixels at zoom 2 are 10 drawing pixels, or 15 cells, from the far corner,
    // which is why both cell numbers must exceed 1950.
    const QPoint corner(area.viewport()->width() - 20, area.viewport()->height() - 20);
    const Shown imported = shown();
    pressView(corner);
    const Shown stamped = shown();
    ASSERT_NE(stamped, imported);
    const QPointF twips = area.twipsAt(corner);
    const std::int32_t cx = roundToInt32(static_cast<float>(twips.x())) / 10;
    const std::int32_t cy = roundToInt32(static_cast<float>(twips.y())) / 10;
    EXPECT_GT(cx, 1950);
    EXPECT_GT(cy, 1950);
    EXPECT_EQ(form->heightMap().heightAt(cx, cy), 250);
    // Sent to the map view's own window, so the shortcut has to work there and not just in the
    // form.
    QTest::keySequence(area.window(), QKeySequence::Undo);
    EXPECT_EQ(shown(), imported);
    // The same press on the restored map must give the same stamp; a leftover from the undone one
    // would show here.
    pressView(corner);
    EXPECT_EQ(shown(), stamped);

    setText("txtMax", QStringLiteral("20"));
    // Queued before the click, since Command2 asks its question while it runs.
    dialogs.answers = {"1"};
    click("Command2");
    EXPECT_THAT(text("Text1"), HasSubstr("objectelement"));

    form->mapActions().exportAction()->trigger();
    // Read back with the library instead of the window, so the file itself is checked. Only cells
    // are filled in and compared, and they also show that generating objects left the map alone.
    const ImportedHeightMap back = importHeightMap(file("painted.png"));
    Shown reread;
    for (const std::int32_t x : back.map.columns())
        reread.cells.insert(reread.cells.end(), back.map.column(x).begin(),
                            back.map.column(x).end());
    EXPECT_EQ(reread.cells, stamped.cells);
}

// Alt and a letter picks an item of an open menu at once only when no other item there has
// that letter; two alike only cycle between them.
TEST_F(MapEditing, NoTwoItemsOfAMenuShareTheirAltLetter) {
    MapView& mapView = form->mapActions().showMapView();
    for (QMainWindow* window :
         {static_cast<QMainWindow*>(&app.mainWindow()), static_cast<QMainWindow*>(form),
          static_cast<QMainWindow*>(&mapView)}) {
        // The menu bar's own titles form the first group and each menu's items another, since a
        // letter has to be unique only among items open together.
        std::vector<QList<QAction*>> groups{window->menuBar()->actions()};
        for (QAction* bar : window->menuBar()->actions())
            if (bar->menu() != nullptr) groups.push_back(bar->menu()->actions());
        for (const QList<QAction*>& group : groups) {
            std::map<QKeySequence, QString> seen;
            for (QAction* action : group) {
                const QKeySequence letter = QKeySequence::mnemonic(action->text());
                // Items without a marked letter, such as separators, give an empty sequence and
                // would otherwise all clash with one another.
                if (letter.isEmpty()) continue;
                // emplace() leaves an existing entry as it is, so on a clash the message can name
                // the earlier item beside this one.
                const auto [at, isNew] = seen.emplace(letter, action->text());
                EXPECT_TRUE(isNew)
                    << window->objectName().toStdString() << ": \"" << at->second.toStdString()
                    << "\" and \"" << action->text().toStdString() << "\"";
            }
        }
    }
}
}  // namespace
}  // namespace quillow
