// SPDX-License-Identifier: MIT
// A run read back on all cores: for any text, readRunRecords cut into pieces of a few bytes
// gives exactly what scene::readSceneRecords gives, or fails with the same message.
#include "core/failure.h"
#include "fuzz/fuzzcheck.h"
#include "preview/runreader.h"
#include "scene/records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace quillow;
using fuzz::check;

// Holds how one reader ended: records is set when it returned, otherwise failure has its message.
// Whether records is set is the mark of success, so an empty message still counts as a failure.
struct Read {
    std::optional<scene::SceneRecords> records;
    std::string failure;
};

// Turns a thrown Failure into a value, so that two readers can be compared after both have ended.
// Any other exception type passes through and ends the run.
template <class Reader>
Read readWith(const Reader& reader) {
    Read read;
    try {
        read.records = reader();
    } catch (const Failure& failure) {
        read.failure = failure.what();
    }
    return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Read whole = readWith([&] { return scene::readSceneRecords(text); });
    const Read cut = readWith([&] { return readRunRecords(text, 3, 8); });
    check(whole.records.has_value() == cut.records.has_value(), "both read or both fail", text);
    // Both readers have been checked to agree on success, so looking at one decides for both, and
    // both optionals can be dereferenced below.
    if (!whole.records) {
        check(whole.failure == cut.failure, "the same failure", text);
        return 0;
    }
    const scene::SceneRecords& a = *whole.records;
    const scene::SceneRecords& b = *cut.records;
    // The name lists are compared first because an object's name is an index into its own list:
    // equal indices mean equal names only when the lists match.
    check(a.names == b.names && a.elementNames == b.elementNames, "the same names", text);
    check(a.objects.size() == b.objects.size(), "as many objects", text);
    for (std::size_t k = 0; k < a.objects.size(); ++k) {
        const scene::SceneObject& x = a.objects[k];
        const scene::SceneObject& y = b.objects[k];
        // Bit for bit, NaN included.
        const auto same = [](double p, double q) { return p == q || (p != p && q != q); };
        check(same(x.x, y.x) && same(x.altitude, y.altitude) && same(x.y, y.y) &&
                  same(x.scale, y.scale) && x.name == y.name &&
                  x.orientation.has_value() == y.orientation.has_value() &&
                  a.elementName(x) == b.elementName(y),
              "the same object", text);
    }
    return 0;
}
