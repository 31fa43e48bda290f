// SPDX-License-Identifier: MIT
#pragma once

// A field run of any length, handed out piece by piece as it is written, so that its memory
// stays a few pieces whatever the count (the command line's output):
//
//   drawing thread: piece c's records, in the order of the run (drawFieldRecordsInto)
//   -> writer threads: each takes a drawn piece and writes its text in the chosen form
//   -> calling thread: the pieces' texts in order to the sink; the piece's slot is drawn again.
//
// The draws keep one order on one thread, so the text is byte for byte what the same run
// held in memory gives; only the writing is spread over threads.

#include "field/fieldgenerator.h"
#include "core/objectnamelist.h"
#include "core/placement.h"
#include "core/randomsource.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quillow {

// How a run's records are laid out.
enum class RecordForm {
    Joined,       // one after another with nothing between them, as Text1 holds them
    QuotedLines,  // each in double quotes with CR LF after it, as the saved file holds them
    PlainLines,   // each with LF after it and no quotes
};

// Appends `record` to `out` in `form`.
void appendInForm(std::string& out, std::string_view record, RecordForm form);

// Receives the text of a run in order. An exception from it ends the run.
using TextSink = std::function<void(std::string_view text)>;

// Whether a failure of the draws of a run with these settings could come after its first
// record: only values near the limits of a double can overflow part way through a run.
bool fieldDrawsCanFailLate(const FieldSettings& settings);

struct StreamShape {
    std::size_t pieceRecords = 4096;
    unsigned writers = 0;  // 0: availableThreads() but the calling one, at most kMaxWriterThreads
};

// Draws and writes records 0 to count - 1 as a run does and gives their text to `sink`, in
// order, a piece at a time. A failure of the draws is thrown before anything goes to the
// sink: where one could come late (fieldDrawsCanFailLate), every record is drawn before the
// first is written, which needs their memory (TooLargeError naming "# of Trees" when it is
// not free). An exception from the sink is passed on once every thread has stopped.
// With placement options that orient, each record gets its orientation as the in-memory run
// gives it; a spacing, which looks at every record before, is for the in-memory run alone.
void streamFieldRecords(const FieldSettings& settings, std::int64_t count,
                        const ObjectNameList& names, RandomSource& random, RecordForm form,
                        const TextSink& sink, StreamShape shape = {},
                        const PlacementOptions& options = {});

}  // namespace quillow
