// SPDX-License-Identifier: MIT
// "Generate Field" with arbitrary settings texts, check states, surface options, names and
// dialog answers: a run asks its questions in order and gives exactly the records its count
// asks for, each in the exact frame and within the field, shown or saved as quoted lines;
// or it fails with a Failure that names the field, before any question, and writes nothing.
#include "field/fieldgenerator.h"

#include "field/altitude.h"
#include "core/failure.h"
#include "field/fieldinputs.h"
#include "core/numbers.h"
#include "fuzz/fuzzcheck.h"
#include "fuzz/fuzzdialogs.h"
#include "fuzz/fuzzscript.h"
#include "tests/support/fakes.h"
#include "tests/support/recordreader.h"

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

// Predicts what one generator run must do from the window's state, then runs the real generator
// and aborts on the first difference. LLVMFuzzerTestOneInput applies script lines to one Session,
// and a run line hands that Session to runOnce. There expectRun turns the texts into an
// Expectation and parsed Settings before the generator starts, and checkRecords afterwards reads
// the produced text back record by record. The Session outlives a single run, so dialogs, files,
// names and settings carry over to later runs of the same script. For that reason runOnce notes
// the state beforehand and judges only what its own run added.
constexpr std::int64_t kMostRecords = 500;
// Lines past this limit are not parsed at all, so a run line after the 64th has no effect.
constexpr std::size_t kMostLines = 64;
constexpr int kMostRuns = 4;

// The script names the window's boxes as the user finds them; each fills one input.
struct TextField {
    std::string_view box;
    std::string FieldInputs::*text;
};
// Both the script reader and Session::describe go through this table, so a box added here can be
// set by a script and also appears in failure reports.
constexpr TextField kTextFields[] = {
    {"Text2", &FieldInputs::count},    {"Text3", &FieldInputs::lowSize},
    {"Text4", &FieldInputs::highSize}, {"Text5", &FieldInputs::fieldX},
    {"Text6", &FieldInputs::fieldY},   {"txtZ", &FieldInputs::zSize}};
struct CheckField {
    std::string_view box;
    bool FieldInputs::*state;
    bool grayedCounts;  // a grayed box reads as checked
};
// Only chkAltitude takes gray as checked; for the other four boxes a gray line stores false, just
// as uncheck does.
constexpr CheckField kCheckFields[] = {{"Check1", &FieldInputs::multipleObjects, false},
                                       {"Check2", &FieldInputs::castShadows, false},
                                       {"Check3", &FieldInputs::receiveShadows, false},
                                       {"Check4", &FieldInputs::useZPlane, false},
                                       {"chkAltitude", &FieldInputs::altitudeCreation, true}};
// The surface options in the order the first selected one wins.
constexpr std::pair<std::string_view, AltitudeSurface> kOptions[] = {
    {"optSine", AltitudeSurface::Sine},
    {"OptPara", AltitudeSurface::ParabolicPit},
    {"optx3", AltitudeSurface::Cubic},
    {"optParaHill", AltitudeSurface::ParabolicHill}};

// The state of one script. The random source holds a lambda that captures this, so a copied or
// moved Session would still read the clock of the old object; it is built once and passed by
// reference.
struct Session {
    FieldInputs inputs;
    std::set<std::string, std::less<>> selected;
    fuzz::FuzzDialogs dialogs;
    testing::MemoryFileWriter files;
    ObjectNameList names;
    std::uint64_t clock = 0;
    // The clock is read when the lambda is called, not when the source is built, so a clock line
    // between two runs affects reseeds that come after it.
    RandomSource random{[this] { return clock; }};

    // Several options may be selected at once, and the surface is worked out again after each
    // change. Selecting optx3 and then optSine gives Sine, because optSine stands earlier in
    // kOptions; unselecting optSine brings Cubic back. A name that is not in kOptions is kept in
    // the set but leaves the surface alone.
    void select(const std::string& option, bool on) {
        if (on)
            selected.insert(option);
        else
            selected.erase(option);
        // The reset comes first so that the surface falls back to None when no known option
        // remains selected.
        inputs.surface = AltitudeSurface::None;
        for (const auto& [name, surface] : kOptions)
            if (selected.count(name) != 0) {
                inputs.surface = surface;
                break;
            }
    }

    // Gives the settings as one line for failure reports. Texts pass through quoteForMessage
    // because a script can put arbitrary bytes in them.
    std::string describe() const {
        std::string text;
        for (const TextField& field : kTextFields)
            text += std::string(field.box) + "=" + quoteForMessage(inputs.*field.text) + " ";
        for (const CheckField& field : kCheckFields)
            text += std::string(field.box) + "=" + std::to_string(inputs.*field.state) + " ";
        for (const auto& option : selected) text += option + " ";
        return text;
    }
};

// An empty optional means that the dialog must be called without that argument, which is different
// from passing an empty string.
struct Prompt {
    std::string_view text;
    std::optional<std::string_view> title;
    std::optional<std::string_view> defaultText;
};

// The surface of the first selected option, and its divisor prompt as the user reads it.
std::pair<AltitudeSurface, Prompt> surfaceOf(const FieldInputs& in) {
    if (in.surface == AltitudeSurface::Sine)
        return {AltitudeSurface::Sine,
                {"What frequency would you like the sine wave at?  recommended 100-300",
                 "Sine Frequency", "200"}};
    if (in.surface == AltitudeSurface::ParabolicPit)
        return {AltitudeSurface::ParabolicPit,
                {"How much would you like to reduce the size of the parabola by? recommended 200",
                 std::nullopt, std::nullopt}};
    if (in.surface == AltitudeSurface::Cubic)
        return {AltitudeSurface::Cubic,
                {"how much do you want to shrink your x^3 by?  Recomended:  Something in the 300 "
                 "range",
                 std::nullopt, std::nullopt}};
    if (in.surface == AltitudeSurface::ParabolicHill)
        return {AltitudeSurface::ParabolicHill,
                {"how much do you want to shrink your hill vertically by? Recommended: 100-300",
                 std::nullopt, std::nullopt}};
    return {AltitudeSurface::None, {"", std::nullopt, std::nullopt}};
}

// What a run may end in, step by step in the order it meets them (as in the map fuzzer).
struct Expectation {
    // Once set, later steps add nothing, because a run that surely stops at one step cannot reach
    // the failures of the next.
    bool mustFail = false;
    std::set<Failure::Kind> allowed;
    // Text the failure message must contain; while it is empty, the message is not checked for a
    // name.
    std::string named;
    std::int64_t records = 0;

    // Adds a failure that may or may not happen at this step, so both that failure and a
    // successful run are accepted.
    void may(Failure::Kind kind) {
        if (!mustFail) allowed.insert(kind);
    }
    // Records the step at which the run surely ends. Possible failures noted before it stay
    // allowed, and the name is then left empty, since the message may come from one of those
    // earlier steps instead.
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
    // Only a Failure becomes a result; other exceptions pass through to the caller.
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
    // The count is read before the other settings, so when it is unreadable its failure is the one
    // expected, even if a field size is unreadable too.
    const std::string& countText = s.inputs.count;
    if (const auto kind = failureOf([&] { toInt32(countText); })) {
        e.must(*kind, quoted("# of Trees"));
        return std::nullopt;
    }
    // Records k = 0, 1, ... while k is within all three readings of the count.
    const double last = std::min(
        {static_cast<double>(toInt32(countText)), parseNumber(countText), toDouble(countText)});
    // The count is the last index and not the number of records, so a count of 0 still gives one
    // record. With readings of 3, 2.5 and 2.5 the least is 2.5, k takes 0, 1 and 2, and three
    // records are expected. A negative reading gives none.
    e.records = last >= 0 ? static_cast<std::int64_t>(std::floor(last)) + 1 : 0;
    // Without records the other settings do not matter: an unreadable field size or a zero divisor
    // must not make such a run fail.
    if (e.records == 0) return Settings{};

    Settings out;
    const struct {
        std::string FieldInputs::*text;
        const char* label;
        double Settings::*value;
    } fields[] = {{&FieldInputs::fieldX, "Field X Size", &Settings::fieldX},
                  {&FieldInputs::fieldY, "Field Y Size", &Settings::fieldY},
                  {&FieldInputs::zSize, "Field Z Size", &Settings::zSize},
                  {&FieldInputs::highSize, "Tree High Size", &Settings::high},
                  {&FieldInputs::lowSize, "Tree Low Size", &Settings::low}};
    // The order of the table is the order in which the texts are expected to be read. If both
    // Field Y Size and Tree Low Size overflow, the failure must name Field Y Size.
    for (const auto& field : fields) {
        const auto value = valueOr([&] { return parseNumber(s.inputs.*field.text); });
        if (!value) {
            e.must(Failure::Kind::Overflow, quoted(field.label));
            // An empty result always goes with mustFail, which is what lets runOnce use the
            // settings without a test once it has checked that flag.
            return std::nullopt;
        }
        out.*field.value = *value;
    }
    // A surface shapes the altitudes only when Check4, chkAltitude and a selected option come
    // together; otherwise the divisor is asked for but has no effect on the expected outcome.
    const bool applied =
        s.inputs.useZPlane && s.inputs.altitudeCreation && surface != AltitudeSurface::None;
    // Must come before the two possible overflows below: after it they are ignored, so a zero
    // divisor allows DivisionByZero alone.
    if (applied && divisor == 0) e.must(Failure::Kind::DivisionByZero, "");
    if (applied) e.may(Failure::Kind::Overflow);
    // The comparison is negated so that a NaN sum, for which every less-than test is false, also
    // allows the overflow. The limit lies a little below the largest double, about 1.8e308, where
    // low + high may stop being finite.
    if (!(std::fabs(out.high) + std::fabs(out.low) < 1e308)) e.may(Failure::Kind::Overflow);
    return out;
}

// The bounds may come in either order, as a negative size swaps them: a field of -100 gives 50 and
// -50. The slack grows with the bounds to absorb rounding, here 1e-12 * 50 = 5e-11, and is at
// least 1e-12. A NaN value is never within.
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
    // The names a record may carry: the whole list with Check1, otherwise only the fixed object01,
    // whatever names the script added.
    std::vector<std::string_view> names;
    if (s.inputs.multipleObjects)
        for (const std::string& name : s.names.names()) names.push_back(name);
    else
        names.push_back("object01");
    const bool zPlane = s.inputs.useZPlane;
    const bool applied = zPlane && s.inputs.altitudeCreation && surface != AltitudeSurface::None;
    for (std::int64_t k = 0; k < e.records; ++k) {
        // For the text box both frames are empty, so this check and the closing one pass without
        // moving the position.
        check(text.substr(at, before.size()) == before, "a saved line opens with a quote",
              text.substr(at, 80));
        at += before.size();
        const auto record = testing::readRecord(text, at, k, names);
        check(record.has_value(), "every record has the exact frame, numbered from 0",
              text.substr(at, 200));
        const std::string_view whole = text.substr(at, record->end - at);
        at = record->end;
        // Offsets are compared only for the text box output; the file check passes null.
        if (ends)
            check((*ends)[static_cast<std::size_t>(k)] == at,
                  "recordEnds marks the end of each record", whole);
        check(text.substr(at, after.size()) == after, "a saved line ends in a quote and CR LF",
              whole);
        at += after.size();

        check(record->altitude.has_value() == zPlane, "a record is flat exactly without Check4",
              whole);
        check(record->castShadow == s.inputs.castShadows &&
                  record->receiveShadows == s.inputs.receiveShadows,
              "the shadow flags follow Check2 and Check3", whole);
        check(within(testing::valueOf(record->x), -settings.fieldX / 2, settings.fieldX / 2) &&
                  within(testing::valueOf(record->y), -settings.fieldY / 2, settings.fieldY / 2),
              "a record lies within the field, centred on the origin", whole);
        // The range from 0 to the Z size holds for random altitudes only. Where a surface is
        // applied, the altitude has to be present but is not compared with this range.
        if (zPlane && !applied)
            check(within(testing::valueOf(*record->altitude), 0, settings.zSize),
                  "a random altitude lies from 0 to the Z size", whole);
        // The high size is added to the low one and is not itself the upper bound: low 5 and high
        // 10 allow scales from 5 to 15.
        check(within(testing::valueOf(record->scale), settings.low, settings.low + settings.high),
              "the scale lies from low to low + high", whole);
    }
    return at;
}

// Predicts, runs and compares in that order. The two early returns before the generator is built
// leave the Session untouched, so a later run line can still use its answers.
void runOnce(Session& s) {
    const auto [surface, prompt] = surfaceOf(s.inputs);
    // The divisor prompt comes back until its answer is a number.
    double divisor = 0;
    // Counts the answers the divisor prompt uses up, which also fixes where the path answer
    // stands. With answers abc, 200 and out.txt it becomes 2, the divisor is 200 and the path is
    // the answer at index 2.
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
        // Without a numeric answer the prompt would repeat until the script ran out, so there is
        // no finished run to judge.
        if (!answered) return;
    }
    Expectation e;
    const auto settings = expectRun(s, divisor, surface, e);
    // Keeps a huge count from filling memory and time. A count that cannot be read leaves the
    // number at 0 and so still goes on to the run.
    if (e.records > kMostRecords) return;

    const std::string what = s.describe();
    // Earlier runs of the script have left their prompts and questions in the same lists, so these
    // sizes mark where this run's own begin.
    const auto promptsBefore = s.dialogs.prompts.size();
    const auto questionsBefore = s.dialogs.questions.size();
    const auto filesBefore = s.files.files;
    // Has to be read before the run: FuzzDialogs pushes a false of its own into an empty yesNo
    // list, which afterwards could pass for an answer from the script.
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
    // The run ends in one of three ways: with an output, with a Failure, or with ScriptEnded when
    // a dialog has no answer left. Another kind of exception is not caught and stops the fuzzer as
    // a crash.
    try {
        FieldGenerator generator(s.inputs, s.dialogs, s.names, s.random, s.files);
        generator.setProgress([&](std::int64_t k) { progress.push_back(k); });
        output = generator.run();
    } catch (const Failure& f) {
        failed = f.kind();
        message = f.what();
    } catch (const fuzz::ScriptEnded&) {
        ended = true;
    }

    // Checked ahead of the outcome, because a run that fails on its texts must still have asked
    // for its divisor first.
    for (std::size_t i = 0; i < divisorPrompts; ++i) {
        const auto& asked = s.dialogs.prompts[promptsBefore + i];
        check(asked.prompt == prompt.text && asked.title == prompt.title &&
                  asked.defaultText == prompt.defaultText,
              "the divisor prompt is the surface's, asked until the answer is a number",
              asked.prompt);
    }
    // FuzzDialogs records a question even when it has no answer for it, so this is also true for a
    // run that ended there.
    const bool questioned = s.dialogs.questions.size() > questionsBefore;
    if (questioned)
        check(s.dialogs.questions.back() == kOutputQuestion, "the output question is exact",
              s.dialogs.questions.back());
    // An Io failure belongs to the save, which comes after the output question, so it is left to
    // the path checks further down.
    if (failed && *failed != Failure::Kind::Io) {
        check(e.allowed.count(*failed) != 0, "a run fails only as its texts allow",
              what + ": " + message);
        check(e.named.empty() || message.find(e.named) != std::string::npos,
              "the failure names the field it came from", what + ": " + message);
        check(!questioned && progress.empty() && s.files.files == filesBefore,
              "a failed run asks nothing more, shows no progress and writes nothing", what);
        return;
    }
    // From here on the settings are known to hold a value, since expectRun returns none only
    // together with mustFail.
    check(!e.mustFail, "a run with a text it cannot read fails", what + " " + message);
    // The integer division rounds the last index down to a hundred: 250 records end at k = 249 and
    // report 200, while 3 records end at k = 2 and report 0. Without records nothing is reported.
    const std::vector<std::int64_t> last =
        e.records == 0 ? std::vector<std::int64_t>{}
                       : std::vector<std::int64_t>{(e.records - 1) / 100 * 100};
    check(progress == last, "progress is the last hundred, once, after the last record", what);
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
        // Comparing the end position with the full size catches text left over after the last
        // expected record.
        check(end == output->scene.text.size() &&
                  output->scene.recordEnds.size() == static_cast<std::size_t>(e.records),
              "Text1 holds the records and nothing else", what);
        return;
    }
    if (!pathAnswer) {
        check(ended && s.files.files == filesBefore, "without a path nothing is written", what);
        return;
    }
    // The path is the last thing a run asks for, so its prompt is the newest in the list, after
    // any divisor prompts.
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
    // Looked up even when no records are expected, so a count of -1 must still create a file, an
    // empty one.
    const auto saved = s.files.files.find(*pathAnswer);
    check(saved != s.files.files.end(), "the file is saved at the path given", *pathAnswer);
    const std::string& bytes = saved->second;
    const std::size_t end =
        checkRecords(s, bytes, 0, e, *settings, surface, "\"", "\"\r\n", nullptr);
    // Covers the whole file, so saving again to a path used by an earlier run has to replace the
    // old lines and not append to them.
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
    // Built anew for each input, so that a saved input replays without settings, names or files
    // from the inputs before it.
    Session s;
    // Starting sizes let a short script without Text5 and Text6 lines produce records spread over
    // a real area, from -50 to 50 on both axes.
    s.inputs.fieldX = "100";
    s.inputs.fieldY = "100";
    s.files.failing.insert("");
    int runs = 0;
    const auto textField = [](std::string_view box) {
        return std::find_if(std::begin(kTextFields), std::end(kTextFields),
                            [&](const TextField& f) { return f.box == box; });
    };
    const auto checkField = [](std::string_view box) {
        return std::find_if(std::begin(kCheckFields), std::end(kCheckFields),
                            [&](const CheckField& f) { return f.box == box; });
    };
    for (const fuzz::ScriptLine& line : fuzz::readScript(data, size, kMostLines)) {
        // A line without fields gives an empty text here, so a bare Text2 line clears the count.
        const std::string& a = line.field(0);
        if (const auto text = textField(line.command); text != std::end(kTextFields)) {
            s.inputs.*text->text = a;
        } else if (line.command == "check" || line.command == "uncheck" || line.command == "gray") {
            // An unknown box name is ignored, which keeps mutated scripts running. For a known
            // box, gray Check1 stores false and gray chkAltitude stores true.
            if (const auto box = checkField(a); box != std::end(kCheckFields))
                s.inputs.*box->state =
                    line.command == "check" || (line.command == "gray" && box->grayedCounts);
        } else if (line.command == "select" || line.command == "unselect") {
            s.select(a, line.command == "select");
        } else if (line.command == "name") {
            // A name line is dropped once the list is full, so the script can go on with its other
            // lines.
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
            // The lower limit of 0 keeps the cast to unsigned from wrapping: a negative number or
            // a text without one reads as 0. Digits at the start are enough, so 12abc reads as 12.
            s.clock = static_cast<std::uint64_t>(fuzz::readWhole(a, 0, INT64_MAX, 0));
        } else if (line.command == "run" && runs < kMostRuns) {
            // Counted before the call, so a run that returns early uses up one of the four as
            // well; run lines beyond them are ignored while other lines still apply.
            ++runs;
            runOnce(s);
        }
    }
    return 0;
}
