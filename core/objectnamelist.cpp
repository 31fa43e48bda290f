// SPDX-License-Identifier: MIT
#include "core/objectnamelist.h"

#include "core/failure.h"
#include "core/numbers.h"

namespace quillow {
namespace {

std::string fullListReason() {
    return "object list already holds " + std::to_string(ObjectNameList::kCapacity) +
           " names; no more can be added.";
}

}  // namespace

std::string listFullMessage() { return "The " + fullListReason(); }

std::string listFullMessage(std::string_view field) {
    return fieldPrefix(field) + "the " + fullListReason();
}

ObjectNameList::ObjectNameList() { mNames[0] = "object01"; }

void ObjectNameList::addName(std::string name) {
    if (isFull()) throw ListFullError(listFullMessage());
    mNames[static_cast<std::size_t>(mCount)] = std::move(name);
    ++mCount;
}

void ObjectNameList::replaceFirstName(std::string name) { mNames[0] = std::move(name); }

const std::string& ObjectNameList::pickName(RandomSource& random) const {
    const int highest = mCount - 1;
    for (;;) {
        random.reseedFromClock();
        const float r = random.nextRandom();
        const double p = static_cast<double>(r) * static_cast<double>(static_cast<float>(highest));
        const std::int16_t k = roundToInt16(p);
        if (k >= 0 && k <= highest) return mNames[static_cast<std::size_t>(k)];
    }
}

std::string_view recordName(bool useMultipleObjects, const ObjectNameList& names,
                            RandomSource& random) {
    static constexpr std::string_view kFixedName = "object01";
    return useMultipleObjects ? std::string_view(names.pickName(random)) : kFixedName;
}

}  // namespace quillow
