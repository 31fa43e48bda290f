// SPDX-License-Identifier: MIT
#include "ui/form2.h"

#include "focuschain.h"
#include "heightmap/circlebrush.h"
#include "heightmap/mapgenerator.h"
#include "heightmap/picture.h"
#include "support/fakes.h"
#include "support/windowdriver.h"
#include "ui/form1.h"
#include "textbox/longlineedit.h"
#include "ui/picturebox.h"
#include "ui/quillowapp.h"
#include "textbox/richtextbox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMenuBar>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace quillow {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A fixed clock makes each run draw the same random numbers. GenerateCodeWritesTheRunIntoText1
// seeds its own RandomSource with the same reading, so changing this value changes the literal
// text expected there.
constexpr std::uint64_t kClockReading = 42;

// Each test starts a whole app, shows its main window and reaches the map window through the main
// window's Command4, as a user would. Tests then act on controls by object name and look at the
// form's state, the picture or the messages gathered in dialogs.
class Form2Test : public ::testing::Test, protected testing::WindowDriver {
  protected:
    QuillowApp app{[] { return kClockReading; }};
    // Stands in for the message and input boxes. A test fills answers before a click that will ask
    // for something, then reads prompts and failures afterwards.
    testing::ScriptedDialogs dialogs;
    // Set by openMapWindow and not owned here. Closing or leaving the map window only hides it, so
    // the pointer stays usable for checks such as isHidden.
    Form2* form = nullptr;

    void SetUp() override {
        // Set before start, so that the app has the scripted dialogs from its first action on.
        app.setDialogs(&dialogs);
        app.start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.mainWindow()));
        openMapWindow();
    }

    // Also used by tests that left the map window and want it back. The ASSERT lines return from
    // this helper only; a failure is recorded, but the calling test goes on.
    void openMapWindow() {
        click("Command4", &app.mainWindow());
        form = app.mapWindow();
        ASSERT_NE(form, nullptr);
        // From here on click, type, text and control act on the map window when no window is
        // named. Calls meant for the main window must pass it explicitly.
        drive(*form);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }

    PictureBox& picture() { return control<PictureBox>("Picture1"); }

    // A press on Picture1 at a pixel of it, and the twips it reports.
    void press(QPoint pixel, Qt::MouseButton button = Qt::LeftButton) {
        // The pixel is relative to Picture1, not to the window, and the click is a press followed
        // by a release.
        QTest::mouseClick(&picture(), button, Qt::NoModifier, pixel);
    }
    // Converts a picture pixel to the unit the library works in. At 96 dpi a pixel is 1440 / 96 =
    // 15 twips, so pixel 20 gives 300, which is cell 30 at 10 twips a cell.
    float twipsX(int pixel) { return static_cast<float>(pixel * picture().twipsPerPixelX()); }
    float twipsY(int pixel) { return static_cast<float>(pixel * picture().twipsPerPixelY()); }

    // Types the field sizes and presses "Update Map". It expects no failure at all in dialogs,
    // older ones included, so a test that provoked a message must clear the list before calling
    // this.
    void updateMapTo(const QString& x, const QString& y) {
        type("Text5", x);
        type("Text6", y);
        click("Command3");
        ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    }
    // The brush settings of the window, for the library's own press.
    BrushInputs brushOfTheWindow() { return {text("txtAlt"), text("txtRad")}; }
    // Flattens the grid column by column into one list, so two maps can be compared with one
    // EXPECT_EQ. The list carries no coordinates, so tests check maxX separately where the size
    // matters.
    static std::vector<std::uint8_t> cells(const HeightMap& map) {
        std::vector<std::uint8_t> all;
        for (const std::int32_t x : map.columns())
            for (std::uint8_t h : map.column(x)) all.push_back(h);
        return all;
    }
};

// ---- The window as it first shows ----

struct ControlRow {
    const char* name;
    // Compared with the meta-object's class name, which is why the project's own widgets carry
    // their namespace and Qt's do not.
    const char* kind;
    // The text captionOf returns: a label's or button's caption, or the content of a text box. It
    // is empty for Picture1, which has none.
    const char* caption;
    // In twips, relative to the client area below the menu bar; px turns them into pixels.
    int left, top, width, height;
    bool hidden;
};

// In the order of the keyboard focus.
const ControlRow kControls[] = {
    {"Picture1", "quillow::PictureBox", "", 4080, 0, 3495, 3135, true},
    {"Label1", "QLabel", "Set to Altitude", 480, 1200, 1095, 255, false},
    {"Label2", "QLabel", "Radius", 480, 960, 1095, 255, false},
    {"txtAlt", "QLineEdit", "", 1560, 1200, 975, 285, false},
    {"txtRad", "QLineEdit", "", 1560, 960, 975, 285, false},
    {"Command1", "QPushButton", "Show Heights", 2160, 4560, 1815, 375, false},
    {"Command2", "QPushButton", "Generate Code!", 0, 4200, 2175, 375, false},
    {"Check3", "QCheckBox", "These Objects Receive Shadows", 120, 3360, 2655, 375, false},
    {"Check2", "QCheckBox", "These Objects Cast Shadows", 120, 3120, 2655, 255, false},
    {"Text6", "QLineEdit", "500", 120, 480, 1215, 285, false},
    {"Text5", "QLineEdit", "500", 120, 120, 1215, 285, false},
    {"Label5", "QLabel", "Field Y Size", 1440, 480, 1335, 255, false},
    {"Label4", "QLabel", "Field X Size", 1440, 120, 1335, 255, false},
    {"Command3", "QPushButton", "Update Map", 2160, 4200, 1815, 375, false},
    {"Label3", "QLabel", "Scene Mode Code", 120, 5160, 3135, 255, false},
    {"Command4", "QPushButton", "Back to other Screen", 0, 4560, 2175, 375, false},
    {"Check1", "QCheckBox", "Use Multiple Objects", 120, 3840, 1935, 255, false},
    {"txtMax", "QLineEdit", "", 0, 2760, 1215, 285, false},
    {"Label7", "QLabel", "# of Objects", 1200, 2760, 1095, 255, false},
    {"Text4", "QLineEdit", "2", 0, 2400, 1215, 285, false},
    {"Text3", "QLineEdit", "0.5", 0, 2040, 1215, 285, false},
    {"Label8", "QLabel", "Tree High Size", 1320, 2400, 1335, 255, false},
    {"Label9", "QLabel", "Tree Low Size", 1320, 2040, 1335, 255, false},
    {"Label6", "QLabel", "Peaks (1=Sharp, 10 = Flat)", 480, 1440, 975, 615, false},
    {"txtSmallinator", "QLineEdit", "1", 1560, 1560, 975, 285, false},
    {"Command5", "QPushButton", "Command5", 5520, 4320, 615, 375, false},
    {"RichTextBox1", "quillow::RichTextBox", "RichTextBox1", 3960, 5520, 3375, 3735, false},
    {"Text1", "quillow::LongLineEdit", "Text1", 120, 5520, 3735, 3735, false},
};

// Widgets do not share one text accessor, so each class is tried in turn. A widget with no text
// gives a null QString, which compares equal to the table's "".
QString captionOf(QWidget& w) {
    if (auto* t = qobject_cast<RichTextBox*>(&w)) return t->text();
    if (auto* t = qobject_cast<QLineEdit*>(&w)) return t->text();
    if (auto* t = qobject_cast<LongLineEdit*>(&w)) return t->text();
    if (auto* t = qobject_cast<QLabel*>(&w)) return t->text();
    if (auto* t = qobject_cast<QAbstractButton*>(&w)) return t->text();
    return {};
}

// There are 1440 twips to an inch, so 975 twips at 96 dpi are 65 pixels. Other resolutions can
// leave a fraction, which is rounded to the nearest pixel.
int px(int twips, double dpi) { return static_cast<int>(std::lround(twips * dpi / 1440)); }

// Walks the layout table against the real widgets, then checks the things the table cannot
// express: the picture's size in twips, the missing grid, fonts and wrapping. Sizes go through the
// window's own dpi, so the test does not depend on the screen.
TEST_F(Form2Test, FirstShowingMatchesTheLayoutTable) {
    const double dpiX = form->logicalDpiX();
    const double dpiY = form->logicalDpiY();
    EXPECT_EQ(form->windowTitle(), "Form2");
    // The client area keeps the table's size; the window adds the menu bar above it.
    QWidget& client = *form->client();
    // At 96 dpi this is 686 by 638 pixels.
    EXPECT_EQ(client.size(), QSize(px(10290, dpiX), px(9570, dpiY)));
    EXPECT_EQ(client.pos(), QPoint(0, form->menuBar()->height()));
    EXPECT_EQ(form->size(), client.size() + QSize(0, form->menuBar()->height()));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());  // not resizable

    for (const ControlRow& row : kControls) {
        SCOPED_TRACE(row.name);
        QWidget& w = control(row.name);
        EXPECT_STREQ(w.metaObject()->className(), row.kind);
        EXPECT_EQ(captionOf(w), row.caption);
        EXPECT_EQ(w.parentWidget(), &client);
        EXPECT_EQ(w.geometry().topLeft(), QPoint(px(row.left, dpiX), px(row.top, dpiY)));
        // Picture1's widget does not follow the plain twips-to-pixels rule: UpdateMapSizes shows
        // it taking one extra pixel for the far edge. Its table size is checked in twips after the
        // loop instead.
        if (&w != &picture()) {
            EXPECT_EQ(w.size(), QSize(px(row.width, dpiX), px(row.height, dpiY)));
        }
        EXPECT_TRUE(w.isEnabled());
        // isHidden reports whether the widget itself was hidden.
        EXPECT_EQ(w.isHidden(), row.hidden);
        if (auto* b = qobject_cast<QAbstractButton*>(&w)) {
            // Plain push buttons also answer false here, so the check boxes need no separate
            // branch.
            EXPECT_FALSE(b->isChecked());
        }
        // No caption is cut off by its fixed width.
        const bool tooWideAtAnySize = std::string(row.name) == "Command5";
        // The height limit leaves out Label6, which is 615 twips high and wraps its caption; it
        // has its own check below. The other labels are 255 high and must fit on one line.
        if (!tooWideAtAnySize && (qobject_cast<QAbstractButton*>(&w) ||
                                  (qobject_cast<QLabel*>(&w) && row.height < 600))) {
            EXPECT_LT(QFontMetrics(w.font()).horizontalAdvance(captionOf(w)), w.width());
        }
    }
    // Picture1 keeps its table size, in twips, until the first "Update Map".
    EXPECT_FLOAT_EQ(form->pictureSize().width, 3495);
    EXPECT_FLOAT_EQ(form->pictureSize().height, 3135);
    EXPECT_FALSE(form->heightMap().hasGrid());
    // Agrees with the "1" that txtSmallinator shows at the start.
    EXPECT_EQ(form->peaksFactor(), 1);

    // Label6 wraps within its box; Text1 is one line; the rich-text box has its own font.
    EXPECT_LE(control("Command5").font().pointSizeF(), form->font().pointSizeF());
    auto& label6 = control<QLabel>("Label6");
    EXPECT_TRUE(label6.wordWrap());
    // The 1000 pixels of height only give the wrapped text room. The result is the height the
    // caption needs at the label's real width, which must not exceed the label's own height.
    EXPECT_LE(QFontMetrics(label6.font())
                  .boundingRect(QRect(0, 0, label6.width(), 1000), Qt::TextWordWrap, label6.text())
                  .height(),
              label6.height());
    EXPECT_EQ(control<LongLineEdit>("Text1").height(), px(3735, dpiY));  // one line, no scroll bar
    auto& rich = control<RichTextBox>("RichTextBox1");
    EXPECT_EQ(rich.blockCount(), 1);
    EXPECT_DOUBLE_EQ(rich.font().pointSizeF(), 8.5);
    EXPECT_EQ(rich.toPlainText(), "RichTextBox1");
}

// The window fills each action's inputs from its controls, texts as typed.
TEST_F(Form2Test, InputsHoldWhatTheControlsShow) {
    // A default-constructed MapInputs must match the texts the window opens with, so the library's
    // defaults and the layout table have to be changed together.
    const MapInputs defaults;
    const MapInputs start = form->mapInputs();
    EXPECT_EQ(start.fieldX, defaults.fieldX);
    EXPECT_EQ(start.fieldY, defaults.fieldY);
    EXPECT_EQ(start.objectCount, defaults.objectCount);
    EXPECT_EQ(start.highSize, defaults.highSize);
    EXPECT_EQ(start.lowSize, defaults.lowSize);
    EXPECT_FALSE(start.multipleObjects || start.castShadows || start.receiveShadows);

    // Each box gets a different value, so an input filled from the wrong box shows up.
    type("Text5", "30");
    type("Text6", "40");
    type("txtMax", "7");
    type("Text4", "3");
    type("Text3", "1");
    type("txtAlt", "120");
    type("txtRad", "45");
    click("Check1");
    click("Check2");
    click("Check3");
    const MapInputs in = form->mapInputs();
    EXPECT_EQ(in.fieldX, "30");
    EXPECT_EQ(in.fieldY, "40");
    EXPECT_EQ(in.objectCount, "7");
    EXPECT_EQ(in.highSize, "3");
    EXPECT_EQ(in.lowSize, "1");
    EXPECT_TRUE(in.multipleObjects && in.castShadows && in.receiveShadows);
    // The size and brush inputs are separate structures read from the same boxes, so they must
    // agree with what was typed as well.
    EXPECT_EQ(form->mapSizeInputs().fieldX, "30");
    EXPECT_EQ(form->mapSizeInputs().fieldY, "40");
    EXPECT_EQ(form->brushInputs().altitude, "120");
    EXPECT_EQ(form->brushInputs().radius, "45");
}

TEST_F(Form2Test, FocusStartsInTxtAltAndTabFollowsTheTable) {
    // Without an active window QApplication has no focus widget, and the checks below would have
    // nothing to look at.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "txtAlt");

    std::vector<std::string> expected;
    for (const ControlRow& row : kControls) expected.push_back(row.name);
    // The expected chain is the whole table, with labels and the hidden Picture1 included.
    // Reordering rows in kControls therefore changes what this test demands.
    EXPECT_EQ(testing::focusChainOf(control("Picture1"), kControls), expected);
}

TEST_F(Form2Test, PictureIsHiddenUntilUpdateMapAndHasTheMenuTextBackground) {
    EXPECT_TRUE(picture().isHidden());
    click("Command1");  // Show Heights draws nothing without a grid
    EXPECT_THAT(dialogs.failures, ElementsAre(noGridMessage()));
    // The message was expected, but updateMapTo fails on anything left in this list.
    dialogs.failures.clear();
    EXPECT_TRUE(picture().isHidden());

    updateMapTo("500", "500");
    EXPECT_TRUE(picture().isVisible());
    const QImage shown = picture().grab().toImage();
    EXPECT_EQ(shown.pixelColor(5, 5), menuTextColour());
    // The opposite corner shows that the background fills the whole widget, not just the part near
    // the origin.
    EXPECT_EQ(shown.pixelColor(shown.width() - 1, shown.height() - 1), menuTextColour());
}

// ---- Update Map ----

struct SizeCase {
    const char* name;
    const char* fieldX;
    const char* fieldY;
    // The highest cell index on each axis, not a count: "500" gives 501 columns and "0" still
    // gives one cell. A half is rounded to the even neighbour, so 13.5 becomes 14 and 12.5 becomes
    // 12.
    std::int32_t maxX, maxY;
    // Ten twips for each unit of the typed size, before it is rounded: "13.5" gives 135 although
    // maxX is 14.
    float width, height;  // twips
};

// Form2Test already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class UpdateMapSizes : public Form2Test, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(UpdateMapSizes, SizesThePictureInTwipsAndMakesAnAllZeroGrid) {
    const SizeCase& c = GetParam();
    updateMapTo(c.fieldX, c.fieldY);
    const HeightMap& map = form->heightMap();
    ASSERT_TRUE(map.hasGrid());
    EXPECT_EQ(map.maxX(), c.maxX);
    EXPECT_EQ(map.maxY(), c.maxY);
    for (std::uint8_t h : cells(map)) ASSERT_EQ(h, 0);
    // Exact comparison works here because the expected sizes are whole numbers that a float holds
    // without error.
    EXPECT_EQ(form->pictureSize().width, c.width);
    EXPECT_EQ(form->pictureSize().height, c.height);
    EXPECT_EQ(picture().twipsSize().width, c.width);
    // The widget covers every twip of it, the far edge included, up to the window's edge.
    const int room = form->width() - picture().x();
    // At 96 dpi a 5000-twip picture takes floor(333.3) + 1 = 334 pixels, and a width of 0 still
    // takes 1. For 20000 twips the sum is 1334, so the 414 pixels left in the window decide.
    EXPECT_EQ(picture().width(),
              std::min<int>(
                  room, static_cast<int>(std::floor(c.width / picture().twipsPerPixelX())) + 1));
}

// The case name becomes part of the test name, so it must be unique in the list and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Sizes, UpdateMapSizes,
    ::testing::Values(SizeCase{"Default", "500", "500", 500, 500, 5000, 5000},
                      SizeCase{"FractionKeptInThePictureOnly", "13.5", "12.5", 14, 12, 135, 125},
                      SizeCase{"SingleCell", "0", "0", 0, 0, 0, 0},
                      SizeCase{"WiderThanTheWindow", "2000", "3", 2000, 3, 20000, 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Form2Test, UpdateMapAgainClearsThePaintedHeights) {
    updateMapTo("50", "50");
    type("txtAlt", "200");
    type("txtRad", "100");
    press({20, 20});
    // Makes sure there is a hill to clear; without it the zeros expected below would prove
    // nothing. At 15 twips per pixel this reads cell (30, 30).
    ASSERT_GT(form->heightMap().heightAt(static_cast<int>(twipsX(20)) / 10,
                                         static_cast<int>(twipsY(20)) / 10),
              0);
    // The sizes in the boxes are unchanged, so the heights must go even when the new grid has the
    // same dimensions.
    click("Command3");
    for (std::uint8_t h : cells(form->heightMap())) ASSERT_EQ(h, 0);
}

TEST_F(Form2Test, EveryButtonStaysWithinReachOfALargePicture) {
    updateMapTo("2000", "2000");  // the picture reaches the window's edges
    ASSERT_TRUE(dialogs.failures.empty());
    // Of the buttons in the layout table only Command5, at 5520 twips, starts to the right of
    // Picture1's left edge at 4080. It is the one a large picture could cover.
    for (QPushButton* button : form->findChildren<QPushButton*>()) {
        SCOPED_TRACE(button->objectName().toStdString());
        const QPoint centre = button->geometry().center();
        // childAt returns the topmost child at the point, the widget a real click would reach.
        EXPECT_EQ(form->client()->childAt(centre), button);
    }
    // A press beside the buttons still reaches the picture.
    EXPECT_EQ(form->client()->childAt(picture().geometry().topLeft() + QPoint(5, 5)), &picture());
}

// ---- The brush ----

TEST_F(Form2Test, PressesStampHillsAsTheLibraryDoes) {
    updateMapTo("100", "100");
    type("txtAlt", "100");
    type("txtRad", "50");  // r = 5
    type("txtSmallinator", "2");
    ASSERT_EQ(form->peaksFactor(), 2);

    HeightMap expected;
    // The library's own "Update Map" builds a second map of the same size. It receives the same
    // presses through UpCircle, so the window must add nothing to the result and lose nothing.
    updateMap({"100", "100"}, expected);
    const BrushInputs brush = brushOfTheWindow();
    // The first two centres are close enough for their circles to overlap, the third lies at the
    // left edge so that part of its circle falls off the grid, and the fourth stands alone.
    for (const QPoint at : {QPoint(20, 20), QPoint(22, 21), QPoint(0, 1), QPoint(60, 10)}) {
        press(at);
        UpCircle(twipsX(at.x()), twipsY(at.y()), brush, form->pictureSize(), 2, expected);
    }
    EXPECT_EQ(cells(form->heightMap()), cells(expected));

    // The profile at the first centre before other presses overlapped it: the table's
    // heights for peaksFactor 2.
    HeightMap single;
    updateMap({"100", "100"}, single);
    // A fresh map with just the press at pixel (60, 10), so no other hill can affect the heights
    // read below.
    UpCircle(twipsX(60), twipsY(10), brush, form->pictureSize(), 2, single);
    // lround removes any fraction before the integer division by 10. At 15 twips per pixel, pixel
    // 60 is 900 twips and therefore cell 90.
    const std::int32_t cx = std::lround(twipsX(60)) / 10;
    const std::int32_t cy = std::lround(twipsY(10)) / 10;
    EXPECT_EQ(form->heightMap().heightAt(cx, cy), 100);
    // With altitude 100 and r = 5 the two side heights fit 100 * (1 - d / 10) squared: one cell
    // away gives 81, four cells away gives 36.
    EXPECT_EQ(single.heightAt(cx + 1, cy), 81);
    EXPECT_EQ(single.heightAt(cx + 4, cy), 36);
    EXPECT_TRUE(dialogs.failures.empty());
}

TEST_F(Form2Test, APressDrawsAGreyDiscThatSurvivesHidingAndRepaint) {
    updateMapTo("200", "200");
    type("txtAlt", "100");
    type("txtRad", "300");
    press({100, 100}, Qt::RightButton);  // any button
    EXPECT_GT(
        form->heightMap().heightAt(std::lround(twipsX(100)) / 10, std::lround(twipsY(100)) / 10),
        0);
    // The disc uses the altitude for red, green and blue alike, so altitude 100 is this grey.
    const QColor grey(100, 100, 100);
    // At 15 twips per pixel, 300 twips are 20 pixels. The probes sit two pixels inside and outside
    // that radius, which keeps them off the edge itself.
    const int radius = static_cast<int>(300 / picture().twipsPerPixelX());
    EXPECT_EQ(picture().drawing().pixelColor(100, 100), grey);
    EXPECT_EQ(picture().drawing().pixelColor(100 + radius - 2, 100), grey);
    // The drawing is transparent where nothing was painted. The background is not part of it and
    // shows only in a grab of the widget, as checked below.
    EXPECT_EQ(picture().drawing().pixelColor(100 + radius + 2, 100).alpha(), 0);

    const QImage before = picture().grab().toImage();
    EXPECT_EQ(before.pixelColor(100, 100), grey);
    EXPECT_EQ(before.pixelColor(100 + radius + 2, 100), menuTextColour());

    click("Command4");
    ASSERT_TRUE(form->isHidden());
    openMapWindow();
    // Comparing whole grabs proves that hiding and showing the window lost none of the drawing.
    EXPECT_EQ(picture().grab().toImage(), before);
}

struct IgnoredPress {
    const char* name;
    const char* altitude;
    const char* radius;
};

class IgnoredPresses : public Form2Test, public ::testing::WithParamInterface<IgnoredPress> {};

// Covers the quiet cases: such a press must leave the cells alone, draw no disc and report
// nothing. The first case is what a press meets before anything has been typed in the brush boxes.
TEST_P(IgnoredPresses, ChangeNothingAndSayNothing) {
    updateMapTo("100", "100");
    type("txtAlt", GetParam().altitude);
    type("txtRad", GetParam().radius);
    press({30, 30});
    for (std::uint8_t h : cells(form->heightMap())) ASSERT_EQ(h, 0);
    EXPECT_EQ(picture().drawing().pixelColor(30, 30).alpha(), 0);
    EXPECT_TRUE(dialogs.failures.empty());
}

// "255.5" is below 256 as typed but rounds to 256, so the limit of 255 applies to the rounded
// altitude.
INSTANTIATE_TEST_SUITE_P(Texts, IgnoredPresses,
                         ::testing::Values(IgnoredPress{"EmptyBoxesAsTheWindowOpens", "", ""},
                                           IgnoredPress{"AltitudeAbove255", "256", "100"},
                                           IgnoredPress{"AltitudeRoundingAbove255", "255.5", "100"},
                                           IgnoredPress{"RadiusNotANumber", "100", "big"},
                                           IgnoredPress{"AltitudeNotANumber", "high", "100"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Unlike the ignored presses, this one reports a failure and leaves a disc behind. A radius of
// 1e12 twips is 1e11 cells, far beyond what 32 bits hold.
TEST_F(Form2Test, ARadiusBeyond32BitsDrawsTheDiscThenFailsWithoutChangingCells) {
    updateMapTo("100", "100");
    type("txtAlt", "50");
    type("txtRad", "1e12");
    press({30, 30});
    // ASSERT rather than EXPECT, because the next lines index the first message.
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_THAT(dialogs.failures[0], HasSubstr("\"Radius\""));
    EXPECT_THAT(dialogs.failures[0], HasSubstr("1e12"));
    // The failure must come before the first cell is written, so a press never leaves half a hill.
    for (std::uint8_t h : cells(form->heightMap())) ASSERT_EQ(h, 0);
    // The disc was drawn before the radius was converted; it covers the whole picture.
    EXPECT_EQ(picture().drawing().pixelColor(0, 0), QColor(50, 50, 50));
}

struct PeaksCase {
    const char* name;
    const char* text;
    // The factor expected afterwards. A value of 7 in a case that does not fail means the text was
    // ignored and the earlier factor kept.
    std::uint8_t factor;
    bool fails;
};

class PeaksTexts : public Form2Test, public ::testing::WithParamInterface<PeaksCase> {};

// Starts from 7, which differs from the window's initial 1, so a kept factor cannot be mistaken
// for a reset one.
TEST_P(PeaksTexts, SetOrKeepPeaksFactor) {
    control<QLineEdit>("txtSmallinator").setText("7");  // a change by code counts too
    ASSERT_EQ(form->peaksFactor(), 7);
    // setText applies the text as one change. Entered key by key, "300" would pass through 3 and
    // 30 and leave the factor at 30 instead of 7.
    control<QLineEdit>("txtSmallinator").setText(GetParam().text);
    EXPECT_EQ(form->peaksFactor(), GetParam().factor);
    if (GetParam().fails) {
        ASSERT_EQ(dialogs.failures.size(), 1u);
        EXPECT_THAT(dialogs.failures[0], HasSubstr("\"Peaks (1=Sharp, 10 = Flat)\""));
        // The refused text stays in the box for the user to correct, even though the factor did
        // not follow it.
        EXPECT_EQ(text("txtSmallinator"), GetParam().text);
    } else {
        EXPECT_TRUE(dialogs.failures.empty());
    }
}

// Zero, letters and an empty box keep the factor silently; only a number too large for the 8-bit
// factor is reported. "2.5" becomes 2 because halves go to the even neighbour.
INSTANTIATE_TEST_SUITE_P(Texts, PeaksTexts,
                         ::testing::Values(PeaksCase{"Ten", "10", 10, false},
                                           PeaksCase{"HalfToEven", "2.5", 2, false},
                                           PeaksCase{"ZeroKeeps", "0", 7, false},
                                           PeaksCase{"RoundingToZeroKeeps", "0.4", 7, false},
                                           PeaksCase{"LettersKeep", "abc", 7, false},
                                           PeaksCase{"EmptyKeeps", "", 7, false},
                                           PeaksCase{"Above255Fails", "300", 7, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Show Heights ----

TEST_F(Form2Test, ShowHeightsPaintsAPaintedCellInItsRed) {
    updateMapTo("100", "80");
    type("txtAlt", "200");
    type("txtRad", "15");  // r = 1: the centre cell alone
    const QPoint at(21, 21);
    press(at);
    const std::int32_t cx = std::lround(twipsX(at.x())) / 10;
    const std::int32_t cy = std::lround(twipsY(at.y())) / 10;
    // Pixel 21 is 315 twips at 96 dpi, so the hill stands in cell (31, 31).
    ASSERT_EQ(form->heightMap().heightAt(cx, cy), 200);

    click("Command1");
    ASSERT_TRUE(dialogs.failures.empty());
    // The same library call with the window's own resolution. Another twips-per-pixel value would
    // put the cells on other pixels.
    const HeightImage reference =
        showHeights(form->heightMap(), form->pictureSize(), picture().twipsPerPixelX());
    // Every point the library gives lands on the picture's drawing, and covers the disc.
    const QImage& drawing = picture().drawing();
    // These bounds keep the pixel reads in the loop inside the drawing.
    ASSERT_LE(reference.width, drawing.width());
    ASSERT_LE(reference.height, drawing.height());
    int red = 0;
    for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x) {
            const std::uint32_t want = reference.at(x, y);
            // The top byte is alpha. Zero marks a pixel the library gave no point for, where the
            // drawing may still show the disc.
            if ((want >> 24) == 0) continue;
            ASSERT_EQ(drawing.pixel(x, y), want) << x << "," << y;
            if (want == redOf(200)) ++red;
        }
    // The cell's point at (10 cx, 10 cy) twips is drawn red 200, green and blue 0, where it
    // is the last cell of its pixel.
    const int pixelX = static_cast<int>(std::floor(10.0 * cx / picture().twipsPerPixelX()));
    const int pixelY = static_cast<int>(std::floor(10.0 * cy / picture().twipsPerPixelY()));
    // Cells are 10 twips apart and a pixel is 15 at 96 dpi, so two cells can share a pixel and the
    // later one wins. Cells 30 and 31 both fall on pixel 20 while cell 32 starts pixel 21, so cell
    // 31 is the visible one.
    if (std::floor(10.0 * (cx + 1) / picture().twipsPerPixelX()) > pixelX &&
        std::floor(10.0 * (cy + 1) / picture().twipsPerPixelY()) > pixelY) {
        EXPECT_EQ(drawing.pixelColor(pixelX, pixelY), QColor(200, 0, 0));
        EXPECT_EQ(red, 1);
    }
    // An unpainted cell has height 0 and is drawn as red 0, which is black.
    EXPECT_EQ(picture().grab().toImage().pixelColor(0, 0), QColor(0, 0, 0));
}

// ---- Generate Code! ----

TEST_F(Form2Test, GenerateCodeWritesTheRunIntoText1) {
    updateMapTo("4", "3");
    type("txtAlt", "200");
    type("txtRad", "60");
    press({2, 2});  // a hill over most of the grid
    type("txtMax", "3");
    click("Check2");
    // The one answer is for the multiplier prompt, which the checks below expect to be asked
    // exactly once.
    dialogs.answers = {"5"};
    click("Command2");

    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures[0];
    ASSERT_EQ(dialogs.prompts.size(), 1u);
    EXPECT_EQ(dialogs.prompts[0].prompt, kMultiplierPrompt);
    EXPECT_EQ(dialogs.prompts[0].title, std::nullopt);
    EXPECT_EQ(form->windowTitle(), "0");
    // The literal holds only at 96 dpi: the press is given in pixels, so another resolution would
    // put the hill elsewhere and change the heights in the output. The comparison with the library
    // further down works at any dpi.
    if (form->logicalDpiX() == 96 && form->logicalDpiY() == 96) {
        EXPECT_EQ(
            text("Text1"),
            " objectelement { \"eobject0\" \"object01\"    loc { ( 0.6772393 110 1.409492 ) }  "
            "scale {  1.7491068840027 } castshadow { } } "
            " objectelement { \"eobject1\" \"object01\"    loc { ( 0.4102643 250 2.8546 ) }  "
            "scale {  2.2765434980392 } castshadow { } } "
            " objectelement { \"eobject2\" \"object01\"    loc { ( 1.836311 110 0.04359967 ) }  "
            "scale {  1.4257472753525 } castshadow { } } ");
    }

    // The same run of the library, from the same settings and random source.
    MapInputs settings;
    settings.objectCount = text("txtMax");
    settings.fieldX = text("Text5");
    settings.fieldY = text("Text6");
    settings.highSize = text("Text4");
    settings.lowSize = text("Text3");
    settings.castShadows = true;
    // A separate script, so the library's run does not take answers from the window's dialogs or
    // add to its prompts.
    testing::ScriptedDialogs libraryDialogs;
    libraryDialogs.answers = {"5"};
    // Seeded from the same clock reading as the app, so this run draws the same numbers as the
    // window's.
    RandomSource fresh{[] { return kClockReading; }};
    EXPECT_EQ(
        text("Text1"),
        MapGenerator(settings, libraryDialogs, form->heightMap(), app.names(), fresh).run().text);
}

TEST_F(Form2Test, Text1TakesALongRunWhole) {
    updateMapTo("500", "500");
    type("txtMax", "2000");
    dialogs.answers = {"1"};
    click("Command2");
    ASSERT_TRUE(dialogs.failures.empty());
    const std::string shown = text("Text1");
    // A plain QLineEdit stops at 32767 characters by default, so this length shows that Text1 does
    // not cut the run.
    EXPECT_GT(shown.size(), 150'000u);
    EXPECT_THAT(shown, HasSubstr("\"eobject1999\""));
    EXPECT_EQ(shown.back(), ' ');
    // Objects are numbered from 0 to 1999, and 1900 is the last full hundred among them. The run
    // of three objects in the test above ends with the title "0".
    EXPECT_EQ(form->windowTitle(), "1900");
}

TEST_F(Form2Test, NamesComeFromTheSharedListWhileTheTwoMultipleBoxesStayApart) {
    click("Command4");
    // This answer is the object name that the main window's Command2 asks for. Adding it also
    // checks the main window's Check1.
    dialogs.answers = {"fir"};
    click("Command2", &app.mainWindow());
    EXPECT_TRUE(control<QCheckBox>("Check1", &app.mainWindow()).isChecked());
    openMapWindow();
    EXPECT_FALSE(checked("Check1"));

    updateMapTo("50", "50");
    // Thirty objects leave room for both names to be drawn once Check1 is on. The fixed clock
    // makes the outcome the same on each run.
    type("txtMax", "30");
    dialogs.answers = {"1"};
    click("Command2");
    // "fir" is already in the shared list, but with this window's box unchecked the run must not
    // use it.
    EXPECT_THAT(text("Text1"), ::testing::Not(HasSubstr("\"fir\"")));

    click("Check1");
    dialogs.answers = {"1"};
    click("Command2");
    const std::string run = text("Text1");
    EXPECT_THAT(run, HasSubstr("\"fir\""));
    EXPECT_THAT(run, HasSubstr("\"object01\""));
    // Unchecking this window's box leaves the main window's as it was.
    click("Check1");
    EXPECT_TRUE(control<QCheckBox>("Check1", &app.mainWindow()).isChecked());
}

// ---- Command5 ----

TEST_F(Form2Test, Command5DumpsEveryCellIntoRichTextBox1) {
    updateMapTo("2", "1");
    click("Command5");
    ASSERT_TRUE(dialogs.failures.empty());
    // The first number is x and the last is y, which runs fastest; the middle one is 0 throughout
    // on this unpainted map. Sizes 2 and 1 give 3 by 2 cells, so six groups, each followed by a
    // space.
    EXPECT_EQ(text("RichTextBox1"), "(0 0 0) (0 0 1) (1 0 0) (1 0 1) (2 0 0) (2 0 1) ");
    EXPECT_EQ(form->windowTitle(), "2");

    // A second dump replaces the text, typed text included.
    auto& rich = control<RichTextBox>("RichTextBox1");
    rich.setFocus();
    // Puts user text into the box, so the next dump must replace the content rather than append to
    // it.
    QTest::keyClicks(&rich, "typed");
    updateMapTo("0", "0");
    click("Command5");
    EXPECT_EQ(text("RichTextBox1"), "(0 0 0) ");
    EXPECT_EQ(form->windowTitle(), "0");
}

TEST_F(Form2Test, ALargeDumpIsHeldExactlyWithoutSeparators) {
    updateMapTo("500", "500");
    click("Command5");
    ASSERT_TRUE(dialogs.failures.empty());
    auto& rich = control<RichTextBox>("RichTextBox1");
    const QString dump = rich.text();
    // Each group has 6 fixed characters plus the digits of x and y. The numbers 0 to 500 have 1393
    // digits, so the total is 501 * 501 * 6 + 2 * 501 * 1393 = 2901792.
    EXPECT_EQ(dump.size(), 2'901'792);
    EXPECT_TRUE(dump.startsWith("(0 0 0) (0 0 1) "));
    EXPECT_TRUE(dump.endsWith("(500 0 499) (500 0 500) "));
    // The box splits the text into many blocks for layout, but text must return it without any
    // sign of those breaks.
    EXPECT_FALSE(dump.contains('\n'));
    EXPECT_GT(rich.blockCount(), 100);  // laid out in pieces
    EXPECT_EQ(form->windowTitle(), "500");
}

// The dump of an unpainted 2001 x 2001 map froze the window in the layout of a rich-text
// document; the box now shows it, goes to its end and paints there at once.
TEST_F(Form2Test, TheDumpOfA2001By2001MapShowsWholeAndItsEndIsReached) {
    updateMapTo("2000", "2000");
    click("Command5");
    ASSERT_TRUE(dialogs.failures.empty());
    auto& rich = control<RichTextBox>("RichTextBox1");
    rich.setFocus();
    // Ctrl+End is sent as a real key, so cursor movement and scrolling run through the box's own
    // handling.
    QTest::keyClick(&rich, Qt::Key_End, Qt::ControlModifier);
    // Grabbing makes the box paint at its end position.
    EXPECT_FALSE(rich.grab().isNull());
    EXPECT_TRUE(rich.viewport()->rect().contains(rich.cursorRect().center()));
    // The end is measured on joinedText and not on text, which leaves out the breaks between the
    // pieces.
    EXPECT_EQ(rich.cursorPosition(), rich.joinedText().size());
    const QString dump = rich.text();
    EXPECT_TRUE(dump.startsWith("(0 0 0) (0 0 1) "));
    EXPECT_TRUE(dump.endsWith("(2000 0 1999) (2000 0 2000) "));
    EXPECT_EQ(rich.verticalScrollBar()->value(), rich.verticalScrollBar()->maximum());
}

// ---- Failures ----

struct FailureCase {
    const char* name;
    // The box that gets the bad text, and below it the text, the button to press and the exact
    // message expected.
    const char* control;
    const char* typed;
    const char* button;
    const char* message;
};

class Failures : public Form2Test, public ::testing::WithParamInterface<FailureCase> {};

// Runs each action once with good values so there is something to lose, spoils one box, takes a
// snapshot and presses the button. Afterwards texts, dump, run, grid, picture and factor must
// equal the snapshot.
TEST_P(Failures, LeaveEverythingAsItWasWithOneMessage) {
    const FailureCase& c = GetParam();
    updateMapTo("30", "20");
    type("txtAlt", "90");
    type("txtRad", "40");
    type("txtSmallinator", "3");
    type("txtMax", "4");
    press({10, 10});
    dialogs.answers = {"1"};
    click("Command2");
    click("Command5");
    ASSERT_TRUE(dialogs.failures.empty());

    // Typed before the snapshot, so the bad text itself is among the things that must stay.
    type(c.control, c.typed);
    std::map<std::string, std::string> texts;
    for (QLineEdit* box : form->findChildren<QLineEdit*>())
        texts[box->objectName().toStdString()] = box->text().toStdString();
    const std::string run = text("Text1");
    const std::string dump = text("RichTextBox1");
    const std::vector<std::uint8_t> grid = cells(form->heightMap());
    const PictureSize size = form->pictureSize();
    const QImage drawing = picture().drawing();

    // Queued even for cases that should fail before any prompt, so a run that wrongly went ahead
    // would have its answer and be caught by the comparisons below.
    dialogs.answers = {"1"};
    click(c.button);
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_EQ(dialogs.failures[0], c.message);
    for (const auto& [name, held] : texts)
        EXPECT_EQ(control<QLineEdit>(name.c_str()).text().toStdString(), held) << name;
    EXPECT_EQ(text("RichTextBox1"), dump);
    EXPECT_EQ(text("Text1"), run);
    EXPECT_EQ(cells(form->heightMap()), grid);
    EXPECT_EQ(form->heightMap().maxX(), 30);
    EXPECT_EQ(form->pictureSize().width, size.width);
    EXPECT_EQ(form->pictureSize().height, size.height);
    EXPECT_EQ(picture().drawing(), drawing);
    EXPECT_EQ(form->peaksFactor(), 3);
}

// Generating code and dumping read the field boxes again, so a bad size stops them even though a
// valid grid already exists. Messages name the box by the caption of its label.
INSTANTIATE_TEST_SUITE_P(
    Actions, Failures,
    ::testing::Values(FailureCase{"UpdateMapWithLettersInX", "Text5", "abc", "Command3",
                                  "\"Field X Size\": \"abc\" is not a number."},
                      FailureCase{
                          "UpdateMapWithANegativeY", "Text6", "-4", "Command3",
                          "\"Field Y Size\": \"-4\" is negative; a field size must be 0 or more."},
                      FailureCase{"GenerateWithAnEmptyY", "Text6", "", "Command2",
                                  "\"Field Y Size\": \"\" is not a number."},
                      FailureCase{"DumpWithLettersInX", "Text5", "abc", "Command5",
                                  "\"Field X Size\": \"abc\" is not a number."}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Navigation ----

TEST_F(Form2Test, BackAndMapItAgainKeepEveryState) {
    EXPECT_FALSE(form->isModal());
    EXPECT_TRUE(app.mainWindow().isVisible());  // both windows stay usable
    updateMapTo("60", "40");
    type("txtAlt", "120");
    type("txtRad", "80");
    type("txtSmallinator", "4");
    press({30, 20});
    click("Check3");
    type("txtMax", "3");
    dialogs.answers = {"2"};
    click("Command2");
    const std::string run = text("Text1");
    const std::vector<std::uint8_t> grid = cells(form->heightMap());

    click("Command4");
    EXPECT_TRUE(form->isHidden());
    EXPECT_TRUE(app.mainWindow().isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&app.mainWindow()));

    // Kept because openMapWindow overwrites form. Comparing the two shows that the window was
    // shown again rather than rebuilt.
    Form2* const first = form;
    openMapWindow();
    EXPECT_EQ(form, first);  // the same window, not loaded again
    EXPECT_EQ(text("Text1"), run);
    EXPECT_EQ(text("txtAlt"), "120");
    EXPECT_EQ(text("Text5"), "60");
    EXPECT_TRUE(checked("Check3"));
    EXPECT_EQ(form->peaksFactor(), 4);
    EXPECT_EQ(cells(form->heightMap()), grid);
    EXPECT_TRUE(picture().isVisible());
    // The title left by the earlier run survives as well; showing the window does not put "Form2"
    // back.
    EXPECT_EQ(form->windowTitle(), "0");

    // "Show Heights" paints the same map as before.
    click("Command1");
    const HeightImage reference =
        showHeights(form->heightMap(), form->pictureSize(), picture().twipsPerPixelX());
    ASSERT_LE(reference.width, picture().drawing().width());
    for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x) {
            // Only pixels the library painted are compared; the rest may still hold the disc from
            // the press.
            if (reference.at(x, y) >> 24) {
                ASSERT_EQ(picture().drawing().pixel(x, y), reference.at(x, y));
            }
        }
}

TEST_F(Form2Test, ClosingTheMapWindowHidesItKeepingItsState) {
    type("txtAlt", "77");
    updateMapTo("20", "20");
    // Takes the window's close path rather than Command4. It must hide the window and not delete
    // it, since form is used right afterwards.
    form->close();
    EXPECT_TRUE(form->isHidden());
    EXPECT_TRUE(app.mainWindow().isVisible());
    openMapWindow();
    EXPECT_EQ(text("txtAlt"), "77");
    EXPECT_EQ(form->heightMap().maxX(), 20);
}

// The parameter says whether the map window is still visible when the main window closes. The
// program must end either way, with no hidden or open map window keeping it alive.
class ClosingTheMainWindow : public Form2Test, public ::testing::WithParamInterface<bool> {};

TEST_P(ClosingTheMainWindow, EndsTheProgram) {
    if (!GetParam()) click("Command4");  // the map window hidden
    ASSERT_EQ(form->isVisible(), GetParam());
    // Delayed by a zero timer so that the close happens inside the event loop started below, as it
    // does for a user.
    QTimer::singleShot(0, &app.mainWindow(), [this] { app.mainWindow().close(); });
    // A guard: a program that does not end would leave exec with 1.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    // Five seconds is the upper limit for the program to end by itself; a normal run leaves exec
    // long before that with 0.
    guard.start(5000);
    EXPECT_EQ(QApplication::exec(), 0);
}

// Bool supplies false and true, which the name generator turns into Hidden and Shown.
INSTANTIATE_TEST_SUITE_P(MapWindow, ClosingTheMainWindow, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Shown" : "Hidden"; });

}  // namespace
}  // namespace quillow
