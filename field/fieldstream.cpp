// SPDX-License-Identifier: MIT
#include "field/fieldstream.h"

#include "core/failure.h"
#include "core/objectelement.h"
#include "core/parallelwriter.h"
#include "core/memorybudget.h"
#include "core/parallel/pipeline.h"
#include "core/parallel/threadcount.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <stdexcept>
#include <span>
#include <vector>

namespace quillow {
namespace {

void appendRecord(std::string& out, const FieldRecord& r, std::int64_t number,
                  const FieldSettings& s, RecordForm form, std::optional<Orientation> orientation) {
    if (form == RecordForm::QuotedLines) out += '"';
    appendObjectElement(out, FieldElementValues{number, r.name, r.x, r.altitude, r.y, r.scale,
                                                s.castShadow, s.receiveShadows, orientation});
    if (form == RecordForm::QuotedLines)
        out += "\"\r\n";
    else if (form == RecordForm::PlainLines)
        out += '\n';
}

// A piece's records drawn, and their orientation draws when the options turn them.
struct PieceRecords {
    std::span<const FieldRecord> records;
    std::span<const OrientationDraws> orientations;
};

void writePiece(std::string& text, const PieceRecords& piece, std::int64_t first,
                const FieldSettings& s, RecordForm form, const PlacementOptions& options) {
    text.clear();
    for (std::size_t k = 0; k < piece.records.size(); ++k) {
        std::optional<Orientation> orientation;
        if (!piece.orientations.empty())
            orientation = orientationOf(piece.orientations[k], options);
        appendRecord(text, piece.records[k], first + static_cast<std::int64_t>(k), s, form,
                     orientation);
    }
}

bool finite(double value) { return std::isfinite(value); }

// A slot of the ring the pieces go round in.
struct Piece {
    std::vector<FieldRecord> draws;
    std::vector<OrientationDraws> orientationDraws;
    PieceRecords records;
    std::int64_t first = 0;
    std::string text;
};

}  // namespace

void appendInForm(std::string& out, std::string_view record, RecordForm form) {
    if (form == RecordForm::QuotedLines) out += '"';
    out += record;
    if (form == RecordForm::QuotedLines)
        out += "\"\r\n";
    else if (form == RecordForm::PlainLines)
        out += '\n';
}

bool fieldDrawsCanFailLate(const FieldSettings& s) {
    // Each bound is reached by the same operations as the draws, on larger magnitudes: a
    // finite bound leaves every draw finite. Twice the half field, for the rounding of x.
    if (!finite(std::fabs(s.highSize) + std::fabs(s.lowSize))) return true;
    const bool onSurface = s.useZPlane && s.altitudeCreation && s.surface != AltitudeSurface::None;
    // A divisor of 0 fails at the first record, before anything is written.
    if (!onSurface || s.divisor == 0) return false;
    const double x = std::fabs(s.fieldX);
    const double y = std::fabs(s.fieldY);
    const double d = std::fabs(s.divisor);
    switch (s.surface) {
        case AltitudeSurface::Sine:
            return !finite(x / d) || !finite(y / d) || !finite(2 * std::fabs(s.zSize));
        case AltitudeSurface::ParabolicPit:
        case AltitudeSurface::ParabolicHill:
            return !finite((x * x + y * y) / d);
        case AltitudeSurface::Cubic: {
            const double a = x / d;
            const double b = y / d;
            return !finite(a * a * a + b * b * b);
        }
        case AltitudeSurface::None:
            break;
    }
    return false;
}

void streamFieldRecords(const FieldSettings& settings, std::int64_t count,
                        const ObjectNameList& names, RandomSource& random, RecordForm form,
                        const TextSink& sink, StreamShape shape, const PlacementOptions& options) {
    // The spacing looks at every record before: that run is held in memory, as a window's.
    if (options.placesEach()) throw std::logic_error("A spaced run cannot be streamed.");
    if (count <= 0) return;
    const auto pieceRecords =
        static_cast<std::int64_t>(std::max<std::size_t>(shape.pieceRecords, 1));
    const std::int64_t pieces = (count - 1) / pieceRecords + 1;

    PlacedFieldRecords predrawn;
    if (fieldDrawsCanFailLate(settings)) {
        const std::string what = "\"# of Trees\": values this large can fail part way, so all " +
                                 std::to_string(count) +
                                 " records are drawn before the first is written; they";
        requireMemory(static_cast<double>(count) * sizeof(FieldRecord), what);
        try {
            predrawn = drawPlacedFieldRecords(settings, count, names, random, options);
        } catch (const std::bad_alloc&) {
            throw TooLargeError(what + " do not fit in the memory left.");
        }
    }
    // Without name picks every record takes the same number of draws, so each piece can
    // be drawn by its writer from a copy of the source moved on to the piece's first draw.
    const bool isPredrawn = !predrawn.records.empty();
    const bool drawnInOrder = !isPredrawn && settings.useMultipleObjects;
    const std::uint64_t drawsPerRecord =
        kDrawsPerUnnamedFieldRecord + (options.rotation > 0 ? 1 : 0) + (options.tilt > 0 ? 2 : 0);
    const RandomSource start = random;
    const auto draw = [&](Piece& piece, std::int64_t c, RandomSource& source) {
        piece.first = c * pieceRecords;
        const std::int64_t n = std::min(pieceRecords, count - piece.first);
        const auto first = static_cast<std::size_t>(piece.first);
        const auto size = static_cast<std::size_t>(n);
        if (isPredrawn) {
            piece.records.records =
                std::span<const FieldRecord>(predrawn.records).subspan(first, size);
            if (options.orients())
                piece.records.orientations =
                    std::span<const OrientationDraws>(predrawn.orientations).subspan(first, size);
            return;
        }
        piece.draws.clear();
        piece.orientationDraws.clear();
        if (options.orients()) {
            // A record's orientation draws follow its own.
            for (std::int64_t k = piece.first; k < piece.first + n; ++k) {
                drawFieldRecordsInto(piece.draws, settings, k, 1, names, source);
                piece.orientationDraws.push_back(drawOrientationDraws(options, source));
            }
        } else {
            drawFieldRecordsInto(piece.draws, settings, piece.first, n, names, source);
        }
        piece.records = {piece.draws, piece.orientationDraws};
    };
    const auto drawAt = [&](Piece& piece, std::int64_t c) {
        if (drawnInOrder || isPredrawn) return draw(piece, c, random);
        RandomSource source = start;
        source.advance(drawsPerRecord * static_cast<std::uint64_t>(c) *
                       static_cast<std::uint64_t>(pieceRecords));
        draw(piece, c, source);
    };
    const auto drawnAll = [&] {
        if (!drawnInOrder && !isPredrawn) {
            random = start;
            random.advance(drawsPerRecord * static_cast<std::uint64_t>(count));
        }
    };

    unsigned writers = shape.writers;
    // The calling thread hands the text on; the others write (and one draws names in order).
    if (writers == 0) writers = threadsFor(pieces, 1, kMaxWriterThreads + 1) - 1;
    // Too short for threads to pay.
    writers = static_cast<unsigned>(std::min<std::int64_t>(writers, pieces - 1));
    std::vector<Piece> ring(pipelineSlots(writers));
    PipelineStages stages;
    // Names are picked in the order of the records, on one thread.
    if (drawnInOrder)
        stages.inOrder = [&](std::size_t slot, std::int64_t c) { draw(ring[slot], c, random); };
    stages.make = [&](std::size_t slot, std::int64_t c) {
        Piece& piece = ring[slot];
        if (!drawnInOrder) drawAt(piece, c);
        writePiece(piece.text, piece.records, piece.first, settings, form, options);
    };
    stages.deliver = [&](std::size_t slot, std::int64_t) { sink(ring[slot].text); };
    runOrderedPipeline(pieces, writers, stages);
    drawnAll();
}

}  // namespace quillow
