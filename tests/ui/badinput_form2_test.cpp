// SPDX-License-Identifier: MIT
// Every text box of the map window, and the multiplier typed at its prompt, against hostile
// text: each press of a button that reads the box either does what the window promises or
// shows one message naming the field and the text, and then nothing the user had has
// changed: texts, the name list, the height map, peaksFactor and the caption.
#include "ui/form2.h"

#include "core/failure.h"
#include "core/numbers.h"
#include "heightmap/circlebrush.h"
#include "heightmap/mapgenerator.h"
#include "hostiletexts.h"
#include "scenereader.h"
#include "support/fakes.h"
#include "support/windowdriver.h"
#include "ui/form1.h"
#include "textbox/longlineedit.h"
#include "ui/picturebox.h"
#include "ui/quillowapp.h"
#include "textbox/richtextbox.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace quillow {
namespace {

using ::testing::HasSubstr;
using testing::HostileText;
using testing::hostileTexts;
using testing::parseScene;
using testing::Record;
using S = HostileText::Strict;

// What the user had in both windows.
struct MapWindowState {
    std::map<std::string, std::string> texts;
    std::map<std::string, bool> checks;
    std::vector<std::string> names;
    std::string caption;
    bool hasGrid = false;
    std::int32_t maxX = -1;
    std::int32_t maxY = -1;
    std::vector<std::uint8_t> cells;
    int peaksFactor = 0;
    float pictureWidth = 0;
    float pictureHeight = 0;
    bool pictureShown = false;

    bool operator==(const MapWindowState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const MapWindowState& s) {
    out << "caption " << s.caption << ", peaks " << s.peaksFactor << ", grid " << s.maxX << "x"
        << s.maxY << ", picture " << s.pictureWidth << "x" << s.pictureHeight << "; texts";
    for (const auto& [box, text] : s.texts) out << " " << box << "=" << quoteForMessage(text);
    return out;
}

// The boxes and the values the sweep starts from: the window's own defaults, with a brush,
// a count and a painted map that let every button do its work.
const char* const kWorkingTexts[][2] = {{"txtAlt", "100"}, {"txtRad", "50"}, {"txtMax", "5"}};
constexpr const char* kMultiplier = "1";

class MapWindowFixture : public ::testing::Test, protected testing::WindowDriver {
  protected:
    QuillowApp app{[] { return std::uint64_t{42}; }};
    testing::ScriptedDialogs dialogs;
    Form2* form = nullptr;

    void SetUp() override {
        app.setDialogs(&dialogs);
        app.start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.mainWindow()));
        click("Command4", &app.mainWindow());
        form = app.mapWindow();
        ASSERT_NE(form, nullptr);
        drive(*form);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));

        // A 501 x 501 map: a plateau of 100 over all of it, a hill of 50 pulled into it.
        click("Command3");
        line("txtSmallinator").setText("255");
        line("txtAlt").setText("100");
        line("txtRad").setText("10000");
        press(picture().rect().center());
        line("txtAlt").setText("50");
        line("txtRad").setText("200");
        press(QPoint(5, 5));
        line("txtSmallinator").setText("1");
        for (const auto& [box, text] : kWorkingTexts) line(box).setText(text);
        ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures[0];
        ASSERT_EQ(form->heightMap().heightAt(250, 250), 100);
        form->setWindowTitle(QStringLiteral("Form2"));
    }

    QLineEdit& line(const std::string& name) { return control<QLineEdit>(name); }
    PictureBox& picture() { return control<PictureBox>("Picture1"); }
    std::string text1() { return control<LongLineEdit>("Text1").text().toStdString(); }
    std::string dumpText() { return control<RichTextBox>("RichTextBox1").text().toStdString(); }

    // A press at a pixel of Picture1; gives the cell it lands in.
    std::pair<std::int32_t, std::int32_t> press(QPoint pixel) {
        QSignalSpy spy(&picture(), &PictureBox::pressed);
        QTest::mouseClick(&picture(), Qt::LeftButton, Qt::NoModifier, pixel);
        if (spy.count() != 1) return {-1, -1};
        const auto cellOf = [](const QVariant& twips) {
            return static_cast<std::int32_t>(std::nearbyint(twips.toFloat())) / 10;
        };
        return {cellOf(spy[0][0]), cellOf(spy[0][1])};
    }
    void generate(const std::string& answer = kMultiplier) {
        dialogs.answers = {answer};
        click("Command2");
    }

    MapWindowState state() {
        MapWindowState s;
        for (QLineEdit* box : form->findChildren<QLineEdit*>())
            s.texts[box->objectName().toStdString()] = box->text().toStdString();
        s.texts["Text1"] = text1();
        s.texts["RichTextBox1"] = dumpText();
        for (QAbstractButton* box : form->findChildren<QAbstractButton*>())
            if (box->isCheckable()) s.checks[box->objectName().toStdString()] = box->isChecked();
        for (const std::string& name : app.names().names()) s.names.push_back(name);
        s.caption = form->windowTitle().toStdString();
        const HeightMap& map = form->heightMap();
        s.hasGrid = map.hasGrid();
        if (s.hasGrid) {
            s.maxX = map.maxX();
            s.maxY = map.maxY();
            for (const std::int32_t x : map.columns())
                for (std::uint8_t h : map.column(x)) s.cells.push_back(h);
        }
        s.peaksFactor = form->peaksFactor();
        s.pictureWidth = form->pictureSize().width;
        s.pictureHeight = form->pictureSize().height;
        s.pictureShown = !picture().isHidden();
        return s;
    }
};

// ---- The table of boxes and the buttons that read them ----

enum class Button { UpdateMap, GenerateCode, DumpLayout, Press, PeaksChange };

struct MapBox {
    const char* name;
    const char* label;
    const char* workingText;
    Button button;
};

void PrintTo(const MapBox& box, std::ostream* out) { *out << box.name; }

const MapBox kMapBoxes[] = {
    {"Text5", "Field X Size", "500", Button::UpdateMap},
    {"Text5", "Field X Size", "500", Button::GenerateCode},
    {"Text5", "Field X Size", "500", Button::DumpLayout},
    {"Text6", "Field Y Size", "500", Button::UpdateMap},
    {"Text6", "Field Y Size", "500", Button::GenerateCode},
    {"Text6", "Field Y Size", "500", Button::DumpLayout},
    {"txtAlt", "Set to Altitude", "100", Button::Press},
    {"txtRad", "Radius", "50", Button::Press},
    {"txtSmallinator", "Peaks (1=Sharp, 10 = Flat)", "1", Button::PeaksChange},
    {"txtMax", "# of Objects", "5", Button::GenerateCode},
    {"Text3", "Tree Low Size", "0.5", Button::GenerateCode},
    {"Text4", "Tree High Size", "2", Button::GenerateCode},
};

std::string buttonName(Button b) {
    switch (b) {
        case Button::UpdateMap:
            return "UpdateMap";
        case Button::GenerateCode:
            return "GenerateCode";
        case Button::DumpLayout:
            return "Command5";
        case Button::Press:
            return "Press";
        case Button::PeaksChange:
            return "Change";
    }
    return "";
}

// A failure's expected reason, after the field and the quoted text.
using Reason = std::optional<std::string>;

constexpr const char* kNotANumber = "is not a number.";
constexpr const char* kTooLarge = "is too large a number.";
constexpr const char* kNot32Bits = "does not fit in a 32-bit integer (-2147483648 to 2147483647).";

double rounded(double v) { return std::nearbyint(v); }
bool fits32(double v) { return rounded(v) >= -2147483648.0 && rounded(v) <= 2147483647.0; }

// The strict reading of a field size, as "Update Map" and the dump make it.
Reason strictReason(const HostileText& row, bool to32Bits) {
    if (row.strict == S::NotANumber) return kNotANumber;
    if (row.strict == S::TooLarge) return kTooLarge;
    if (to32Bits && !fits32(row.strictValue)) return kNot32Bits;
    return std::nullopt;
}

class MapSweep : public MapWindowFixture,
                 public ::testing::WithParamInterface<std::tuple<MapBox, HostileText>> {
  protected:
    const MapBox& box() { return std::get<0>(GetParam()); }
    const HostileText& row() { return std::get<1>(GetParam()); }

    // Puts the row's text into the box: typed, or in one change where each keystroke would
    // be a change of its own (the peaks box acts on every one).
    void enter() {
        QLineEdit& target = line(box().name);
        if (box().button == Button::PeaksChange && row().entry == HostileText::Entry::Typed) {
            target.selectAll();
            target.insert(testing::toQString(row().text));
        } else {
            testing::enterText(target, row());
        }
    }

    void expectOneMessage(const std::string& reason) {
        ASSERT_EQ(dialogs.failures.size(), 1u);
        EXPECT_THAT(dialogs.failures[0], HasSubstr("\"" + std::string(box().label) + "\""));
        EXPECT_THAT(dialogs.failures[0], HasSubstr(quoteForMessage(row().text) + " " + reason))
            << dialogs.failures[0];
    }
};

TEST_P(MapSweep, DoesItsActionOrNamesTheFieldAndText) {
    enter();
    ASSERT_TRUE(line(box().name).text().toStdString() == row().text)
        << "the box holds " << quoteForMessage(line(box().name).text().toStdString());
    const MapWindowState before = state();
    MapWindowState after = before;
    const HeightMap& map = form->heightMap();
    Reason failure;

    switch (box().button) {
        case Button::UpdateMap: {
            failure = strictReason(row(), false);
            if (!failure && row().strictValue < 0)
                failure = "is negative; a field size must be 0 or more.";
            if (!failure && !fits32(row().strictValue)) failure = kNot32Bits;
            click("Command3");
            if (failure) break;
            const bool alongX = std::string(box().name) == "Text5";
            const auto last = static_cast<std::int32_t>(rounded(row().strictValue));
            after.maxX = alongX ? last : 500;
            after.maxY = alongX ? 500 : last;
            after.cells.assign(static_cast<std::size_t>(after.maxX + 1) * (after.maxY + 1), 0);
            const auto twips = static_cast<float>(row().strictValue * 10) + 0.0f;
            (alongX ? after.pictureWidth : after.pictureHeight) = twips;
            // "Show Heights" reads the picture's new size; a fresh map shows black.
            click("Command1");
            ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures[0];
            break;
        }
        case Button::GenerateCode: {
            const std::string field = box().name;
            const bool size = field == "Text5" || field == "Text6";
            std::optional<double> count = 5;
            if (size) {
                failure = strictReason(row(), false);
                // The largest draw must reach cell 0; past 2^16 nearly every draw overflows.
                if (!failure && !(rounded(row().strictValue * (1 - 0x1p-24) - 1) >= 0))
                    failure = "leaves no ";
                if (!failure && row().strictValue >= 65536) failure = "gives the cell index ";
            } else if (!row().lenient) {
                failure = kTooLarge;
            } else if (field == "txtMax") {
                count = *row().lenient > 0 ? std::ceil(*row().lenient) : 0;
                if (*count > 1e9) failure = "asks for ";
            }
            generate();
            if (failure) break;
            ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures[0];
            const auto records = static_cast<long>(*count);
            after.texts["Text1"] = text1();
            if (records > 0) after.caption = std::to_string((records - 1) / 100 * 100);
            if (records > 1000) {
                EXPECT_THAT(text1(), HasSubstr("\"eobject" + std::to_string(records - 1) +
                                               "\" \"object01\""));
                EXPECT_THAT(text1(), ::testing::Not(
                                         HasSubstr("\"eobject" + std::to_string(records) + "\"")));
                break;
            }
            const std::vector<Record> parsed = parseScene(text1());
            ASSERT_EQ(static_cast<long>(parsed.size()), records);
            const double low = field == "Text3" ? *row().lenient : 0.5;
            const double high = field == "Text4" ? *row().lenient : 2;
            const double fieldX = field == "Text5" ? row().strictValue : 500;
            const double fieldY = field == "Text6" ? row().strictValue : 500;
            for (const Record& r : parsed) {
                SCOPED_TRACE("eobject" + std::to_string(r.number));
                ASSERT_TRUE(r.altitude.has_value());
                // Cells inside the grid and below the size text; x and y at most one more.
                EXPECT_TRUE(testing::between(r.x, 0, std::min(fieldX, 501.0))) << r.x;
                EXPECT_TRUE(testing::between(r.y, 0, std::min(fieldY, 501.0))) << r.y;
                EXPECT_TRUE(testing::between(*r.altitude, 50, 100)) << *r.altitude;
                EXPECT_TRUE(testing::between(r.scale, low, low + high)) << r.scale;
            }
            break;
        }
        case Button::DumpLayout: {
            failure = strictReason(row(), true);
            click("Command5");
            if (failure) break;
            // Columns up to the whole part of the size, as far as the grid reaches.
            const bool alongX = std::string(box().name) == "Text5";
            const double v = row().strictValue;
            const std::int32_t lastAlong =
                v < 0 ? -1 : static_cast<std::int32_t>(std::min(std::floor(v), 500.0));
            const std::int32_t lastX = alongX ? lastAlong : 500;
            const std::int32_t lastY = alongX ? 500 : lastAlong;
            std::string expected;
            for (const std::int32_t x : IndexRange(lastX))
                for (const std::int32_t y : IndexRange(lastY))
                    expected += "(" + std::to_string(x) + " " + std::to_string(map.heightAt(x, y)) +
                                " " + std::to_string(y) + ") ";
            EXPECT_TRUE(dumpText() == expected)
                << quoteForMessage(dumpText(), 200) << " for " << lastX << ", " << lastY;
            after.texts["RichTextBox1"] = expected;
            // The caption counts the columns also when they hold no row.
            if (lastX >= 0) after.caption = std::to_string(lastX);
            break;
        }
        case Button::Press: {
            // Acted on when both texts are numbers and the altitude is at most 255 (and, by
            // this program's choice, at least -0.5, the lowest with a grey and a height).
            const bool altitude = std::string(box().name) == "txtAlt";
            const bool numeric = row().strict == S::Number;
            const double alt = altitude ? row().strictValue : 100;
            const bool acted = numeric && alt <= 255 && alt >= -0.5;
            if (acted && !altitude && !fits32(row().strictValue)) failure = kNot32Bits;
            const auto [cx, cy] = press(QPoint(40, 40));
            ASSERT_GE(cx, 0);
            if (failure || !acted) break;
            const std::int32_t r =
                altitude ? 5 : static_cast<std::int32_t>(rounded(row().strictValue)) / 10;
            if (r <= 0) break;
            ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures[0];
            // The centre takes the altitude, or goes halfway to it from above.
            const double h = rounded(alt);
            const double old = before.cells[static_cast<std::size_t>(cx) * 501 + cy];
            const double centre = old < h ? h : rounded(old - (old - h) / 2);
            EXPECT_EQ(map.heightAt(cx, cy), centre);
            after.cells = state().cells;
            break;
        }
        case Button::PeaksChange: {
            // A number not 0 sets the factor to its value rounded, when that lies in 1..255.
            if (row().strict == S::Number && row().strictValue != 0) {
                const double v = rounded(row().strictValue);
                if (v < 0 || v > 255)
                    failure = "does not fit in a byte (0 to 255).";
                else if (v >= 1)
                    after.peaksFactor = static_cast<int>(v);
            }
            break;
        }
    }

    if (failure) {
        expectOneMessage(*failure);
    } else {
        EXPECT_TRUE(dialogs.failures.empty()) << dialogs.failures[0];
    }
    EXPECT_EQ(state(), after);

    // Still alive and working: with the box back at its value, a run gives its five records.
    line(box().name).setText(box().workingText);
    dialogs.failures.clear();
    generate();
    EXPECT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
    EXPECT_EQ(parseScene(text1()).size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Boxes, MapSweep,
                         ::testing::Combine(::testing::ValuesIn(kMapBoxes),
                                            ::testing::ValuesIn(hostileTexts())),
                         [](const auto& info) {
                             const MapBox& box = std::get<0>(info.param);
                             return std::string(box.name) + "_" + buttonName(box.button) + "_" +
                                    std::get<1>(info.param).name;
                         });

// Each keystroke is a change, and the peaks box acts on every one: typing 300 shows one
// message, at its last digit, and keeps the factor that 30 gave.
TEST_F(MapWindowFixture, PeaksTypedKeyByKeyActOnEveryChange) {
    QLineEdit& peaks = line("txtSmallinator");
    peaks.selectAll();
    QTest::keyClicks(&peaks, "300");
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_EQ(dialogs.failures[0],
              "\"Peaks (1=Sharp, 10 = Flat)\": \"300\" does not fit in a byte (0 to 255).");
    EXPECT_EQ(form->peaksFactor(), 30);
}

// ---- Texts that would not fit in memory once shown ----

struct ShowingRow {
    const char* name;
    const char* button;
    const char* message;  // up to the number of characters
};

void PrintTo(const ShowingRow& row, std::ostream* out) { *out << row.name; }

class TooLargeToShow : public MapWindowFixture, public ::testing::WithParamInterface<ShowingRow> {};

TEST_P(TooLargeToShow, IsRefusedBeforeTheBoxCopiesIt) {
    line("txtMax").setText("1000");
    form->setMemoryLimit(100000);  // well below what 1000 records or 251001 cells take
    const MapWindowState before = state();
    dialogs.answers = {kMultiplier};
    click(GetParam().button);
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_THAT(dialogs.failures[0],
                ::testing::MatchesRegex(std::string(GetParam().message) +
                                        " of [0-9]+ characters would need about [0-9.]+ [KM]B "
                                        "of memory to show, and 100.0 KB is free\\."));
    // Text1 and RichTextBox1 among the rest; the caption keeps the progress, as after any
    // run or dump.
    MapWindowState after = before;
    after.caption = state().caption;
    EXPECT_EQ(state(), after);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, TooLargeToShow,
    ::testing::Values(ShowingRow{"SceneText", "Command2", "\"Text1\": the scene text"},
                      ShowingRow{"DumpLayout", "Command5", "\"RichTextBox1\": the point dump"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The multiplier, typed at the prompt of "Generate Code!" ----

class MultiplierSweep : public MapWindowFixture,
                        public ::testing::WithParamInterface<HostileText> {};

TEST_P(MultiplierSweep, IsTheNumberTheAnswerBeginsWithRounded) {
    const HostileText& row = GetParam();
    const MapWindowState before = state();
    generate(row.text);
    ASSERT_EQ(dialogs.prompts.size(), 1u);
    EXPECT_EQ(dialogs.prompts[0].prompt, kMultiplierPrompt);

    Reason failure;
    if (!row.lenient)
        failure = kTooLarge;
    else if (rounded(*row.lenient) < -32768 || rounded(*row.lenient) > 32767)
        failure = "does not fit in a 16-bit integer (-32768 to 32767).";
    if (failure) {
        ASSERT_EQ(dialogs.failures.size(), 1u);
        EXPECT_THAT(
            dialogs.failures[0],
            HasSubstr("\"Altitude Multiplier\": " + quoteForMessage(row.text) + " " + *failure));
        EXPECT_EQ(state(), before);
        return;
    }
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures[0];
    const double m = rounded(*row.lenient);
    const std::vector<Record> records = parseScene(text1());
    ASSERT_EQ(records.size(), 5u);
    for (const Record& r : records) {
        // Every cell is between 50 and 100 high.
        ASSERT_TRUE(r.altitude.has_value());
        EXPECT_TRUE(testing::between(*r.altitude, 50 * m, 100 * m)) << *r.altitude;
        if (m != 0) {
            EXPECT_EQ(std::fmod(*r.altitude, m), 0) << *r.altitude;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, MultiplierSweep, ::testing::ValuesIn(hostileTexts()),
                         [](const auto& info) { return info.param.name; });

// ---- Maps whose last cell lies at the end of an index type ----

struct LargestMap {
    const char* name;
    const char* fieldX;
    const char* fieldY;
    bool fits;      // the grid can be had here (a few GB at most, given lazily)
    bool dumpFits;  // its dump can be shown
};

void PrintTo(const LargestMap& m, std::ostream* out) { *out << m.name; }

class LargestMaps : public MapWindowFixture, public ::testing::WithParamInterface<LargestMap> {
  protected:
    // One action: nothing or the one message it is allowed, and the window answers after it.
    std::string act(const std::function<void()>& action) {
        dialogs.failures.clear();
        action();
        EXPECT_LE(dialogs.failures.size(), 1u);
        return dialogs.failures.empty() ? std::string() : dialogs.failures[0];
    }
};

// "Update Map" with the sizes, then each button: a press, "Show Heights", Command5,
// "Generate Code!" (multiplier 200), and "Update Map" again. Each ends in its result or one
// message naming the field, and the window goes on working.
TEST_P(LargestMaps, EveryButtonEndsInItsResultOrAMessage) {
    const LargestMap& m = GetParam();
    line("Text5").setText(QString::fromLatin1(m.fieldX));
    line("Text6").setText(QString::fromLatin1(m.fieldY));
    const std::int32_t maxX = std::stoi(m.fieldX);
    const std::int32_t maxY = std::stoi(m.fieldY);

    const std::string updated = act([&] { click("Command3"); });
    const HeightMap& map = form->heightMap();
    if (!m.fits) {
        EXPECT_THAT(updated, HasSubstr("more than this computer has free"));
        EXPECT_EQ(map.maxX(), 500) << "the old grid stays";
    } else {
        ASSERT_EQ(updated, "");
        ASSERT_EQ(map.maxX(), maxX);
        ASSERT_EQ(map.maxY(), maxY);

        line("txtAlt").setText("100");
        line("txtRad").setText("50");
        // (A null point would press the widget's centre.)
        std::pair<std::int32_t, std::int32_t> hit;
        EXPECT_EQ(act([&] { hit = press(QPoint(1, 1)); }), "");
        if (map.contains(hit.first, hit.second)) {
            EXPECT_EQ(map.heightAt(hit.first, hit.second), 100) << "the press's centre";
        } else {
            EXPECT_GT(map.heightAt(0, 0), 0) << "the press's edge";
        }
        // Drawn, or refused whole when the picture's heights would not fit in memory.
        const std::string shown = act([&] { click("Command1"); });
        if (!shown.empty()) {
            EXPECT_THAT(shown, HasSubstr("Showing the heights"));
        }

        const std::string dumped = act([&] { click("Command5"); });
        if (m.dumpFits) {
            EXPECT_EQ(dumped, "");
            const std::string last = "(" + std::string(m.fieldX) + " " +
                                     std::to_string(map.heightAt(maxX, maxY)) + " " + m.fieldY +
                                     ") ";
            const std::string dump = dumpText();
            EXPECT_EQ(dump.substr(dump.size() - std::min(dump.size(), last.size())), last);
        } else {
            EXPECT_THAT(dumped, ::testing::MatchesRegex(".*[Pp]oint dump.*"));
        }

        // An index beyond 16 bits is the size's fault, named as such, never a cell's.
        const std::string generated = act([&] { generate("200"); });
        if (generated.empty()) {
            EXPECT_EQ(parseScene(text1()).size(), 5u);
        } else {
            EXPECT_THAT(generated, ::testing::AnyOf(HasSubstr("\"Field X Size\""),
                                                    HasSubstr("\"Field Y Size\"")));
            EXPECT_THAT(generated, ::testing::Not(HasSubstr("Cell (")));
        }
        if (maxX > 65535) {
            EXPECT_THAT(generated, HasSubstr("\"Field X Size\" \"" + std::string(m.fieldX) +
                                             "\" gives the cell index "));
            EXPECT_THAT(generated, HasSubstr("does not fit in a 16-bit integer"));
        }

        EXPECT_EQ(act([&] { click("Command3"); }), "");
        EXPECT_EQ(map.maxX(), maxX);
        EXPECT_EQ(map.heightAt(0, 0), 0) << "a fresh map";
    }

    // Still alive and working.
    line("Text5").setText("500");
    line("Text6").setText("500");
    EXPECT_EQ(act([&] { click("Command3"); }), "");
    EXPECT_EQ(act([&] { generate(); }), "");
    EXPECT_EQ(parseScene(text1()).size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, LargestMaps,
    ::testing::Values(LargestMap{"OneCell", "0", "0", true, true},
                      LargestMap{"TwoByTwo", "1", "1", true, true},
                      LargestMap{"Int16Last", "32767", "0", true, true},
                      LargestMap{"Int16PastLast", "32768", "1", true, true},
                      LargestMap{"Uint16Last", "65535", "0", true, true},
                      LargestMap{"Int16LastSquare", "32767", "32767", true, false},
                      LargestMap{"Int32LastColumns", "2147483647", "0", true, false},
                      LargestMap{"Int32LastRows", "0", "2147483647", true, false},
                      LargestMap{"Int32LastBoth", "2147483647", "2147483647", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillow
