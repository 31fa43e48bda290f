// SPDX-License-Identifier: MIT
#pragma once

// The main window's "Generate Field" run, from what the user typed (FieldInputs) to scene text
// or a file.
//
//   surface prompt (askDivisorAnswer) -> count (countFieldRecords) -> memory check
//   -> readFieldSettings -> drawFieldRecords: every random draw, in order, into FieldRecords
//   -> writeFieldText: pure formatting into one text and each record's end offset
//   -> progress -> the Yes/No question -> sceneFileBytes to a FileWriter, or the text back.
// A run whose text cannot be shown asks its question before the records instead.
//
// Drawing and writing are separate so that a faster writer can replace the second step
// without touching the order of the draws; without name picks drawAndWriteFieldText does
// both at once on several threads, with the same values. Any failure stops the run before it
// outputs anything: progress, the question and the output all come after the last record.

#include "field/altitude.h"
#include "core/dialogs.h"
#include "field/fieldinputs.h"
#include "core/filewriter.h"
#include "core/memorybudget.h"
#include "core/objectnamelist.h"
#include "core/placement.h"
#include "core/progress.h"
#include "core/randomsource.h"
#include "core/runvalues.h"
#include "core/scenetext.h"
#include "species/speciestable.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillow {

inline constexpr std::string_view kOutputQuestion =
    "The stupid textbox won't take a string that long.  Would you like to save it to your hard "
    "drive? Warning: The file will have a quotation at the end and at the beginning, remove "
    "them before copying it into your anim8or file.  Recommended for generations of 50 or more";
inline constexpr std::string_view kSavePathPrompt =
    "Where (complete path) would you like the file created?";

// A run's inputs as numbers, each parsed once.
struct FieldSettings {
    AltitudeSurface surface = AltitudeSurface::None;
    double divisor = 0;
    std::string divisorAnswer;  // as typed at the prompt; names it in messages
    bool useMultipleObjects = false;
    double fieldX = 0;
    double fieldY = 0;
    double zSize = 0;
    bool useZPlane = false;
    bool altitudeCreation = false;
    double lowSize = 0;
    double highSize = 0;
    bool castShadow = false;
    bool receiveShadows = false;
};

// Parses every input but the count and the surface's divisor, which comes from its prompt,
// in the order a record first needs them. A number too large for a double is an
// OverflowError naming the field.
FieldSettings readFieldSettings(const FieldInputs& inputs);
// The same with the surface's divisor as answered at its prompt ("" without a surface).
FieldSettings readFieldSettings(const FieldInputs& inputs, const std::string& divisorAnswer);

// The count text read three ways.
struct FieldCount {
    std::int32_t entries = 0;  // toInt32: the entry table holds indices 0 to this
    double limit = 0;          // parseNumber and toDouble: records k while k <= limit
    std::int64_t records = 0;  // how many records are built and output
};

// A count that is not a number, or outside the 32-bit range, fails naming "# of Trees". A
// count below 0 gives no record.
FieldCount countFieldRecords(std::string_view countText);

// One record's values as drawn; its number is its index in the run.
struct FieldRecord {
    std::string_view name;  // the list's slot or the literal "object01"
    double x = 0;
    std::optional<double> altitude;  // none: a flat record
    double y = 0;
    double scale = 0;
};

// Draws `count` records: per record the name pick (when set), then x, y, the random
// altitude and the scale. Every value comes out finite, or the run stops naming its field.
// The names point into `names`, which must outlive the records unchanged.
std::vector<FieldRecord> drawFieldRecords(const FieldSettings& settings, std::int64_t count,
                                          const ObjectNameList& names, RandomSource& random);

// The random draws of one record when "Use Multiple Objects" is off: x, y, the random
// altitude and the scale, whatever the altitude is. A name pick reseeds from the clock, so
// with it on a record's draws can only follow the one before.
inline constexpr std::uint64_t kDrawsPerUnnamedFieldRecord = 4;

// The same for records `first` to `first + count - 1` of a run, appended to `records`: a
// long run drawn a piece at a time gives the values and messages of one drawn at once.
void drawFieldRecordsInto(std::vector<FieldRecord>& records, const FieldSettings& settings,
                          std::int64_t first, std::int64_t count, const ObjectNameList& names,
                          RandomSource& random);

// The draws of a run with placement options (core/placement.h): per record the name pick
// (when set), then x and y, drawn again while they stand closer than the spacing to a record
// already drawn (kSpacingTries pairs at most, after which the drawing stops: the field is
// full), then the random altitude, the scale, and the orientation draws. Without spacing or
// orientation it draws exactly what drawFieldRecords draws.
// With the options that draw a candidate again (core/placement.h), they come before the
// spacing's look, in the order given there. Spaced runs without name picks or those options
// are drawn on the cores, tile by tile, as core/placement.h tells: the same on any threads.
struct PlacedFieldRecords {
    std::vector<FieldRecord> records;            // fewer than asked for when the field is full
    std::vector<OrientationDraws> orientations;  // one per record when the options orient
    std::vector<GroundGradient> grounds;         // one per record when the options align
    std::int64_t candidates = 0;                 // the positions drawn, kept or drawn again
};
PlacedFieldRecords drawPlacedFieldRecords(const FieldSettings& settings, std::int64_t count,
                                          const ObjectNameList& names, RandomSource& random,
                                          const PlacementOptions& options);

// A record's draws after its position, as every run draws them: the random altitude, then the
// scale from `settings`' sizes; `k` names the record in a message.
void drawFieldRecordAfterPosition(FieldRecord& record, const FieldSettings& settings,
                                  std::int64_t k, RandomSource& random);

// Writes the records, numbered from 0, with every number as a double. Cannot fail but for
// memory. `orientations`, when given, holds one per record: each record then gets the
// orientation chunk those draws give under `options`, stood on the ground's slope `grounds`
// gives when the options align.
SceneText writeFieldText(std::span<const FieldRecord> records, bool castShadow, bool receiveShadows,
                         std::span<const OrientationDraws> orientations = {},
                         const PlacementOptions& options = {},
                         std::span<const GroundGradient> grounds = {},
                         RunValuesSink* sink = nullptr);

// drawFieldRecords, then writeFieldText, with the same text and the source left where they
// leave it; with `options` that orient but do not space, drawPlacedFieldRecords and
// writeFieldText with its orientations. Without name picks every record takes the same
// number of values (four, and one or two for the orientation), so the records are drawn
// where they are written, on the writer's threads, each from the random stream moved ahead
// to its first value. A record that fails is drawn again in order, so that the failure and
// the source after it are those of drawing in order.
// `threads` 0 takes writerThreads' choice.
SceneText drawAndWriteFieldText(const FieldSettings& settings, std::int64_t count,
                                const ObjectNameList& names, RandomSource& random,
                                unsigned threads = 0, const PlacementOptions& options = {},
                                RunValuesSink* sink = nullptr);

// The saved file's bytes: per record a double quote, the record, a double quote, CR LF.
// Reuses the scene's buffer.
std::string sceneFileBytes(SceneText&& scene);

// The memory a run of `records` records takes at once: the records as drawn, their text as
// reserved (with the room the saved file adds) and where each one ends; `longestName` is the
// longest name a record can get. A run needing more than is free is refused before it starts.
// With placement options, also what they keep per record: the orientation draws and their
// quaternions and chunk, and the spacing grid.
std::uint64_t runBytes(std::int64_t records, std::size_t longestName,
                       const PlacementOptions& options = {});

// What showing a run's text takes: the bytes per character of the text while it is shown,
// the memory free for that, and the most characters the box can hold (the break between two
// records counts as one).
struct TextBoxRoom {
    double bytesPerCharacter = 0;
    MemoryBudget budget{0};            // 0: not checked
    std::uint64_t mostCharacters = 0;  // 0: no limit
};

// The fewest characters the text of `records` records can have, with names of at least
// `shortestName` bytes.
std::uint64_t leastTextCharacters(std::int64_t records, std::size_t shortestName);

// What a run gave: the text for the window to show, the path it saved to, or nothing, when
// the user declined to save a run too large to show or to keep a run the spacing cut short.
struct FieldOutput {
    enum class Destination { TextBox, File, None };
    Destination destination = Destination::TextBox;
    SceneText scene;   // TextBox only
    std::string path;  // File only
    // With options that may draw a place again: the places drawn, kept or drawn again.
    std::int64_t candidates = 0;
};

// One run behind "Generate Field". Takes what the user typed as `inputs`, asks through
// `dialogs` and saves through `files`; the window shows the text it gives back. `inputs` must
// outlive the generator. Each text is parsed once, though a record needs it afresh: the window
// cannot change while a run holds its thread, so one parse gives what one per record would.
class FieldGenerator {
  public:
    FieldGenerator(const FieldInputs& inputs, Dialogs& dialogs, const ObjectNameList& names,
                   RandomSource& random, FileWriter& files);
    // The generator keeps a reference: inputs made for the call would be gone before the run.
    FieldGenerator(FieldInputs&&, Dialogs&, const ObjectNameList&, RandomSource&,
                   FileWriter&) = delete;

    // Called once, with the number of the last record that is a multiple of 100, for a run
    // that succeeded, before the question.
    void setProgress(Progress progress) { mProgress = std::move(progress); }
    // Options beyond the window's settings; all off by default. Checked by checkPlacement
    // when the run starts.
    void setPlacement(const PlacementOptions& options) { mPlacement = options; }
    // Several kinds of object in place of the name list (field/speciesfield.h); none: the
    // list, as the window's settings pick from it. The table must outlive the run.
    void setSpecies(const SpeciesTable* table) { mSpecies = table; }
    // Where a run shown in the text box leaves its values for the views; none: nowhere.
    void setValuesSink(RunValuesSink* sink) { mSink = sink; }
    // Bytes a run may take; the default is the memory free when the generator is made.
    void setMemoryLimit(std::uint64_t bytes) { mBudget = MemoryBudget(bytes); }
    // Where the text would be shown. A run whose text cannot fit there, whatever its numbers,
    // asks before it draws a record whether to save it instead (Yes: the path prompt, then
    // the file; No or Cancel: nothing). Unset, every run asks only after its records, as a
    // fitting one does.
    void setTextBoxRoom(const TextBoxRoom& room) { mTextBoxRoom = room; }

    // Failures (typed, from core/failure.h) leave the caption, the text and the files as they
    // were, with one exception: a save that fails comes after the progress.
    FieldOutput run();

  private:
    // Why the text of `records` records cannot be shown in the text box; empty if it may be.
    std::string reasonNotToShow(std::int64_t records) const;

    const FieldInputs& mInputs;
    Dialogs& mDialogs;
    const ObjectNameList& mNames;
    RandomSource& mRandom;
    FileWriter& mFiles;
    Progress mProgress;
    MemoryBudget mBudget;
    std::optional<TextBoxRoom> mTextBoxRoom;
    PlacementOptions mPlacement;
    const SpeciesTable* mSpecies = nullptr;
    RunValuesSink* mSink = nullptr;
};

}  // namespace quillow
