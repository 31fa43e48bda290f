// SPDX-License-Identifier: MIT
// Every text box of the main window, and every prompt answer it reads, against hostile text:
// each run either does what the window promises or shows one message naming the field and
// the text, and then nothing the user had has changed.
#include "ui/form1.h"

#include "core/failure.h"
#include "field/fieldgenerator.h"
#include "hostiletexts.h"
#include "scenereader.h"
#include "support/fakes.h"
#include "support/windowdriver.h"
#include "textbox/scenetextedit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace quillow {
namespace {

using testing::between;
using ::testing::HasSubstr;
using testing::HostileText;
using testing::hostileTexts;
using testing::parseScene;
using testing::Record;

// ---- The window and what the user had ----

struct WindowState {
    // Keyed by control name. A std::map keeps the keys sorted, so two printed states list their
    // boxes in the same order and can be compared by eye.
    std::map<std::string, std::string> texts;
    std::map<std::string, bool> checks;
    std::vector<std::string> listLines;
    std::vector<std::string> names;
    std::string caption;

    // Compares all five members, so a test that expects an unchanged window also fails on a
    // changed check box or list line.
    bool operator==(const WindowState&) const = default;
};

// GoogleTest prints both sides of a failed EXPECT_EQ through this. It shows the caption, texts and
// names; checks and list lines take part in the comparison but not in the printout.
std::ostream& operator<<(std::ostream& out, const WindowState& s) {
    out << "caption " << s.caption << "; texts";
    for (const auto& [box, text] : s.texts) out << " " << box << "=" << quoteForMessage(text);
    out << "; names";
    for (const auto& name : s.names) out << " " << quoteForMessage(name);
    return out;
}

// GoogleTest builds a new fixture for each test, so names, scripted answers and written files
// start fresh. The form is declared last and so destroyed first, while the names, random source,
// dialogs and file writer it was given still exist.
class Form1Fixture : public ::testing::Test, protected testing::WindowDriver {
  protected:
    ObjectNameList names;
    // The function handed to the source returns the same value on each call, so nothing taken from
    // the clock or the system can vary a run.
    RandomSource random{[] { return std::uint64_t{42}; }};
    testing::ScriptedDialogs dialogs;
    testing::MemoryFileWriter files;
    std::unique_ptr<Form1> form;

    void SetUp() override {
        form = std::make_unique<Form1>(names, random);
        form->setDialogs(&dialogs);
        form->setFileWriter(&files);
        drive(*form);
        form->show();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // Takes a copy of what a refused run must leave alone. The controls are listed by hand, so a
    // box or check added to the window is not covered until its name is added here.
    WindowState state() {
        WindowState s;
        for (const char* box : {"Text1", "Text2", "Text3", "Text4", "Text5", "Text6", "txtZ"})
            s.texts[box] = text(box);
        for (const char* box : {"Check1", "Check2", "Check3", "Check4", "chkAltitude", "optSine",
                                "OptPara", "optx3", "optParaHill"})
            s.checks[box] = control<QAbstractButton>(box).isChecked();
        auto& list = control<QListWidget>("List1");
        for (int i = 0; i < list.count(); ++i)
            s.listLines.push_back(list.item(i)->text().toStdString());
        for (const std::string& name : names.names()) s.names.push_back(name);
        s.caption = form->windowTitle().toStdString();
        return s;
    }

    // Still alive and still working: with the box back at its default, a run gives the six
    // records of the default count.
    void expectDefaultRunWorks(const std::string& box, const std::string& defaultText) {
        control<QLineEdit>(box).setText(testing::toQString(defaultText));
        dialogs.failures.clear();
        dialogs.answers.clear();
        // Answers No to the question about saving, so the records land in Text1, where they are
        // counted below.
        dialogs.yesNo = {false};
        click("Command1");
        // The streamed part is evaluated just when the expectation fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(dialogs.failures.empty()) << dialogs.failures.front();
        EXPECT_EQ(parseScene(text("Text1")).size(), 6u);
    }
};

// ---- Generate Field, one text box at a time ----

enum class Reads { Count, FieldX, FieldY, ZSize, LowSize, HighSize };

struct Form1Box {
    const char* name;
    const char* label;  // the field as the message names it
    const char* defaultText;
    // Says which quantity of the run the box sets. It picks the conversion in expectedOutcome
    // (strict for Count, lenient for the rest) and the range that the sweep widens or moves.
    Reads reads;
};

// Without this GoogleTest would print the parameter as raw bytes.
void PrintTo(const Form1Box& box, std::ostream* out) { *out << box.name; }

const Form1Box kForm1Boxes[] = {
    {"Text2", "# of Trees", "5", Reads::Count},
    {"Text3", "Tree Low Size", "0.5", Reads::LowSize},
    {"Text4", "Tree High Size", "2", Reads::HighSize},
    {"Text5", "Field X Size", "500", Reads::FieldX},
    {"Text6", "Field Y Size", "500", Reads::FieldY},
    {"txtZ", "Field Z Size", "Text7", Reads::ZSize},  // enabled by "Use Z Plane"
};

// What a run with the row's text in the box gives: a failure's reason, or the records.
struct Outcome {
    // Empty means the run succeeds. Otherwise it holds the end of the message, which follows the
    // quoted text and a space.
    std::optional<std::string> failure;
    long records = 6;
    double value = 0;  // the box's number, for the checks of the records
};

// Works out the result from the row alone, without asking the window, so the sweep compares two
// separate calculations. An empty lenient value means the number was too large; a lenient
// conversion has no "not a number" result, while the count has both failures.
Outcome expectedOutcome(const Form1Box& box, const HostileText& row) {
    using S = HostileText::Strict;
    Outcome o;
    if (box.reads != Reads::Count) {
        if (!row.lenient)
            o.failure = "is too large a number.";
        else
            o.value = *row.lenient;
        return o;
    }
    // The count is converted strictly into a 32-bit integer M; records k = 0, 1, ... while k
    // is at most both M and the number.
    switch (row.strict) {
        case S::NotANumber:
            o.failure = "is not a number.";
            return o;
        case S::TooLarge:
            o.failure = "is too large a number.";
            return o;
        case S::Number:
            break;
    }
    const double v = row.strictValue;
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double m = std::nearbyint(v);
    // The range is tested after rounding, so 2147483647.4 still fits while 2147483647.5 rounds up
    // to 2147483648 and is refused.
    if (m < -2147483648.0 || m > 2147483647.0) {
        o.failure = "does not fit in a 32-bit integer (-2147483648 to 2147483647).";
        return o;
    }
    // Both limits count, and k starts at 0, hence the + 1. For 2.6, m is 3 and the smaller limit
    // 2.6 allows k = 0, 1, 2: three records. For 2.4, m is 2, again three. For -0.4, m is minus
    // zero, but v < 0 already gives none.
    o.records = v < 0 || m < 0 ? 0 : static_cast<long>(std::floor(std::min(v, m))) + 1;
    return o;
}

constexpr long kMostRecordsShown = 1000;  // more go to a file, which is cheaper to check

// Each case pairs one box with one hostile text; the other boxes keep their defaults.
class Form1Sweep : public Form1Fixture,
                   public ::testing::WithParamInterface<std::tuple<Form1Box, HostileText>> {};

TEST_P(Form1Sweep, GenerateFieldDoesItsRunOrNamesTheFieldAndText) {
    const auto& [box, row] = GetParam();
    // The Z box accepts input just while this is checked; the assertion below catches a box that
    // is still disabled.
    if (box.reads == Reads::ZSize) click("Check4");
    ASSERT_TRUE(control<QLineEdit>(box.name).isEnabled());
    testing::enterText(control<QLineEdit>(box.name), row);
    // Proves that the box took the text whole, since a line edit that altered it would make the
    // run test something else. Comparing inside ASSERT_TRUE lets the message show both texts
    // quoted.
    ASSERT_TRUE(text(box.name) == row.text) << "the box holds " << quoteForMessage(text(box.name))
                                            << " after entering " << quoteForMessage(row.text);

    // Taken after the text is entered, so a refused run must also leave the bad text standing in
    // its box.
    const WindowState before = state();
    const Outcome expected = expectedOutcome(box, row);
    const bool toFile = expected.records > kMostRecordsShown;
    dialogs.yesNo = {toFile};
    dialogs.answers = {"scene.txt"};
    click("Command1");

    if (expected.failure) {
        ASSERT_EQ(dialogs.failures.size(), 1u);
        const std::string& message = dialogs.failures[0];
        EXPECT_THAT(message, HasSubstr("\"" + std::string(box.label) + "\""));
        // Quoted text and reason are matched as one piece, so the message has to put the reason
        // right after the text it complains about.
        EXPECT_THAT(message, HasSubstr(quoteForMessage(row.text) + " " + *expected.failure));
        // A refusal comes before the question about saving and before any write.
        EXPECT_TRUE(dialogs.questions.empty());
        EXPECT_EQ(files.writes, 0);
        EXPECT_EQ(state(), before);
    } else {
        ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures[0];
        // The question is asked once even when the run gives no records.
        EXPECT_EQ(dialogs.questions.size(), 1u);
        // Starts from the old state and changes just what a good run may change. A run saved to a
        // file leaves the texts untouched here, so Text1 must still hold its old content.
        WindowState after = before;
        // Integer division rounds the last record's number down to a hundred: 6 records give 5 /
        // 100 * 100 = 0, and 250 give 249 / 100 * 100 = 200. With no records the caption is never
        // set.
        after.caption = expected.records == 0 ? before.caption
                                              : std::to_string((expected.records - 1) / 100 * 100);
        if (toFile) {
            const std::string& saved = files.files.at("scene.txt");
            // getline removes the line feed and leaves the carriage return, so the ending checked
            // below also proves that lines end in CR LF.
            std::istringstream lines(saved);
            long k = 0;
            for (std::string line; std::getline(lines, line); ++k) {
                ASSERT_THAT(line, ::testing::StartsWith("\" objectelement { \"eobject" +
                                                        std::to_string(k) + "\""));
                ASSERT_THAT(line, ::testing::EndsWith(" } \"\r"));
            }
            EXPECT_EQ(k, expected.records);
        } else {
            // The new text is accepted as it stands here because its records are checked one by
            // one below.
            after.texts["Text1"] = text("Text1");
            const std::vector<Record> records = parseScene(text("Text1"));
            ASSERT_EQ(static_cast<long>(records.size()), expected.records);
            const double v = expected.value;
            for (std::size_t k = 0; k < records.size(); ++k) {
                const Record& r = records[k];
                SCOPED_TRACE("eobject" + std::to_string(k));
                EXPECT_EQ(r.number, static_cast<long>(k));
                EXPECT_EQ(r.name, "object01");
                const double x = box.reads == Reads::FieldX ? v : 500;
                const double y = box.reads == Reads::FieldY ? v : 500;
                // Positions are centred on zero, and fabs keeps the bounds in order for a negative
                // size: both 500 and -500 give -250 to 250.
                EXPECT_TRUE(between(r.x, -std::fabs(x) / 2, std::fabs(x) / 2)) << r.x;
                EXPECT_TRUE(between(r.y, -std::fabs(y) / 2, std::fabs(y) / 2)) << r.y;
                if (box.reads == Reads::ZSize) {
                    ASSERT_TRUE(r.altitude.has_value());
                    EXPECT_TRUE(between(*r.altitude, 0, v)) << *r.altitude;
                } else {
                    EXPECT_FALSE(r.altitude.has_value());
                }
                const double low = box.reads == Reads::LowSize ? v : 0.5;
                const double high = box.reads == Reads::HighSize ? v : 2;
                // The high size is added to the low one and is not itself the upper bound: the
                // defaults 0.5 and 2 allow scales from 0.5 to 2.5.
                EXPECT_TRUE(between(r.scale, low, low + high)) << r.scale;
            }
        }
        EXPECT_EQ(state(), after);
    }
    // Check4 is still on after a Z case, so the box is read again; it gets a plain "0" instead of
    // the "Text7" it starts with.
    expectDefaultRunWorks(box.name, box.reads == Reads::ZSize ? "0" : box.defaultText);
}

std::string rowName(const HostileText& row) { return row.name; }

INSTANTIATE_TEST_SUITE_P(Boxes, Form1Sweep,
                         ::testing::Combine(::testing::ValuesIn(kForm1Boxes),
                                            ::testing::ValuesIn(hostileTexts())),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    rowName(std::get<1>(info.param));
                         });

// ---- Counts whose records could not be held ----

class CountBeyondMemory : public Form1Fixture, public ::testing::WithParamInterface<const char*> {};

// No memory limit is set here, so the free memory in the message is the window's own figure and
// the pattern leaves the number and unit open.
TEST_P(CountBeyondMemory, IsRefusedBeforeAnyRecordWithTheMemoryItNeeds) {
    control<QLineEdit>("Text2").setText(GetParam());
    const WindowState before = state();
    click("Command1");
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_THAT(
        dialogs.failures[0],
        ::testing::StartsWith("\"# of Trees\": " + quoteForMessage(GetParam()) + " asks for "));
    // MatchesRegex must match the whole message, hence the leading ".*" for the part already
    // checked above.
    EXPECT_THAT(dialogs.failures[0],
                ::testing::MatchesRegex(".* records, which need at least "
                                        "[0-9.]+ [GT]B of memory; this "
                                        "computer has [0-9.]+ [KMGT]?B free\\."));
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_EQ(state(), before);
}

INSTANTIATE_TEST_SUITE_P(Counts, CountBeyondMemory,
                         ::testing::Values("2147483647", "2e9", "2147483647.4"));

// A run that fits, whose text would not fit once shown, though its shortest text would:
// Text1 keeps its text and the message says how to get the records.
TEST_F(Form1Fixture, TextTooLargeToShowIsRefusedBeforeItIsCopied) {
    control<QLineEdit>("Text2").setText("9999");
    // A fifth more than the shortest possible text would need: enough to pass the check made
    // before the run, too little for the real text, whose numbers are longer.
    const auto limit =
        static_cast<std::uint64_t>(1.2 * static_cast<double>(leastTextCharacters(10000, 8)) *
                                   Form1::kShowingBytesPerCharacter);
    // Guards the setup: the run itself must fit, or the refusal would be about building the
    // records and not about showing them.
    ASSERT_GT(limit, runBytes(10000, 8));
    form->setMemoryLimit(limit);
    const WindowState before = state();
    dialogs.yesNo = {false};
    click("Command1");
    ASSERT_EQ(dialogs.failures.size(), 1u);
    EXPECT_THAT(dialogs.failures[0],
                ::testing::MatchesRegex("\"Text1\": the scene text of [0-9]+ characters would "
                                        "need about [0-9.]+ MB of memory to show, and " +
                                        describeBytes(static_cast<double>(limit)) +
                                        " is free; answer Yes to save it to a file instead\\."));
    WindowState after = before;
    // The records were built before the text proved too large, so the caption has moved: the last
    // is number 9999, which rounds down to 9900.
    after.caption = "9900";
    EXPECT_EQ(state(), after);

    // The same run saved needs no more than the run.
    dialogs.yesNo = {true};
    dialogs.answers = {"scene.txt"};
    click("Command1");
    // The list is not cleared between the two clicks, so a size of 1 means that the second run
    // added no failure.
    EXPECT_EQ(dialogs.failures.size(), 1u);
    EXPECT_EQ(files.writes, 1);
}

// A run whose text could not be shown even with every number a single digit says so before
// it draws a record, and offers the file instead.
TEST_F(Form1Fixture, RunTooLargeToShowAsksToSaveBeforeItIsBuilt) {
    control<QLineEdit>("Text2").setText("9999");
    // Leaves a million bytes beyond the run itself, too little to show even the shortest text, so
    // the window can decide before it builds anything.
    const std::uint64_t limit = runBytes(10000, 8) + 1000000;
    form->setMemoryLimit(limit);
    const WindowState before = state();
    const std::string question =
        "\"# of Trees\": \"9999\" gives 10000 records, too many to show in the text box "
        "(showing them would need at least " +
        describeBytes(static_cast<double>(leastTextCharacters(10000, 8)) *
                      Form1::kShowingBytesPerCharacter) +
        " of memory, and " + describeBytes(static_cast<double>(limit)) +
        " is free). Would you like to save them to a file instead?";
    dialogs.yesNo = {false};
    click("Command1");
    EXPECT_EQ(dialogs.questions, std::vector<std::string>{question});
    EXPECT_TRUE(dialogs.failures.empty());
    EXPECT_TRUE(dialogs.prompts.empty());
    // After No the caption has not moved either, which shows that no records were built.
    EXPECT_EQ(state(), before);

    dialogs.yesNo = {true};
    dialogs.answers = {"scene.txt"};
    click("Command1");
    // Questions pile up over both clicks: each run asked this one question, and it took the place
    // of the usual one about saving.
    EXPECT_EQ(dialogs.questions, (std::vector<std::string>{question, question}));
    ASSERT_EQ(dialogs.prompts.size(), 1u);
    EXPECT_EQ(dialogs.prompts[0].prompt, kSavePathPrompt);
    EXPECT_TRUE(dialogs.failures.empty());
    ASSERT_EQ(files.files.count("scene.txt"), 1u);
    const std::string& saved = files.files.at("scene.txt");
    EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 10000);
    WindowState after = before;
    after.caption = "9900";
    EXPECT_EQ(state(), after);
}

// ---- The surface's divisor, typed at its prompt ----

constexpr const char* kHillPrompt =
    "how much do you want to shrink your hill vertically by? Recommended: 100-300";

class DivisorSweep : public Form1Fixture, public ::testing::WithParamInterface<HostileText> {};

TEST_P(DivisorSweep, ANumberIsTheDivisorAnythingElseAsksAgain) {
    const HostileText& row = GetParam();
    click("Check4");
    click("chkAltitude");
    click("optParaHill");
    const WindowState before = state();
    // The second answer is used just when the first is turned down, so each row ends with a usable
    // divisor or a zero.
    dialogs.answers = {row.text, "200"};
    dialogs.yesNo = {false};
    click("Command1");

    const bool number = row.strict == HostileText::Strict::Number;
    // A number too large to hold counts as no number here and also brings the prompt back.
    ASSERT_EQ(dialogs.prompts.size(), number ? 1u : 2u);
    for (const auto& prompt : dialogs.prompts) EXPECT_EQ(prompt.prompt, kHillPrompt);
    const double divisor = number ? row.strictValue : 200;
    // Also true for minus zero, so a text such as "-0" would take this branch.
    if (divisor == 0) {
        // The hill divides by it at the first record.
        ASSERT_EQ(dialogs.failures.size(), 1u);
        EXPECT_THAT(dialogs.failures[0], HasSubstr("\"Parabolic Hill\""));
        EXPECT_THAT(dialogs.failures[0], HasSubstr(quoteForMessage(row.text)));
        EXPECT_TRUE(dialogs.questions.empty());
        EXPECT_EQ(state(), before);
        return;
    }
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures[0];
    const std::vector<Record> records = parseScene(text("Text1"));
    ASSERT_EQ(records.size(), 6u);
    for (const Record& r : records) {
        ASSERT_TRUE(r.altitude.has_value());
        // The hill is highest at the centre and falls with the squared distance: x = 30, y = 40
        // and divisor 200 give 2500 / -200 = -12.5. A negative divisor turns it into a bowl.
        const double hill = (r.x * r.x + r.y * r.y) / -divisor;
        // The tolerance is relative for large heights and stays at 1e-9 for those below 1, where a
        // relative one would shrink towards zero.
        EXPECT_NEAR(*r.altitude, hill, 1e-9 * std::max(1.0, std::fabs(hill)));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, DivisorSweep, ::testing::ValuesIn(hostileTexts()),
                         [](const auto& info) { return rowName(info.param); });

// ---- Names typed at "Add Object to Field" and "Change Object01" ----

class NameSweep : public Form1Fixture, public ::testing::WithParamInterface<HostileText> {};

// A record holds no control character, so a name with one is refused at either prompt and
// the list stays as it was; every other answer is stored and listed unchanged.
TEST_P(NameSweep, EveryAnswerIsStoredAndListedUnchanged) {
    const HostileText& row = GetParam();
    // The same text answers both prompts, first for the added name and then for the changed one.
    dialogs.answers = {row.text, row.text};
    click("Command2");
    click("Command3");
    // The length 2 is needed: built from the bare literal, the string would end at the NUL and the
    // search would look for the newline alone.
    if (row.text.find_first_of(std::string("\n\0", 2)) != std::string::npos) {
        ASSERT_EQ(dialogs.failures.size(), 2u);
        EXPECT_TRUE(dialogs.failures[0].starts_with("\"Add Object to Field\": The name "))
            << dialogs.failures[0];
        EXPECT_TRUE(dialogs.failures[1].starts_with("\"Change Object01\": The name "))
            << dialogs.failures[1];
        // The store starts with "object01" while the list box starts empty, so these are the
        // untouched values of both.
        ASSERT_EQ(names.count(), 1);
        EXPECT_EQ(names.names()[0], "object01");
        EXPECT_EQ(control<QListWidget>("List1").count(), 0);
        return;
    }
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures[0];
    ASSERT_EQ(names.count(), 2);
    EXPECT_EQ(names.names()[0], row.text);
    EXPECT_EQ(names.names()[1], row.text);
    const auto& list = control<QListWidget>("List1");
    ASSERT_EQ(list.count(), 2);
    // The list box does not mirror the store: its first line still reads "object01" although the
    // change has replaced that name in the store.
    EXPECT_EQ(list.item(0)->text().toStdString(), "object01");
    EXPECT_EQ(list.item(1)->text().toStdString(), row.text);
}

INSTANTIATE_TEST_SUITE_P(Answers, NameSweep, ::testing::ValuesIn(hostileTexts()),
                         [](const auto& info) { return rowName(info.param); });

// ---- Names in the saved file ----

struct NameRow {
    const char* name;
    std::string objectName;
    // Set just for names that need escaping; the default lets the other rows leave it out.
    std::optional<std::string> written = std::nullopt;  // none: as typed
};

void PrintTo(const NameRow& row, std::ostream* out) { *out << row.name; }

class SavedName : public Form1Fixture, public ::testing::WithParamInterface<NameRow> {};

// A name is written as it is in UTF-8, but for a double quote or a backslash, which are
// escaped so that the scene can read the record.
TEST_P(SavedName, IsWrittenUnchangedInUtf8) {
    // Declared before the QFile below, so the file is closed first and the directory can then be
    // removed with its contents.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("scene.txt")).toStdString();
    form->setFileWriter(nullptr);  // the real file
    const std::string& name = GetParam().objectName;
    const std::string written = GetParam().written.value_or(name);
    // Used in order: the name goes to the prompt of Command3, the path to the save prompt of
    // Command1.
    dialogs.answers = {name, path};
    click("Command3");  // the only name, so every pick gives it
    click("Check1");
    // A count of 0 still gives record 0, so the file holds a single record.
    control<QLineEdit>("Text2").setText("0");
    dialogs.yesNo = {true};
    click("Command1");
    ASSERT_TRUE(dialogs.failures.empty()) << dialogs.failures[0];

    QFile file(QString::fromStdString(path));
    // Opened without the Text flag, so Qt does not translate line ends and the CR LF checked below
    // is what is on disk.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string saved = file.readAll().toStdString();
    const std::string head = "\" objectelement { \"eobject0\" \"" + written + "\"    loc { ( ";
    EXPECT_TRUE(saved.starts_with(head)) << quoteForMessage(saved, 200);
    EXPECT_TRUE(saved.ends_with(" } \"\r\n")) << quoteForMessage(saved, 200);
    // Searching from position 1 skips the match at the start, so a second copy of the record would
    // be found.
    EXPECT_EQ(saved.find(head, 1), std::string::npos);
}

// The quote and backslash rows end in the character that needs escaping, where a bare one would
// run into the closing quote. The non-ASCII row has UTF-8 sequences of two, three and four bytes.
INSTANTIATE_TEST_SUITE_P(
    Names, SavedName,
    ::testing::Values(NameRow{"DoubleQuotes", "say \"hi\" \"\"", R"(say \"hi\" \"\")"},
                      NameRow{"Backslashes", "C:\\trees\\", R"(C:\\trees\\)"},
                      NameRow{"Braces", "} { objectelement { }"},
                      NameRow{"NonAsciiLetters", "\xC3\xA9rable \xE6\xA8\xB9 \xF0\x9F\x8C\xB2"},
                      NameRow{"Empty", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillow
