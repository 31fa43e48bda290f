// SPDX-License-Identifier: MIT
// A run's objects as the preview and the 3-D view hold them: 24 bytes an object, the values
// as a reader of the run's text gets them back, in single precision. A generator fills them
// through a RunValuesSink while it writes the text (record k into slot k, from any thread);
// a text read back gives the same values through runValuesOf.
#pragma once

#include "core/objectelement.h"
#include "core/placement.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillow {

// An orientation in 48 bits: the three components other than the largest (whose sign is made
// positive, as q and -q turn alike) in 15 bits each over [-1/√2, 1/√2], which one was left
// out in two bits, and whether there is one at all.
struct PackedTurn {
    std::uint16_t bits[3] = {0, 0, 0};  // none

    static PackedTurn of(const Orientation& q);
    bool present() const { return (bits[0] & 0x8000u) != 0; }
    // The unit quaternion it holds; (0, 0, 0, 1) when none.
    Orientation orientation() const;
    friend bool operator==(const PackedTurn&, const PackedTurn&) = default;
};

struct RunObject {
    float x = 0;  // loc's first, third and second number
    float y = 0;
    float altitude = 0;
    float scale = 1;
    PackedTurn turn;
    std::uint16_t name = 0;  // index into RunValues::names

    std::optional<Orientation> orientation() const {
        return turn.present() ? std::optional<Orientation>(turn.orientation()) : std::nullopt;
    }
    friend bool operator==(const RunObject&, const RunObject&) = default;
};
static_assert(sizeof(RunObject) == 24);

struct RunValues {
    // The most names a run's objects can carry here.
    static constexpr std::size_t kMostNames = 65536;

    std::vector<std::string> names;  // each object name once, in the order first met
    std::vector<RunObject> objects;
    // Element names, only where one differs from "eobject" and the object's index, as the
    // program writes them: object i's runs from elementEnds[i - 1] (0 for the first).
    std::string elementNames;
    std::vector<std::uint32_t> elementEnds;

    std::size_t size() const { return objects.size(); }
    std::string elementName(std::size_t index) const;
    // Bytes held per object, names and element names included.
    double bytesPerObject() const;
};

// The single-precision value a reader of the text gets back of a number written as a double
// (15 significant digits) or as a single (7), as writeNumber writes them.
float asReadBack(double written);
float asReadBack(float written);

// Filled while a run writes its records: record k into slot k, each slot by one thread, so
// that the writers need no lock. The names a run can give are made known before it starts;
// a record with any other, or one that cannot be held, leaves the sink failed, and the views
// read the text instead.
class RunValuesSink {
  public:
    // Names the records may carry, in any order; more may follow before start.
    void addName(std::string_view name);
    // `count` records follow, numbered from 0; again when the run writes them again.
    void start(std::size_t count);

    void put(std::size_t k, const FieldElementValues& record);
    void put(std::size_t k, const MapElementValues& record);
    void put(std::size_t k, const GroundElementValues& record);

    bool failed() const { return mFailed.load(std::memory_order_relaxed); }
    // The values, names in the order first met; none when the sink failed or never started.
    std::optional<RunValues> take();

  private:
    template <class Values>
    void putValues(std::size_t k, const Values& record);

    std::vector<std::string> mNames;  // indexed once they stay put, at start
    std::unordered_map<std::string_view, std::uint16_t> mIndex;
    std::vector<std::string_view> mByIndex;
    std::vector<RunObject> mObjects;
    bool mStarted = false;
    std::atomic<bool> mFailed = false;
};

}  // namespace quillow
