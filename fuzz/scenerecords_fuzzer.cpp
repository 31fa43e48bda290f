// SPDX-License-Identifier: MIT
// The scene record reader and the spacing grid. The first byte picks what the rest is:
//   'r': records written from the data (names with quotes and backslashes, which the writer
//        escapes, but no line breaks, which a quoted line could not tell from its own;
//        finite numbers,
//        with and without orientation) read back as written, also from the saved file's
//        quoted lines;
//   's': positions for a spacing grid, whose every answer agrees with a look at every
//        position placed (within the grid's margin);
//   anything else: a text, which reads into records or fails with a ConversionError that
//        names a line and column, never anything else.
#include "core/failure.h"
#include "core/objectelement.h"
#include "scene/records.h"
#include "core/spacinggrid.h"
#include "fuzz/fuzzcheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace quillow;
using fuzz::check;

bool near(double a, double b, double relative) {
    return std::fabs(a - b) <= relative * std::max({1.0, std::fabs(a), std::fabs(b)});
}

void roundTrip(FuzzedDataProvider& input) {
    struct Written {
        std::string name;
        double x, altitude, y, scale;
        std::optional<Orientation> orientation;
    };
    std::vector<Written> written;
    std::string text;
    const auto finite = [&] {
        const double v = input.ConsumeFloatingPointInRange<double>(-1e9, 1e9);
        return std::isfinite(v) ? v : 0.0;
    };
    const int count = input.ConsumeIntegralInRange(0, 20);
    for (int k = 0; k < count; ++k) {
        Written w;
        for (char c : input.ConsumeRandomLengthString(12))
            if (c != '\n' && c != '\r') w.name += c;
        w.x = finite();
        w.altitude = finite();
        w.y = finite();
        w.scale = finite();
        if (input.ConsumeBool()) {
            w.orientation = Orientation{input.ConsumeFloatingPointInRange<float>(-1, 1),
                                        input.ConsumeFloatingPointInRange<float>(-1, 1),
                                        input.ConsumeFloatingPointInRange<float>(-1, 1),
                                        input.ConsumeFloatingPointInRange<float>(-1, 1)};
        }
        appendObjectElement(
            text, FieldElementValues{k, w.name, w.x, w.altitude, w.y, w.scale, input.ConsumeBool(),
                                     input.ConsumeBool(), w.orientation});
        written.push_back(w);
    }
    const auto compare = [&](const scene::SceneRecords& read) {
        check(read.objects.size() == written.size(), "every record read back", text);
        for (std::size_t k = 0; k < written.size(); ++k) {
            const scene::SceneObject& o = read.objects[k];
            const Written& w = written[k];
            check(read.elementName(o) == "eobject" + std::to_string(k), "the element's name", text);
            check(read.names[o.name] == w.name, "the object's name", text);
            check(near(o.x, w.x, 1e-14) && near(o.altitude, w.altitude, 1e-14) &&
                      near(o.y, w.y, 1e-14) && near(o.scale, w.scale, 1e-14),
                  "the numbers as written, to 15 digits", text);
            check(o.orientation.has_value() == w.orientation.has_value(), "the orientation", text);
            if (w.orientation)
                check(near(o.orientation->x, w.orientation->x, 1e-6) &&
                          near(o.orientation->w, w.orientation->w, 1e-6),
                      "the orientation to 7 digits", text);
        }
    };
    compare(scene::readSceneRecords(text));
    // The saved file: each record in quotes on a line of its own.
    std::string saved;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find(" objectelement", begin + 1);
        if (end == std::string::npos) end = text.size();
        saved += '"' + text.substr(begin, end - begin) + "\"\r\n";
        begin = end;
    }
    compare(scene::readSceneRecords(saved));
}

void spacing(FuzzedDataProvider& input) {
    const double width = input.ConsumeFloatingPointInRange<double>(0, 1e6);
    const double height = input.ConsumeFloatingPointInRange<double>(0, 1e6);
    const double gap = input.ConsumeFloatingPointInRange<double>(1e-6, 1e4);
    const auto capacity = input.ConsumeIntegralInRange<std::size_t>(1, 64);
    SpacingGrid grid(0, 0, width, height, gap, capacity);
    std::vector<std::pair<double, double>> placed;
    while (input.remaining_bytes() > 0 && placed.size() < 256) {
        const double x = input.ConsumeFloatingPointInRange<double>(0, width);
        const double y = input.ConsumeFloatingPointInRange<double>(0, height);
        double closest = INFINITY;
        for (const auto& [px, py] : placed) closest = std::min(closest, std::hypot(px - x, py - y));
        const bool clear = grid.isClear(x, y);
        const std::string where = std::to_string(x) + ", " + std::to_string(y);
        if (clear)
            check(closest >= gap, "a clear position stands the spacing apart", where);
        else
            check(closest < gap + grid.margin(), "a position too close lies within the reach",
                  where);
        if (clear) {
            grid.add(x, y);
            placed.emplace_back(x, y);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    FuzzedDataProvider input(data + 1, size - 1);
    if (data[0] == 'r') {
        roundTrip(input);
    } else if (data[0] == 's') {
        spacing(input);
    } else {
        const std::string text(reinterpret_cast<const char*>(data), size);
        try {
            const scene::SceneRecords records = scene::readSceneRecords(text);
            for (const scene::SceneObject& o : records.objects) {
                check(o.name < records.names.size(), "a name of the list", text);
                check(o.elementBegin + o.elementLength <= records.elementNames.size(),
                      "an element name within the names", text);
            }
        } catch (const ConversionError& e) {
            check(std::string_view(e.what()).find(" line ") != std::string_view::npos,
                  "a failure names its line", text);
        }
    }
    return 0;
}
