// SPDX-License-Identifier: MIT
#include "core/objectnamelist.h"

#include "core/failure.h"
#include "core/numbers.h"

#include <algorithm>

namespace quillow {
namespace {

// Keeps a fixed array of names whose first mCount slots are in use, and hands one out per record.
// The count starts at 1 and no method lowers it below that, so a pick has a slot to land on. Names
// are stored unchecked; checkObjectName is a separate step for callers.
std::string fullListReason() {
    return "object list already holds " + std::to_string(ObjectNameList::kCapacity) +
           " names; no more can be added.";
}

}  // namespace

std::string listFullMessage() { return "The " + fullListReason(); }

std::string listFullMessage(std::string_view field) {
    return fieldPrefix(field) + "the " + fullListReason();
}

ObjectNameList::ObjectNameList() { mNames[0] = kStartObjectName; }

void ObjectNameList::addName(std::string name) {
    if (isFull()) throw ListFullError(listFullMessage());
    mNames[static_cast<std::size_t>(mCount)] = std::move(name);
    ++mCount;
}

void ObjectNameList::replaceFirstName(std::string name) { mNames[0] = std::move(name); }

void ObjectNameList::assignNames(std::span<const std::string> names) {
    if (names.size() > static_cast<std::size_t>(kCapacity)) {
        throw ListFullError("The object list holds at most " + std::to_string(kCapacity) +
                            " names, not " + std::to_string(names.size()) + ".");
    }
    if (names.empty()) throw IndexError("The object list needs at least one name.");
    // Copying into a spare array first means a failed allocation leaves the list intact, and
    // `names` may view this list's own slots.
    std::array<std::string, kCapacity> next;
    std::copy(names.begin(), names.end(), next.begin());
    mNames = std::move(next);
    mCount = static_cast<std::int16_t>(names.size());
}

const std::string& ObjectNameList::pickName(RandomSource& random) const {
    const int highest = mCount - 1;
    for (;;) {
        random.reseedFromClock();
        const float r = random.nextRandom();
        // Scaling by the highest index and rounding halves the share of the ends: with 3 names, p
        // runs from 0 to 2, and slot 1 gets about 0.5 to 1.5.
        const double p = static_cast<double>(r) * static_cast<double>(static_cast<float>(highest));
        const std::int16_t k = roundToInt16(p);
        // An index outside the used slots is drawn again, not clamped.
        if (k >= 0 && k <= highest) return mNames[static_cast<std::size_t>(k)];
    }
}

void checkObjectName(std::string_view name) {
    for (const char c : name) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as control
        // characters.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) continue;
        const char* what = c == '\n' || c == '\r' ? "a line break"
                           : c == '\t'            ? "a tab"
                           : c == '\0'            ? "a NUL character"
                                                  : "a control character";
        throw ConversionError("The name " + quoteForMessage(name) + " holds " + what +
                              ", which no object's name in a record may hold.");
    }
}

std::string_view recordName(bool useMultipleObjects, const ObjectNameList& names,
                            RandomSource& random) {
    // A pick is a view into the list, so replacing that name can leave it dangling; the literal
    // branch leaves `random` untouched.
    return useMultipleObjects ? std::string_view(names.pickName(random)) : kStartObjectName;
}

}  // namespace quillow
