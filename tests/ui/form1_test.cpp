// SPDX-License-Identifier: MIT
#include "ui/form1.h"

#include "field/fieldgenerator.h"
#include "scene/records.h"
#include "filesizelimit.h"
#include "focuschain.h"
#include "support/fakes.h"
#include "support/windowdriver.h"
#include "textbox/scenetextedit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include <sys/stat.h>

namespace quillow {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Works the field window through its real controls and checks its layout, its enabling rules, its
// object names, its runs and its saved files. One table gives both the expected geometry and the
// focus order. A run is checked against a second FieldGenerator that gets the same settings, names
// and this same clock reading, so window and core must produce identical text. Scripted dialogs
// stand in for prompts and questions, and their answers must be set before the click that needs
// them. The save tests extend the fixture with a temporary folder and write real files.
constexpr std::uint64_t kClockReading = 42;

// Reads in binary, so the line ends that the tests compare arrive unchanged. A file that cannot be
// opened gives an empty string, not an error.
std::string readFile(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces any earlier content. The stream is a temporary, so the file is closed and complete when
// the function returns.
void writeFile(const QString& path, const std::string& bytes) {
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

// The window gets its name list, random source and dialogs from outside, so a test can look at
// them directly after a click.
class Form1Test : public ::testing::Test, protected testing::WindowDriver {
  protected:
    ObjectNameList names;
    RandomSource random{[] { return kClockReading; }};
    testing::ScriptedDialogs dialogs;
    // Handed to the reference generators. The window itself writes real files until
    // setFileWriter() gives it this one, as the layout test does.
    testing::MemoryFileWriter files;
    // Declared last and so destroyed first, while the names, random source and dialogs that it
    // uses still exist.
    std::unique_ptr<Form1> form;

    void SetUp() override {
        form = std::make_unique<Form1>(names, random);
        form->setDialogs(&dialogs);
        drive(*form);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // What the list box shows, which can differ from `names`: the list is refilled by an add but
    // not by a change of slot 0.
    std::vector<std::string> listLines() {
        std::vector<std::string> lines;
        auto& list = control<QListWidget>("List1");
        for (int i = 0; i < list.count(); ++i) lines.push_back(list.item(i)->text().toStdString());
        return lines;
    }

    // The same settings as the window's, read here from the controls, for the core's own run.
    FieldInputs settingsOfTheWindow() {
        // Read from the controls and not through form->fieldInputs(), so a mistake there shows up
        // as a difference between the window's run and the reference.
        FieldInputs in;
        in.count = text("Text2");
        in.lowSize = text("Text3");
        in.highSize = text("Text4");
        in.fieldX = text("Text5");
        in.fieldY = text("Text6");
        in.zSize = text("txtZ");
        in.multipleObjects = checked("Check1");
        in.castShadows = checked("Check2");
        in.receiveShadows = checked("Check3");
        in.useZPlane = checked("Check4");
        in.altitudeCreation = checked("chkAltitude");
        const std::pair<const char*, AltitudeSurface> options[] = {
            {"optSine", AltitudeSurface::Sine},
            {"OptPara", AltitudeSurface::ParabolicPit},
            {"optx3", AltitudeSurface::Cubic},
            {"optParaHill", AltitudeSurface::ParabolicHill}};
        // The options exclude each other, so the first one found is the only one. With none
        // selected, the surface keeps the default of FieldInputs.
        for (const auto& [option, surface] : options)
            if (checked(option)) {
                in.surface = surface;
                break;
            }
        return in;
    }
};

// ---- The window as it first shows ----

struct ControlRow {
    const char* name;
    // The exact name from the meta-object; a base class's name would not match.
    const char* kind;
    const char* caption;
    // In twips, 1440 to the inch, relative to the parent named in the row.
    int left, top, width, height;
    // "Form1" means the client widget below the menu bar, not the window itself.
    const char* parent;
    bool enabled;
    // Whether the control itself is hidden. The four options say false although they cannot be
    // seen at first, because it is their parent Frame1 that is hidden.
    bool hidden;
};

// In the order of the keyboard focus.
const ControlRow kControls[] = {
    {"Text1", "QPlainTextEdit", "Text1", 0, 0, 5655, 2055, "Form1", true, false},
    {"Command1", "QPushButton", "Generate Field", 120, 4320, 2655, 375, "Form1", true, false},
    {"Text2", "QLineEdit", "5", 120, 2160, 1215, 285, "Form1", true, false},
    {"Text3", "QLineEdit", "0.5", 120, 2520, 1215, 285, "Form1", true, false},
    {"Text4", "QLineEdit", "2", 120, 2880, 1215, 285, "Form1", true, false},
    {"Text5", "QLineEdit", "500", 120, 3600, 1215, 285, "Form1", true, false},
    {"Text6", "QLineEdit", "500", 120, 3960, 1215, 285, "Form1", true, false},
    {"Label1", "QLabel", "# of Trees", 1440, 2160, 1335, 255, "Form1", true, false},
    {"Label2", "QLabel", "Tree Low Size", 1440, 2520, 1335, 255, "Form1", true, false},
    {"Label3", "QLabel", "Tree High Size", 1440, 2880, 1335, 255, "Form1", true, false},
    {"Label4", "QLabel", "Field X Size", 1440, 3600, 1335, 255, "Form1", true, false},
    {"Label5", "QLabel", "Field Y Size", 1440, 3960, 1335, 255, "Form1", true, false},
    {"List1", "QListWidget", "", 2880, 4680, 2655, 1815, "Form1", true, false},
    {"Command2", "QPushButton", "Add Object to Field", 2880, 6600, 1575, 375, "Form1", true, false},
    {"Check1", "QCheckBox", "Use Multiple Objects", 2880, 7080, 1935, 255, "Form1", true, false},
    {"Check2", "QCheckBox", "These Objects Cast Shadows", 2880, 2520, 2655, 255, "Form1", true,
     false},
    {"Check3", "QCheckBox", "These Objects Receive Shadows", 2880, 2880, 2655, 375, "Form1", true,
     false},
    {"txtZ", "QLineEdit", "Text7", 120, 3240, 1215, 285, "Form1", false, false},
    {"Label6", "QLabel", "Field Z Size", 1440, 3240, 1335, 255, "Form1", false, false},
    {"Check4", "QCheckBox", "Use Z Plane", 2880, 3600, 1335, 255, "Form1", true, false},
    {"Frame1", "QGroupBox", "Altitudes", 120, 4800, 2535, 1935, "Form1", true, true},
    {"chkAltitude", "QCheckBox", "Altitude Creation", 2880, 3240, 2535, 255, "Form1", true, true},
    {"optSine", "QRadioButton", "Sine/Cosine (rolling)", 120, 240, 2295, 255, "Frame1", true,
     false},
    {"OptPara", "QRadioButton", "Parabolic Pit", 120, 600, 2175, 255, "Frame1", true, false},
    {"optx3", "QRadioButton", "x^3 Style", 120, 1320, 2055, 255, "Frame1", true, false},
    {"optParaHill", "QRadioButton", "Parabolic Hill", 120, 960, 2055, 255, "Frame1", true, false},
    {"Command3", "QPushButton", "Change Object01", 4440, 6600, 1095, 495, "Form1", true, false},
    {"Command4", "QPushButton", "Map it yourself!", 2880, 3960, 2655, 375, "Form1", true, false},
};

// Gives the text a control shows, whatever its kind: an item count for a list, and a null string
// for a kind it does not know.
QString captionOf(QWidget& w) {
    // Must come before the QPlainTextEdit case, which would match this box too. It needs
    // dynamic_cast because the class has no meta-object of its own: the table's class name for
    // Text1 is "QPlainTextEdit".
    if (auto* t = dynamic_cast<SceneTextEdit*>(&w)) return t->sceneText();
    if (auto* t = qobject_cast<QPlainTextEdit*>(&w)) return t->toPlainText();
    if (auto* t = qobject_cast<QLineEdit*>(&w)) return t->text();
    if (auto* t = qobject_cast<QLabel*>(&w)) return t->text();
    if (auto* t = qobject_cast<QAbstractButton*>(&w)) return t->text();
    if (auto* t = qobject_cast<QGroupBox*>(&w)) return t->title();
    if (auto* t = qobject_cast<QListWidget*>(&w)) return QString::number(t->count());
    return {};
}

TEST_F(Form1Test, FirstShowingMatchesTheLayoutTable) {
    const double dpiX = form->logicalDpiX();
    const double dpiY = form->logicalDpiY();
    // Twips to pixels with rounding: at 96 dpi a pixel is 15 twips, so 8385 × 7365 becomes 559 ×
    // 491.
    const auto px = [](int twips, double dpi) {
        return static_cast<int>(std::lround(twips * dpi / 1440));
    };
    EXPECT_EQ(form->windowTitle(), "Quillow");
    // The client area keeps the table's size; the window adds the menu bar above it.
    QWidget& client = *form->client();
    EXPECT_EQ(client.size(), QSize(px(8385, dpiX), px(7365, dpiY)));
    EXPECT_EQ(client.pos(), QPoint(0, form->menuBar()->height()));
    EXPECT_EQ(form->size(), client.size() + QSize(0, form->menuBar()->height()));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());  // not resizable
    // Fixed numbers for the common resolution, so that a mistake in `px` itself would not go
    // unnoticed.
    if (dpiX == 96 && dpiY == 96) {
        EXPECT_EQ(client.size(), QSize(559, 491));
    }
    EXPECT_EQ(client.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_TRUE(client.autoFillBackground());

    for (const ControlRow& row : kControls) {
        SCOPED_TRACE(row.name);
        QWidget& w = control(row.name);
        EXPECT_STREQ(w.metaObject()->className(), row.kind);
        // The table has no caption for the list, and captionOf() gives its item count, so an empty
        // list reads "0".
        if (qobject_cast<QListWidget*>(&w))
            EXPECT_EQ(captionOf(w), "0");
        else
            EXPECT_EQ(captionOf(w), row.caption);
        if (row.parent == std::string_view("Form1"))
            EXPECT_EQ(w.parentWidget(), &client);
        else
            EXPECT_EQ(w.parentWidget()->objectName(), row.parent);
        // Position and size are rounded one by one, so the table's right and bottom edges are not
        // converted themselves. Text2 becomes 8, 144, 81, 19 at 96 dpi.
        EXPECT_EQ(w.geometry(), QRect(px(row.left, dpiX), px(row.top, dpiY), px(row.width, dpiX),
                                      px(row.height, dpiY)));
        EXPECT_EQ(w.isEnabled(), row.enabled);
        EXPECT_EQ(w.isHidden(), row.hidden);
        if (auto* b = qobject_cast<QAbstractButton*>(&w)) {
            EXPECT_FALSE(b->isChecked());
        }
        // No caption is cut off by its fixed width.
        if (qobject_cast<QAbstractButton*>(&w) || qobject_cast<QLabel*>(&w)) {
            EXPECT_LT(QFontMetrics(w.font()).horizontalAdvance(captionOf(w)), w.width());
        }
    }
    // A new list already holds one name in slot 0, although List1 shows nothing yet.
    EXPECT_EQ(names.count(), 1);
    EXPECT_EQ(names.names()[0], "object01");
}

TEST_F(Form1Test, Text1IsAFixedPitchScrollingBox) {
    auto& text1 = control<SceneTextEdit>("Text1");
    // QFontInfo describes the font really in use, which may be a substitute for the one requested.
    const QFontInfo font(text1.font());
    EXPECT_TRUE(font.fixedPitch()) << font.family().toStdString();
    // 9.75 points are 13 pixels at 96 dpi.
    EXPECT_DOUBLE_EQ(text1.font().pointSizeF(), 9.75);
    EXPECT_EQ(text1.font().weight(), QFont::Normal);
    EXPECT_EQ(text1.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(text1.verticalScrollBar()->isVisible());
    EXPECT_FALSE(text1.isReadOnly());
}

TEST_F(Form1Test, FocusStartsInText1AndTabFollowsTheTable) {
    // The focus chain holds every control in the table's order.
    std::vector<std::string> expected;
    for (const ControlRow& row : kControls) expected.push_back(row.name);
    // The walk goes by object name and passes over widgets that are not in the table, such as the
    // inner parts of the text box and the list.
    EXPECT_EQ(testing::focusChainOf(control("Text1"), kControls), expected);

    // Real Tab presses skip labels, the disabled txtZ and the hidden controls.
    form->activateWindow();
    // Only an active window has a focus widget to send keys to; the next check guards the pointer
    // used below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "Text1");
    std::vector<std::string> visited;
    // Fourteen controls besides Text1 take the focus, so the fifteenth press comes round to Text1
    // again. It also shows that Tab leaves the text box and the list.
    for (int i = 0; i < 15; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    EXPECT_THAT(visited, ElementsAre("Command1", "Text2", "Text3", "Text4", "Text5", "Text6",
                                     "List1", "Command2", "Check1", "Check2", "Check3", "Check4",
                                     "Command3", "Command4", "Text1"));
}

// ---- Enabling rules ----

TEST_F(Form1Test, UseZPlaneEnablesZAndShowsAltitudeCreationUnchecked) {
    click("Check4");
    EXPECT_TRUE(checked("Check4"));
    EXPECT_TRUE(control("txtZ").isEnabled());
    EXPECT_TRUE(shown("chkAltitude"));
    EXPECT_FALSE(checked("chkAltitude"));
    EXPECT_FALSE(shown("Frame1"));
    // Only the box follows Check4; its label stays disabled in every state this test goes through.
    EXPECT_FALSE(control("Label6").isEnabled());

    click("chkAltitude");
    EXPECT_TRUE(shown("Frame1"));
    EXPECT_TRUE(control("optSine").isVisible());

    // Unchecking hides both; Altitude Creation keeps its state while hidden.
    click("Check4");
    EXPECT_FALSE(control("txtZ").isEnabled());
    EXPECT_FALSE(shown("chkAltitude"));
    // The frame is therefore hidden by the state of Check4, not by a change of this box.
    EXPECT_TRUE(checked("chkAltitude"));
    EXPECT_FALSE(shown("Frame1"));
    EXPECT_FALSE(control("Label6").isEnabled());

    // Checking again unchecks it by code, and that change hides the frame through rule 2.
    click("Check4");
    EXPECT_TRUE(shown("chkAltitude"));
    EXPECT_FALSE(checked("chkAltitude"));
    EXPECT_FALSE(shown("Frame1"));
    EXPECT_FALSE(control("Label6").isEnabled());
}

TEST_F(Form1Test, FrameIsShownExactlyWhenBothBoxesAreChecked) {
    // The frame should show after clicks 2, 4, 7 and 10. Click 5 hides it with Altitude Creation
    // still checked, and click 6 unchecks that box, so click 7 checks it afresh. The box is
    // clicked only while it is visible.
    const char* clicks[] = {"Check4", "chkAltitude", "chkAltitude", "chkAltitude", "Check4",
                            "Check4", "chkAltitude", "Check4",      "Check4",      "chkAltitude"};
    for (const char* name : clicks) {
        click(name);
        EXPECT_EQ(shown("Frame1"), checked("Check4") && checked("chkAltitude")) << "after " << name;
    }
}

TEST_F(Form1Test, ChangesByCodeRaiseTheClickToo) {
    // setChecked() does not emit clicked(), so a rule tied to that signal alone would miss this
    // change.
    control<QCheckBox>("Check4").setChecked(true);
    EXPECT_TRUE(control("txtZ").isEnabled());
    control<QCheckBox>("chkAltitude").setChecked(true);
    EXPECT_TRUE(shown("Frame1"));
    // QCheckBox answers true to isChecked() in this state too, so the frame's rule has to look at
    // the full check state. The run's inputs treat the same state as checked.
    control<QCheckBox>("chkAltitude").setCheckState(Qt::PartiallyChecked);
    EXPECT_FALSE(shown("Frame1"));  // only checked shows the frame
}

TEST_F(Form1Test, OptionsAreOneGroupThatCannotBeClearedByTheUser) {
    click("Check4");
    click("chkAltitude");
    click("optSine");
    click("optx3");
    EXPECT_FALSE(checked("optSine"));
    EXPECT_TRUE(checked("optx3"));
    click("optx3");  // a second click keeps it selected
    EXPECT_TRUE(checked("optx3"));
    // The selection stays while the frame is hidden.
    click("chkAltitude");
    EXPECT_FALSE(shown("Frame1"));
    EXPECT_TRUE(checked("optx3"));
}

TEST_F(Form1Test, EveryOptionClickSetsZTo1) {
    click("Check4");
    click("chkAltitude");
    for (const char* option : {"optParaHill", "optSine", "OptPara", "optx3"}) {
        // Starts each round from the one option that lets a typed number stand; under the other
        // three, "37" would already have turned back to "1".
        click("optParaHill");  // a surface whose typed Z stays
        type("txtZ", "37");
        ASSERT_EQ(text("txtZ"), "37");
        // In the first round this clicks the option that is already selected. Z must still become
        // 1, so the rule follows the click and not a change of selection.
        click(option);
        EXPECT_EQ(text("txtZ"), "1") << option;
    }
}

TEST_F(Form1Test, ArrowKeysInTheGroupSelectAndSetZTo1) {
    click("Check4");
    click("chkAltitude");
    click("optParaHill");
    type("txtZ", "8");
    ASSERT_EQ(text("txtZ"), "8");
    // The arrow goes by position, not by the order of the focus: the hill lies at 960 twips and
    // x^3 Style at 1320, although the table lists x^3 Style first.
    QTest::keyClick(&control("optParaHill"), Qt::Key_Down);  // x^3 Style lies below it
    EXPECT_TRUE(checked("optx3"));
    EXPECT_FALSE(checked("optParaHill"));
    EXPECT_EQ(text("txtZ"), "1");
}

struct ZRuleCase {
    const char* name;
    const char* option;
    // Unchecks Altitude Creation after the option is picked, so the option stays selected inside a
    // hidden frame.
    bool hideFrameFirst;
    const char* zAfterTyping;
};

// Found by GoogleTest through the argument's type; a failing case is then printed by name and not
// as raw bytes.
void PrintTo(const ZRuleCase& c, std::ostream* os) { *os << c.name; }

class ZRule : public Form1Test, public ::testing::WithParamInterface<ZRuleCase> {};

// Selects an option, hides the frame if the case asks for it, and types "25" to see whether the
// rule for that option lets the number stand.
TEST_P(ZRule, TypedZTurnsBackTo1OrStays) {
    click("Check4");
    click("chkAltitude");
    click(GetParam().option);
    ASSERT_EQ(text("txtZ"), "1");
    if (GetParam().hideFrameFirst) {
        click("chkAltitude");
        ASSERT_FALSE(shown("Frame1"));
    }
    // Made after the option's click, so the change to "1" which that click caused is not counted.
    QSignalSpy changes(&control<QLineEdit>("txtZ"), &QLineEdit::textChanged);
    type("txtZ", "25");
    EXPECT_EQ(text("txtZ"), GetParam().zAfterTyping);
    // Two keys with two changes each make four. A higher count would mean that the rule answers
    // its own writing.
    if (std::string(GetParam().zAfterTyping) == "1") {
        // Each key changes the text and the rule changes it back; writing "1" to a box that
        // holds "1" raises no further change.
        EXPECT_EQ(changes.count(), 4);
    }
}

// Sine and the pit turn Z back whether or not the frame shows, x^3 Style only while it shows, and
// the hill never does. Each case's name becomes part of its test's name.
INSTANTIATE_TEST_SUITE_P(
    Options, ZRule,
    ::testing::Values(ZRuleCase{"HillKeepsTheTypedZ", "optParaHill", false, "25"},
                      ZRuleCase{"SineTurnsBack", "optSine", false, "1"},
                      ZRuleCase{"SineTurnsBackWithTheFrameHidden", "optSine", true, "1"},
                      ZRuleCase{"PitTurnsBack", "OptPara", false, "1"},
                      ZRuleCase{"PitTurnsBackWithTheFrameHidden", "OptPara", true, "1"},
                      ZRuleCase{"CubicTurnsBackWhileTheFrameShows", "optx3", false, "1"},
                      ZRuleCase{"CubicKeepsTheTypedZWithTheFrameHidden", "optx3", true, "25"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Form1Test, WithNoOptionTheTypedZStays) {
    click("Check4");
    type("txtZ", "12");
    EXPECT_EQ(text("txtZ"), "12");
}

// ---- The name buttons ----

TEST_F(Form1Test, AddObjectPromptsAddsRefillsTheListAndChecksMultiple) {
    dialogs.answers = {"fir"};
    click("Command2");
    ASSERT_EQ(dialogs.prompts.size(), 1u);
    EXPECT_EQ(dialogs.prompts[0].prompt, "What is the EXACT name of the object?");
    // No value at all, which differs from an empty title: the window passes on neither a title nor
    // a default text.
    EXPECT_EQ(dialogs.prompts[0].title, std::nullopt);
    EXPECT_EQ(dialogs.prompts[0].defaultText, std::nullopt);
    EXPECT_THAT(listLines(), ElementsAre("object01", "fir"));
    EXPECT_TRUE(checked("Check1"));
    EXPECT_EQ(names.count(), 2);

    // Cancel gives the empty name, which is stored and listed like any other.
    dialogs.answers = {""};
    click("Command2");
    EXPECT_THAT(listLines(), ElementsAre("object01", "fir", ""));
}

TEST_F(Form1Test, ChangeObject01ReplacesSlot0WithoutRefreshingTheList) {
    // The answers are taken in order: "fir" goes to the add and "pine" to the change.
    dialogs.answers = {"fir", "pine"};
    click("Command2");
    click("Command3");
    EXPECT_EQ(dialogs.prompts.back().prompt, "What is the new object?");
    EXPECT_EQ(dialogs.prompts.back().title, std::nullopt);
    EXPECT_EQ(names.names()[0], "pine");
    // Slot 0 is already "pine" here, but the list keeps the old text until the next add fills it
    // anew, as the last check shows.
    EXPECT_THAT(listLines(), ElementsAre("object01", "fir"));

    dialogs.answers = {"oak"};
    click("Command2");
    EXPECT_THAT(listLines(), ElementsAre("pine", "fir", "oak"));
}

// A record holds no line break, so such a name would break the scene: both prompts refuse a
// name with a control character, say why, and change nothing.
TEST_F(Form1Test, NamesWithControlCharactersAreRefusedAtBothPrompts) {
    dialogs.answers = {"fir"};
    click("Command2");
    // The last name needs its length of 4, since otherwise the string would end before the NUL.
    for (const std::string& bad : std::vector<std::string>{"first\nsecond", "a\r\nb", "tab\there",
                                                           std::string("nul\0", 4)}) {
        dialogs.failures.clear();
        // One copy for each of the two buttons pressed below.
        dialogs.answers = {bad, bad};
        click("Command2");
        click("Command3");
        ASSERT_EQ(dialogs.failures.size(), 2u) << quoteForMessage(bad);
        EXPECT_TRUE(dialogs.failures[0].starts_with("\"Add Object to Field\": The name \""));
        EXPECT_TRUE(dialogs.failures[1].starts_with("\"Change Object01\": The name \""));
        EXPECT_TRUE(
            dialogs.failures[0].ends_with(", which no object's name in a record may hold."));
        EXPECT_THAT(listLines(), ElementsAre("object01", "fir"));
        EXPECT_EQ(names.names()[0], "object01");
        EXPECT_EQ(names.count(), 2);
    }
    // `failures` still holds the messages of the last round, the name with the NUL, which is shown
    // escaped as \x00.
    EXPECT_EQ(dialogs.failures[0],
              "\"Add Object to Field\": The name \"nul\\x00\" holds a NUL character, which no "
              "object's name in a record may hold.");
}

TEST_F(Form1Test, ChangeObject01BeforeAnyAddLeavesTheListEmpty) {
    dialogs.answers = {""};
    click("Command3");
    EXPECT_EQ(names.names()[0], "");
    // Changing slot 0 does not fill the list. The empty name is stored all the same, since an
    // empty answer is not refused.
    EXPECT_TRUE(listLines().empty());
    EXPECT_FALSE(checked("Check1"));
}

TEST_F(Form1Test, TwelfthNameIsRefusedBeforeThePrompt) {
    // Ten names join the "object01" already in slot 0, which makes the limit of 11.
    for (int i = 1; i <= 10; ++i) dialogs.answers.push_back("tree" + std::to_string(i));
    for (int i = 1; i <= 10; ++i) click("Command2");
    ASSERT_EQ(listLines().size(), 11u);
    // The adds above checked this box. Clearing it lets the last check show that a refused add
    // does not set it again.
    control<QCheckBox>("Check1").setChecked(false);

    click("Command2");
    EXPECT_EQ(dialogs.prompts.size(), 10u);  // no eleventh prompt
    EXPECT_THAT(dialogs.failures,
                ElementsAre("\"Add Object to Field\": the object list already holds 11 names; "
                            "no more can be added."));
    EXPECT_EQ(names.count(), 11);
    EXPECT_EQ(listLines().size(), 11u);
    EXPECT_EQ(listLines().back(), "tree10");
    EXPECT_FALSE(checked("Check1"));
}

// ---- Generate Field ----

TEST_F(Form1Test, TypicalRunPutsSixRecordsIntoText1) {
    type("Text2", "5");
    click("Check4");
    click("chkAltitude");
    click("optParaHill");
    // This answers the question about shrinking the hill, which the parabolic hill asks for. The
    // No on the next line sends the records to Text1 and not to a file.
    dialogs.answers = {"200"};
    dialogs.yesNo = {false};
    click("Command1");

    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures[0];
    ASSERT_EQ(dialogs.prompts.size(), 1u);
    EXPECT_EQ(dialogs.prompts[0].prompt,
              "how much do you want to shrink your hill vertically by? Recommended: 100-300");
    EXPECT_THAT(dialogs.questions, ElementsAre(std::string(kOutputQuestion)));
    EXPECT_EQ(form->windowTitle(), "0");

    // The window read the same settings the core is given here.
    const FieldInputs settings = settingsOfTheWindow();
    testing::ScriptedDialogs coreDialogs;
    coreDialogs.answers = {"200"};
    coreDialogs.yesNo = {false};
    // The window's own source has already been used by its run, so the reference needs a new one
    // that starts from the same reading.
    RandomSource fresh{[] { return kClockReading; }};
    FieldGenerator reference(settings, coreDialogs, names, fresh, files);
    const std::string expected = reference.run().scene.text;
    EXPECT_EQ(text("Text1"), expected);
    // The count is the last record's number, not how many there are: 5 gives eobject0 to eobject5,
    // six records.
    EXPECT_THAT(expected, HasSubstr("\"eobject5\""));
    EXPECT_THAT(expected, ::testing::Not(HasSubstr("\"eobject6\"")));
}

// The window fills the run's inputs from its controls: texts as typed, a grayed
// "Altitude Creation" as checked, the surface from the option selected.
TEST_F(Form1Test, InputsHoldWhatTheControlsShow) {
    // The first texts of the window and the defaults of FieldInputs must stay the same, so a
    // change to one needs a change to the other.
    const FieldInputs start = form->fieldInputs();
    const FieldInputs defaults;
    EXPECT_EQ(start.count, defaults.count);
    EXPECT_EQ(start.lowSize, defaults.lowSize);
    EXPECT_EQ(start.highSize, defaults.highSize);
    EXPECT_EQ(start.fieldX, defaults.fieldX);
    EXPECT_EQ(start.fieldY, defaults.fieldY);
    EXPECT_EQ(start.zSize, defaults.zSize);
    EXPECT_EQ(start.surface, AltitudeSurface::None);
    EXPECT_FALSE(start.useZPlane || start.altitudeCreation || start.multipleObjects ||
                 start.castShadows || start.receiveShadows);

    type("Text2", "12");
    type("Text3", "0.25");
    type("Text4", "4");
    type("Text5", "70");
    type("Text6", "80");
    click("Check1");
    click("Check2");
    click("Check3");
    click("Check4");
    // No option is selected yet, so the typed Z stays; after the option clicks further down it
    // would be 1.
    type("txtZ", "9");
    control<QCheckBox>("chkAltitude").setCheckState(Qt::PartiallyChecked);
    FieldInputs in = form->fieldInputs();
    EXPECT_EQ(in.count, "12");
    EXPECT_EQ(in.lowSize, "0.25");
    EXPECT_EQ(in.highSize, "4");
    EXPECT_EQ(in.fieldX, "70");
    EXPECT_EQ(in.fieldY, "80");
    EXPECT_EQ(in.zSize, "9");
    EXPECT_TRUE(in.multipleObjects && in.castShadows && in.receiveShadows && in.useZPlane);
    EXPECT_TRUE(in.altitudeCreation);

    // The options can be clicked only while their frame shows, and the grayed state above keeps it
    // hidden.
    control<QCheckBox>("chkAltitude").setCheckState(Qt::Checked);
    const std::pair<const char*, AltitudeSurface> options[] = {
        {"optSine", AltitudeSurface::Sine},
        {"OptPara", AltitudeSurface::ParabolicPit},
        {"optx3", AltitudeSurface::Cubic},
        {"optParaHill", AltitudeSurface::ParabolicHill}};
    for (const auto& [option, surface] : options) {
        click(option);
        EXPECT_EQ(form->fieldInputs().surface, surface) << option;
    }
}

TEST_F(Form1Test, RunReadsNamesShadowsAndSizesFromTheWindow) {
    dialogs.answers = {"maple"};
    click("Command2");  // checks Use Multiple Objects
    click("Check2");
    click("Check3");
    type("Text2", "249");
    type("Text3", "1");
    type("Text4", "3");
    type("Text5", "1000");
    type("Text6", "20");
    dialogs.yesNo = {false};
    click("Command1");

    const FieldInputs settings = settingsOfTheWindow();
    EXPECT_TRUE(settings.multipleObjects);
    // Gets no text answer, because without an altitude surface the run asks nothing but where the
    // output should go.
    testing::ScriptedDialogs coreDialogs;
    coreDialogs.yesNo = {false};
    RandomSource fresh{[] { return kClockReading; }};
    FieldGenerator reference(settings, coreDialogs, names, fresh, files);
    EXPECT_EQ(text("Text1"), reference.run().scene.text);
    EXPECT_THAT(text("Text1"), HasSubstr("\"maple\""));
    EXPECT_THAT(text("Text1"), HasSubstr("castshadow { }receiveshadows { }"));
    // The title is not the count: 249 leaves "200" there, while the run of 5 above leaves "0".
    EXPECT_EQ(form->windowTitle(), "200");
}

TEST_F(Form1Test, FailedRunShowsTheMessageAndChangesNothing) {
    type("Text2", "lots");
    click("Command1");
    EXPECT_THAT(dialogs.failures, ElementsAre("\"# of Trees\": \"lots\" is not a number."));
    // The bad number is found before the output question, so the user is not asked where to put a
    // run that cannot happen.
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_EQ(text("Text1"), "Text1");
    EXPECT_EQ(form->windowTitle(), "Quillow");
}

TEST_F(Form1Test, NegativeCountAnsweredNoEmptiesText1) {
    // One below a count of 0, which still makes one record. The run makes none, yet it asks its
    // question and replaces the text; only the title stays as it was.
    type("Text2", "-1");
    dialogs.yesNo = {false};
    click("Command1");
    EXPECT_TRUE(dialogs.failures.empty());
    EXPECT_EQ(dialogs.questions.size(), 1u);
    EXPECT_EQ(text("Text1"), "");
    EXPECT_EQ(form->windowTitle(), "Quillow");
}

// ---- Saving to a real file ----

class Form1SaveTest : public Form1Test {
  protected:
    QTemporaryDir dir;
    QString path;

    void SetUp() override {
        // The base has to build and show the window first, because saveTo() presses its button.
        Form1Test::SetUp();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("scene.txt"));
    }
    // "Generate Field", Yes, then `answer` at the path prompt.
    void saveTo(const QString& answer) {
        // Both lists are assigned and not added to, so nothing left over from an earlier save can
        // answer this one.
        dialogs.yesNo = {true};
        dialogs.answers = {answer.toStdString()};
        click("Command1");
    }
};

TEST_F(Form1SaveTest, SavesQuotedLinesAndKeepsText1) {
    saveTo(path);
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures[0];
    EXPECT_EQ(dialogs.prompts.back().prompt, kSavePathPrompt);
    EXPECT_EQ(text("Text1"), "Text1");
    const std::string saved = readFile(path);

    // The same run answered No shows the records that the file holds in quotes.
    RandomSource fresh{[] { return kClockReading; }};
    const FieldInputs settings = settingsOfTheWindow();
    testing::ScriptedDialogs coreDialogs;
    coreDialogs.yesNo = {false};
    FieldGenerator reference(settings, coreDialogs, names, fresh, files);
    // The core turns its scene into file bytes itself, so the file is compared whole, with its
    // quotes and line ends.
    EXPECT_EQ(saved, sceneFileBytes(std::move(reference.run().scene)));
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 6);
    // The six characters are a space, the brace, a space, the closing quote, a carriage return and
    // a line feed.
    EXPECT_EQ(saved.substr(saved.size() - 6), " } \"\r\n");

    // A second save to the same path replaces the first.
    type("Text2", "0");
    saveTo(path);
    const std::string second = readFile(path);
    // A count of 0 makes a single record. The file is now shorter than before, so any rest of the
    // first save would show up as extra lines.
    EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 1);
    EXPECT_THAT(second, ::testing::StartsWith("\" objectelement { \"eobject0\""));
}

struct FailedSaveCase {
    const char* name;
    const char* path;  // "%1" stands for the temporary folder
    // The words between "could not be saved: " and the final full stop, both of which the test
    // adds.
    const char* reason;
};

void PrintTo(const FailedSaveCase& c, std::ostream* os) { *os << c.name; }

class FailedSave : public Form1SaveTest, public ::testing::WithParamInterface<FailedSaveCase> {};

TEST_P(FailedSave, NamesThePathAndTheReason) {
    const QString target = QString::fromUtf8(GetParam().path).replace("%1", dir.path());
    // A neighbour that a failed save must leave alone; it is also the one entry allowed in the
    // folder afterwards.
    writeFile(dir.filePath("keep.txt"), "untouched\r\n");
    saveTo(target);
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_THAT(dialogs.failures[0],
                HasSubstr("could not be saved: " + std::string(GetParam().reason) + "."));
    // A cancelled prompt has no path to name. The others start with a slash, because the temporary
    // folder's path is absolute.
    if (!target.isEmpty()) {
        EXPECT_THAT(dialogs.failures[0], HasSubstr("\"/"));
    }
    EXPECT_EQ(text("Text1"), "Text1");
    EXPECT_EQ(readFile(dir.filePath("keep.txt")), "untouched\r\n");
    // A failed save leaves neither a partial file nor a newly made folder behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"keep.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Paths, FailedSave,
    ::testing::Values(FailedSaveCase{"CancelGivesNoPath", "", "no path was given"},
                      FailedSaveCase{"MissingFolder", "%1/missing/scene.txt",
                                     "No such file or directory"},
                      FailedSaveCase{"PathIsAFolder", "%1", "Filename refers to a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// The save writes the file at the end of a link or a chain of links, or creates the file a
// dangling link names; every link stays a link. A FIFO is refused and stays a FIFO.
TEST_F(Form1SaveTest, SavesThroughLinksAndRefusesAFifo) {
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        // Pairs of a link's name and what it points to. A relative target counts from the folder
        // that holds the link, so "scene.txt" in real/c.txt means real/scene.txt.
        std::vector<std::pair<const char*, const char*>> links;  // the first is saved to
        bool exists;
    } rows[] = {
        {"link", {{"link.txt", "real/scene.txt"}}, true},
        {"chain", {{"a.txt", "b.txt"}, {"b.txt", "real/c.txt"}, {"real/c.txt", "scene.txt"}}, true},
        {"dangling", {{"link.txt", "real/scene.txt"}}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path folder = fs::path(dir.path().toStdString()) / row.name;
        // Made for the dangling row too: only the file is missing there, not its folder.
        fs::create_directories(folder / "real");
        const fs::path target = folder / "real" / "scene.txt";
        if (row.exists) writeFile(QString::fromStdString(target.string()), "old\r\n");
        for (const auto& [name, to] : row.links) fs::create_symlink(to, folder / name);
        saveTo(QString::fromStdString((folder / row.links.front().first).string()));
        ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
        EXPECT_THAT(readFile(QString::fromStdString(target.string())),
                    ::testing::StartsWith("\" objectelement { \"eobject0\""));
        // symlink_status() does not follow links, so this shows that the end of the chain is
        // itself a file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target)));
        for (const auto& [name, to] : row.links) EXPECT_TRUE(fs::is_symlink(folder / name)) << name;
    }
    const std::string pipe = dir.filePath(QStringLiteral("pipe")).toStdString();
    // Opening a FIFO for writing waits until something reads it, and nothing does here, so the
    // refusal has to come before such an open.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    saveTo(QString::fromStdString(pipe));
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_THAT(dialogs.failures[0],
                HasSubstr("\"" + pipe +
                          "\" could not be saved: it is a named pipe (FIFO), not a regular file."));
    EXPECT_TRUE(fs::is_fifo(pipe));
}

TEST_F(Form1SaveTest, SaveThatRunsOutOfRoomKeepsTheOldFileByteForByte) {
    const std::string old = "\" objectelement { \"eobject0\" } \"\r\n";
    writeFile(path, old);
    // 501 records take far more than the 4096 bytes allowed below, so writing has to fail part of
    // the way.
    type("Text2", "500");
    {
        // The limit holds for every file this process writes, so it is kept to this block and
        // lifted before the checks.
        const testing::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        saveTo(path);
    }

    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_THAT(dialogs.failures[0], HasSubstr("could not be saved: File too large."));
    EXPECT_THAT(dialogs.failures[0], HasSubstr("scene.txt\""));
    // The new text must not go straight into the old file, or the failure would leave it cut
    // short.
    EXPECT_EQ(readFile(path), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{"scene.txt"});
    EXPECT_EQ(text("Text1"), "Text1");
}

// ---- The map window's button ----

TEST_F(Form1Test, MapItYourselfOnlyAsksForTheMapWindow) {
    // The button only sends a signal, and the window itself opens nothing; two clicks therefore
    // give two requests.
    QSignalSpy requests(form.get(), &Form1::mapWindowRequested);
    click("Command4");
    click("Command4");
    EXPECT_EQ(requests.count(), 2);
    EXPECT_TRUE(dialogs.prompts.empty());
    EXPECT_EQ(text("Text1"), "Text1");
}

}  // namespace
}  // namespace quillow

namespace quillow {
namespace {

// Options → Save in the Modeller's Layout: the saved file holds the run as an insert writes
// it into a scene, off at first and kept for the next start.
TEST_F(Form1Test, SaveInTheModellersLayoutWritesTheRecordsAsAnInsertDoes) {
    QAction* layout = form->modellerLayoutAction();
    ASSERT_NE(layout, nullptr);
    EXPECT_TRUE(layout->isCheckable());
    EXPECT_FALSE(layout->isChecked());
    form->setFileWriter(&files);
    // Runs one save to the same name and returns what was written. at() throws if the window
    // stored nothing under that name.
    const auto save = [&] {
        dialogs.yesNo = {true};
        dialogs.answers = {"saved"};
        click("Command1");
        EXPECT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
        return files.files.at("saved");
    };
    const std::string quoted = save();
    EXPECT_TRUE(quoted.starts_with("\" objectelement { \"eobject0\"")) << quoted.substr(0, 40);
    layout->trigger();
    // A second window built now already has the option on, so it is stored when toggled and not
    // when the first window closes.
    EXPECT_TRUE(Form1(names, random).modellerLayoutAction()->isChecked());
    const std::string lines = save();
    EXPECT_TRUE(lines.starts_with("  objectelement { \"eobject0\" \"object01\"\r\n    loc { ("))
        << lines.substr(0, 60);
    EXPECT_TRUE(lines.ends_with("\r\n  }\r\n"));
    // The layout is real scene text: it parses back into the six records of a count of 5.
    EXPECT_EQ(scene::RecordSet::parse(std::string(lines)).size(), 6u);
    // Switching it off again checks that this is kept as well, and stops the stored option from
    // reaching later tests, which expect quoted lines.
    layout->trigger();
    EXPECT_FALSE(Form1(names, random).modellerLayoutAction()->isChecked());
}

}  // namespace
}  // namespace quillow
