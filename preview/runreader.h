// SPDX-License-Identifier: MIT
// A run's text read back on all cores, for the preview and the 3-D view.
#pragma once

#include "core/runvalues.h"
#include "scene/records.h"

#include <cstddef>
#include <string_view>

namespace quillow {

// What scene::readSceneRecords(text) gives, read on up to `threads` threads: a run's text
// (records joined, one a line, or the saved file's quoted lines) is cut before the
// `objectelement` that follows a record's closing brace, each piece read on its own and the
// pieces joined, names in the order first met. Any other text (a whole scene), or one whose
// pieces do not all read, is read whole on the calling thread, which names the first fault
// as ever.
// Pieces are `leastPiece` bytes at least (a megabyte: less is not worth a thread).
scene::SceneRecords readRunRecords(std::string_view text, unsigned threads,
                                   std::size_t leastPiece = std::size_t{1} << 20);

// The records' values as the views hold them, on up to `threads` threads. More names than
// RunValues holds is a TooLargeError.
RunValues runValuesOf(const scene::SceneRecords& records, unsigned threads = 1);
// readRunRecords, then runValuesOf.
RunValues readRunValues(std::string_view text, unsigned threads);

}  // namespace quillow
