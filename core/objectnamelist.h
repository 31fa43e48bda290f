// SPDX-License-Identifier: MIT
#pragma once

#include "core/randomsource.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quillow {

// The name every run places until the list is changed, the object Anim8or names first.
inline constexpr std::string_view kStartObjectName = "object01";

// The names of the objects a run places. One list per program, seeded with kStartObjectName.
class ObjectNameList {
  public:
    static constexpr int kCapacity = 11;

    ObjectNameList();

    bool isFull() const { return mCount == kCapacity; }
    // Stores `name` in the next slot; ListFullError when all 11 are taken.
    void addName(std::string name);
    void replaceFirstName(std::string name);
    // The list becomes `names` (1 to 11 of them); ListFullError for more, IndexError for none,
    // and the list stays as it was.
    void assignNames(std::span<const std::string> names);
    // One stored name at random; the first and last are half as likely as the inner ones.
    const std::string& pickName(RandomSource& random) const;

    std::int16_t count() const { return mCount; }
    std::span<const std::string> names() const {
        return {mNames.data(), static_cast<std::size_t>(mCount)};
    }

  private:
    std::array<std::string, kCapacity> mNames;
    std::int16_t mCount = 1;
};

// Why a full list takes no more names: as a sentence of its own, and after the prefix of the
// field that would have added one.
std::string listFullMessage();
std::string listFullMessage(std::string_view field);

// ConversionError when `name` holds a control character (line break, tab, NUL, ...): a record
// holds none, and the scene could not read it.
void checkObjectName(std::string_view name);

// The name of one record: a pick when "Use Multiple Objects" is checked, else the literal
// "object01" (not slot 0).
std::string_view recordName(bool useMultipleObjects, const ObjectNameList& names,
                            RandomSource& random);

}  // namespace quillow
