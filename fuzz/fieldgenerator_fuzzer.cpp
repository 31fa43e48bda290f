// SPDX-License-Identifier: MIT
// "Generate Field" with arbitrary settings texts, check states, surface options, names and
// dialog answers: a run asks its questions in order and gives exactly the records its count
// asks for, each in the exact frame and within the field, shown or saved as quoted lines;
// or it fails with a Failure that names the field, before any question, and writes nothing.
#include "core/fieldgenerator.h"

#include "core/altitude.h"
#include "core/failure.h"
#include "core/numbers.h"
#include "fuzz/fuzzcheck.h"
#include "fuzz/fuzzdialogs.h"
#include "fuzz/fuzzscript.h"
#include "fuzz/recordframe.h"
#include "tests/support/fakes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quillow {
namespace {

using fuzz::check;
using fuzz::valueOr;

constexpr std::int64_t kMostRecords = 500;
constexpr std::size_t kMostLines = 64;
constexpr int kMostRuns = 4;

struct Session {
    testing::FakeControls controls;
    fuzz::FuzzDialogs dialogs;
    testing::MemoryFileWriter files;
    ObjectNameList names;
    std::uint64_t clock = 0;
    RandomSource random{[this] { return clock; }};

    std::string describe() const {
        std::string text;
        for (const auto& [control, value] : controls.texts)
            text += control + "=" + quoteForMessage(value) + " ";
        for (const auto& [control, state] : controls.checks)
            text += control + "=" + std::to_string(static_cast<int>(state)) + " ";
        for (const auto& option : controls.selected) text += option + " ";
        return text;
    }
};

struct Prompt {
    std::string_view text;
    std::optional<std::string_view> title;
    std::optional<std::string_view> defaultText;
};

// The surface of the first selected option, and its divisor prompt as the user reads it.
std::pair<AltitudeSurface, Prompt> surfaceOf(const Controls& c) {
    if (c.isSelected("optSine"))
        return {AltitudeSurface::Sine,
                {"What frequency would you like the sine wave at?  recommended 100-300",
                 "Sine Frequency", "200"}};
    if (c.isSelected("OptPara"))
        return {AltitudeSurface::ParabolicPit,
                {"How much would you like to reduce the size of the parabola by? recommended 200",
                 std::nullopt, std::nullopt}};
    if (c.isSelected("optx3"))
        return {AltitudeSurface::Cubic,
                {"how much do you want to shrink your x^3 by?  Recomended:  Something in the 300 "
                 "range",
                 std::nullopt, std::nullopt}};
    if (c.isSelected("optParaHill"))
        return {AltitudeSurface::ParabolicHill,
                {"how much do you want to shrink your hill vertically by? Recommended: 100-300",
                 std::nullopt, std::nullopt}};
    return {AltitudeSurface::None, {"", std::nullopt, std::nullopt}};
}

// What a run may end in, step by step in the order it meets them (as in the map fuzzer).
struct Expectation {
    bool mustFail = false;
    std::set<Failure::Kind> allowed;
    std::string named;
    std::int64_t records = 0;

    void may(Failure::Kind kind) {
        if (!mustFail) allowed.insert(kind);
    }
    void must(Failure::Kind kind, std::string what) {
        if (mustFail) return;
        if (allowed.empty()) named = std::move(what);
        allowed.insert(kind);
        mustFail = true;
    }
};

std::string quoted(std::string_view label) { return "\"" + std::string(label) + "\""; }

template <class Read>
std::optional<Failure::Kind> failureOf(Read read) {
    try {
        read();
    } catch (const Failure& e) {
        return e.kind();
    }
    return std::nullopt;
}

struct Settings {
    double fieldX = 0, fieldY = 0, zSize = 0, high = 0, low = 0;
};

// The count and the settings, read as the user's texts say; the failures they give.
std::optional<Settings> expectRun(const Session& s, double divisor, AltitudeSurface surface,
                                  Expectation& e) {
    const std::string countText = s.controls.text("Text2");
    if (const auto kind = failureOf([&] { toInt32(countText); })) {
        e.must(*kind, quoted("# of Trees"));
        return std::nullopt;
    }
    // Records k = 0, 1, ... while k is within all three readings of the count.
    const double last = std::min(
        {static_cast<double>(toInt32(countText)), parseNumber(countText), toDouble(countText)});
    e.records = last >= 0 ? static_cast<std::int64_t>(std::floor(last)) + 1 : 0;
    if (e.records == 0) return Settings{};

    Settings out;
    const struct {
        const char* control;
        const char* label;
        double Settings::*value;
    } fields[] = {{"Text5", "Field X Size", &Settings::fieldX},
                  {"Text6", "Field Y Size", &Settings::fieldY},
                  {"txtZ", "Field Z Size", &Settings::zSize},
                  {"Text4", "Tree High Size", &Settings::high},
                  {"Text3", "Tree Low Size", &Settings::low}};
    for (const auto& field : fields) {
        const auto value = valueOr([&] { return parseNumber(s.controls.text(field.control)); });
        if (!value) {
            e.must(Failure::Kind::Overflow, quoted(field.label));
            return std::nullopt;
        }
        out.*field.value = *value;
    }
    const bool applied = s.controls.isChecked("Check4") &&
                         s.controls.checkState("chkAltitude") != Controls::CheckState::Unchecked &&
                         surface != AltitudeSurface::None;
    if (applied && divisor == 0) e.must(Failure::Kind::DivisionByZero, "");
    if (applied) e.may(Failure::Kind::Overflow);
    if (!(std::fabs(out.high) + std::fabs(out.low) < 1e308)) e.may(Failure::Kind::Overflow);
    return out;
}

bool within(double value, double a, double b) {
    const double slack = 1e-12 * std::max({1.0, std::fabs(a), std::fabs(b)});
    return value >= std::min(a, b) - slack && value <= std::max(a, b) + slack;
}

// Reads `records` records from `text` at `at`, each framed by `before` and `after`, and
// checks them against the settings. Gives where the last one ended.
std::size_t checkRecords(const Session& s, std::string_view text, std::size_t at,
                         const Expectation& e, const Settings& settings, AltitudeSurface surface,
                         std::string_view before, std::string_view after,
                         const std::vector<std::size_t>* ends) {
    std::vector<std::string_view> names;
    if (s.controls.isChecked("Check1"))
        for (const std::string& name : s.names.names()) names.push_back(name);
    else
        names.push_back("object01");
    const bool zPlane = s.controls.isChecked("Check4");
    const bool applied = zPlane &&
                         s.controls.checkState("chkAltitude") != Controls::CheckState::Unchecked &&
                         surface != AltitudeSurface::None;
    for (std::int64_t k = 0; k < e.records; ++k) {
        check(text.substr(at, before.size()) == before, "a saved line opens with a quote",
              text.substr(at, 80));
        at += before.size();
        const auto record = fuzz::readRecord(text, at, k, names);
        check(record.has_value(), "every record has the exact frame, numbered from 0",
              text.substr(at, 200));
        const std::string_view whole = text.substr(at, record->end - at);
        at = record->end;
        if (ends)
            check((*ends)[static_cast<std::size_t>(k)] == at,
                  "recordEnds marks the end of each record", whole);
        check(text.substr(at, after.size()) == after, "a saved line ends in a quote and CR LF",
              whole);
        at += after.size();

        check(record->altitude.has_value() == zPlane, "a record is flat exactly without Check4",
              whole);
        check(record->castShadow == s.controls.isChecked("Check2") &&
                  record->receiveShadows == s.controls.isChecked("Check3"),
              "the shadow flags follow Check2 and Check3", whole);
        check(within(fuzz::valueOf(record->x), -settings.fieldX / 2, settings.fieldX / 2) &&
                  within(fuzz::valueOf(record->y), -settings.fieldY / 2, settings.fieldY / 2),
              "a record lies within the field, centred on the origin", whole);
        if (zPlane && !applied)
            check(within(fuzz::valueOf(*record->altitude), 0, settings.zSize),
                  "a random altitude lies from 0 to the Z size", whole);
        check(within(fuzz::valueOf(record->scale), settings.low, settings.low + settings.high),
              "the scale lies from low to low + high", whole);
    }
    return at;
}

void runOnce(Session& s) {
    const auto [surface, prompt] = surfaceOf(s.controls);
    // The divisor prompt comes back until its answer is a number.
    double divisor = 0;
    std::size_t divisorPrompts = 0;
    if (surface != AltitudeSurface::None) {
        bool answered = false;
        for (const std::string& answer : s.dialogs.answers) {
            ++divisorPrompts;
            if (isNumeric(answer)) {
                divisor = toDouble(answer);
                answered = true;
                break;
            }
        }
        if (!answered) return;
    }
    Expectation e;
    const auto settings = expectRun(s, divisor, surface, e);
    if (e.records > kMostRecords) return;

    const std::string what = s.describe();
    const auto promptsBefore = s.dialogs.prompts.size();
    const auto questionsBefore = s.dialogs.questions.size();
    const auto filesBefore = s.files.files;
    const bool haveYesNo = !s.dialogs.yesNo.empty();
    const bool yes = haveYesNo && s.dialogs.yesNo.front();
    const std::optional<std::string> pathAnswer =
        s.dialogs.answers.size() > divisorPrompts
            ? std::optional<std::string>(s.dialogs.answers[divisorPrompts])
            : std::nullopt;
    std::vector<std::int64_t> progress;
    std::optional<FieldOutput> output;
    std::optional<Failure::Kind> failed;
    std::string message;
    bool ended = false;
    try {
        FieldGenerator generator(s.controls, s.dialogs, s.names, s.random, s.files);
        generator.setProgress([&](std::int64_t k) { progress.push_back(k); });
        output = generator.run();
    } catch (const Failure& f) {
        failed = f.kind();
        message = f.what();
    } catch (const fuzz::ScriptEnded&) {
        ended = true;
    }

    for (std::size_t i = 0; i < divisorPrompts; ++i) {
        const auto& asked = s.dialogs.prompts[promptsBefore + i];
        check(asked.prompt == prompt.text && asked.title == prompt.title &&
                  asked.defaultText == prompt.defaultText,
              "the divisor prompt is the surface's, asked until the answer is a number",
              asked.prompt);
    }
    const bool questioned = s.dialogs.questions.size() > questionsBefore;
    if (questioned)
        check(s.dialogs.questions.back() == kOutputQuestion, "the output question is exact",
              s.dialogs.questions.back());
    if (failed && *failed != Failure::Kind::Io) {
        check(e.allowed.count(*failed) != 0, "a run fails only as its texts allow",
              what + ": " + message);
        check(e.named.empty() || message.find(e.named) != std::string::npos,
              "the failure names the field it came from", what + ": " + message);
        check(!questioned && progress.empty() && s.files.files == filesBefore,
              "a failed run asks nothing more, shows no progress and writes nothing", what);
        return;
    }
    check(!e.mustFail, "a run with a text it cannot read fails", what + " " + message);
    std::vector<std::int64_t> hundreds;
    for (std::int64_t k = 0; k < e.records; k += 100) hundreds.push_back(k);
    check(progress == hundreds, "progress counts the hundreds, after the last record", what);
    check(questioned, "a run that built its records asks where to put them", what);
    if (!haveYesNo) {
        check(ended, "the question waits for an answer", what);
        return;
    }
    if (!yes) {
        check(output && output->destination == FieldOutput::Destination::TextBox,
              "answer No puts the records into Text1", what);
        check(s.files.files == filesBefore, "answer No writes no file", what);
        const std::size_t end = checkRecords(s, output->scene.text, 0, e, *settings, surface, "",
                                             "", &output->scene.recordEnds);
        check(end == output->scene.text.size() &&
                  output->scene.recordEnds.size() == static_cast<std::size_t>(e.records),
              "Text1 holds the records and nothing else", what);
        return;
    }
    if (!pathAnswer) {
        check(ended && s.files.files == filesBefore, "without a path nothing is written", what);
        return;
    }
    const auto& asked = s.dialogs.prompts.back();
    check(asked.prompt == kSavePathPrompt && !asked.title && !asked.defaultText,
          "the path prompt is exact, without title or default", asked.prompt);
    if (s.files.failing.count(*pathAnswer) != 0) {
        check(failed == Failure::Kind::Io, "a path that cannot be written fails the save",
              *pathAnswer);
        check(s.files.files == filesBefore, "a failed save leaves the files as they were", what);
        check(fuzz::namesText(message, *pathAnswer), "a failed save names the path", message);
        return;
    }
    check(!failed, "a path that can be written is saved", what + ": " + message);
    check(output && output->destination == FieldOutput::Destination::File,
          "answer Yes saves a file", what);
    check(output->path == *pathAnswer, "the output names the path saved to", output->path);
    const auto saved = s.files.files.find(*pathAnswer);
    check(saved != s.files.files.end(), "the file is saved at the path given", *pathAnswer);
    const std::string& bytes = saved->second;
    const std::size_t end =
        checkRecords(s, bytes, 0, e, *settings, surface, "\"", "\"\r\n", nullptr);
    check(end == bytes.size(), "the file holds one quoted line per record and nothing else", what);
}

}  // namespace
}  // namespace quillow

// One line a step:
//   Text2|Text3|Text4|Text5|Text6|txtZ <text>
//   check|uncheck|gray Check1|Check2|Check3|Check4|chkAltitude
//   select|unselect optSine|OptPara|optx3|optParaHill
//   name <text>, first <text> an added name; the first name replaced
//   answer <text>             the next prompt's answer (a divisor, a path)
//   yes, no                   the next answer to the output question
//   fail <path>               saving to this path fails ("" always does, as Cancel)
//   clock <n>                 what the clock reads at a reseed
//   run                       "Generate Field"
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillow;
    Session s;
    s.controls.texts = {{"Text2", "5"},    {"Text5", "100"}, {"Text6", "100"},
                        {"txtZ", "Text7"}, {"Text3", "0.5"}, {"Text4", "2"}};
    s.files.failing.insert("");
    int runs = 0;
    for (const fuzz::ScriptLine& line : fuzz::readScript(data, size, kMostLines)) {
        const std::string& a = line.field(0);
        if (s.controls.texts.count(line.command) != 0) {
            s.controls.texts[line.command] = a;
        } else if (line.command == "check" || line.command == "uncheck") {
            s.controls.check(a, line.command == "check");
        } else if (line.command == "gray") {
            s.controls.checks[a] = Controls::CheckState::Grayed;
        } else if (line.command == "select") {
            s.controls.selected.insert(a);
        } else if (line.command == "unselect") {
            s.controls.selected.erase(a);
        } else if (line.command == "name") {
            if (!s.names.isFull()) s.names.addName(a);
        } else if (line.command == "first") {
            s.names.replaceFirstName(a);
        } else if (line.command == "answer") {
            s.dialogs.answers.push_back(a);
        } else if (line.command == "yes" || line.command == "no") {
            s.dialogs.yesNo.push_back(line.command == "yes");
        } else if (line.command == "fail") {
            s.files.failing.insert(a);
        } else if (line.command == "clock") {
            s.clock = static_cast<std::uint64_t>(fuzz::readWhole(a, 0, INT64_MAX, 0));
        } else if (line.command == "run" && runs < kMostRuns) {
            ++runs;
            runOnce(s);
        }
    }
    return 0;
}
