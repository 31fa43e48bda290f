// SPDX-License-Identifier: MIT
#include "core/runvalues.h"

#include "core/memorybudget.h"
#include "core/numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace quillow {
namespace {

constexpr double kSqrtHalf = 0.70710678118654752440;
constexpr double kSteps = 32767;  // 15 bits

std::uint16_t packComponent(double c) {
    const double t = std::clamp((c / kSqrtHalf + 1) / 2, 0.0, 1.0);
    return static_cast<std::uint16_t>(std::lround(t * kSteps));
}

double unpackComponent(std::uint16_t bits) {
    return ((bits & 0x7FFF) / kSteps * 2 - 1) * kSqrtHalf;
}

double readBack(const char* begin, const char* end) {
    double back = 0;
    std::from_chars(begin, end, back);
    return back;
}

}  // namespace

PackedTurn PackedTurn::of(const Orientation& q) {
    double c[4] = {q.x, q.y, q.z, q.w};
    const double length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3]);
    // A quaternion of no length turns nothing: it reads as none turned at all.
    if (!(length > 0) || !std::isfinite(length)) {
        c[0] = c[1] = c[2] = 0;
        c[3] = 1;
    } else {
        for (double& v : c) v /= length;
    }
    int largest = 3;
    for (int i = 2; i >= 0; --i)
        if (std::fabs(c[i]) > std::fabs(c[largest])) largest = i;
    const double sign = c[largest] < 0 ? -1 : 1;
    std::uint16_t kept[3];
    for (int i = 0, j = 0; i < 4; ++i)
        if (i != largest) kept[j++] = packComponent(c[i] * sign);
    PackedTurn p;
    p.bits[0] = static_cast<std::uint16_t>(0x8000u | kept[0]);
    p.bits[1] = static_cast<std::uint16_t>(((largest >> 1) << 15) | kept[1]);
    p.bits[2] = static_cast<std::uint16_t>(((largest & 1) << 15) | kept[2]);
    return p;
}

Orientation PackedTurn::orientation() const {
    if (!present()) return {};
    const int largest = ((bits[1] >> 15) << 1) | (bits[2] >> 15);
    double c[4];
    double sum = 0;
    for (int i = 0, j = 0; i < 4; ++i) {
        if (i == largest) continue;
        c[i] = unpackComponent(bits[j++]);
        sum += c[i] * c[i];
    }
    c[largest] = std::sqrt(std::max(0.0, 1 - sum));
    return {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
            static_cast<float>(c[3])};
}

std::string RunValues::elementName(std::size_t index) const {
    if (elementEnds.empty()) return "eobject" + std::to_string(index);
    const std::size_t begin = index == 0 ? 0 : elementEnds[index - 1];
    return elementNames.substr(begin, elementEnds[index] - begin);
}

double RunValues::bytesPerObject() const {
    if (objects.empty()) return 0;
    double bytes =
        static_cast<double>(objects.capacity() * sizeof(RunObject) + elementNames.capacity() +
                            elementEnds.capacity() * sizeof(std::uint32_t));
    for (const std::string& name : names) bytes += static_cast<double>(sizeof name + name.size());
    return bytes / static_cast<double>(objects.size());
}

float asReadBack(double written) {
    const auto f = static_cast<float>(written);
    if (!std::isfinite(f) || f == written) return f;
    // Written to 15 digits, the number read back lies within a few parts in 10^15 of the
    // double: it rounds to the same single unless the double lies that close to the middle
    // between two singles, and only then is it written and read.
    const double below = std::nextafter(f, -std::numeric_limits<float>::infinity());
    const double above = std::nextafter(f, std::numeric_limits<float>::infinity());
    const double low = (below + f) / 2;
    const double high = (above + f) / 2;
    const double margin = std::fabs(written) * 1e-13;
    if (written - low > margin && high - written > margin) return f;
    char buffer[kMaxNumberLength];
    return static_cast<float>(readBack(buffer, writeNumber(buffer, written)));
}

float asReadBack(float written) {
    // Seven digits hold fewer values than a single: most come back as another. Where the
    // single times the power of ten that gives it seven digits before the point is exact in a
    // double, those digits over that power are what a reader makes of them; a tie, or a number
    // too large or too small for that, is written and read.
    const double v = std::fabs(written);
    if (v >= 1e-5 && v < 1e7) {
        static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3,  1e4,  1e5, 1e6,
                                             1e7, 1e8, 1e9, 1e10, 1e11, 1e12};
        int k = 6 - static_cast<int>(std::floor(std::log10(v)));
        if (k >= 0 && k <= 12 && v * kPowers[k] >= 1e7) --k;
        if (k >= 0 && k <= 12 && v * kPowers[k] < 1e6) ++k;
        if (k >= 0 && k <= 12) {
            const double scaled = v * kPowers[k];  // exact: 24 bits times 5^k of at most 28
            const double digits = std::nearbyint(scaled);
            if (std::fabs(scaled - std::trunc(scaled) - 0.5) > 0) {
                const double back = digits / kPowers[k];
                return static_cast<float>(written < 0 ? -back : back);
            }
        }
    }
    char buffer[kMaxNumberLength];
    return static_cast<float>(readBack(buffer, writeNumber(buffer, written)));
}

void RunValuesSink::addName(std::string_view name) {
    if (!mStarted) mNames.emplace_back(name);
}

void RunValuesSink::start(std::size_t count) {
    // A run written again in order after a record failed on the threads starts again.
    if (!mStarted) {
        mStarted = true;
        for (const std::string& name : mNames) {
            if (mIndex.size() >= RunValues::kMostNames) break;
            if (mIndex.try_emplace(name, static_cast<std::uint16_t>(mIndex.size())).second)
                mByIndex.push_back(name);
        }
    }
    // The values are worth less than the run: where they would leave it short of memory, the
    // views read the text instead.
    const double bytes = static_cast<double>(count) * sizeof(RunObject);
    if (count > mObjects.size() && !MemoryBudget::freeNow().allows(bytes * 4)) {
        mFailed = true;
        mObjects = {};
        return;
    }
    try {
        mObjects.resize(count);
    } catch (const std::bad_alloc&) {
        mFailed = true;
    }
}

template <class Values>
void RunValuesSink::putValues(std::size_t k, const Values& record) {
    if (k >= mObjects.size()) {
        mFailed.store(true, std::memory_order_relaxed);
        return;
    }
    const auto found = mIndex.find(record.objectName);
    if (found == mIndex.end()) {
        mFailed.store(true, std::memory_order_relaxed);
        return;
    }
    RunObject& o = mObjects[k];
    o.x = asReadBack(record.x);
    o.y = asReadBack(record.y);
    if (record.altitude) {
        if constexpr (std::is_same_v<std::decay_t<decltype(*record.altitude)>, std::int16_t>)
            o.altitude = static_cast<float>(*record.altitude);
        else
            o.altitude = asReadBack(*record.altitude);
    } else {
        o.altitude = 0;
    }
    o.scale = asReadBack(record.scale);
    if (record.orientation) {
        const Orientation& q = *record.orientation;
        o.turn =
            PackedTurn::of({asReadBack(q.x), asReadBack(q.y), asReadBack(q.z), asReadBack(q.w)});
    } else {
        o.turn = {};
    }
    o.name = found->second;
}

void RunValuesSink::put(std::size_t k, const FieldElementValues& record) { putValues(k, record); }
void RunValuesSink::put(std::size_t k, const MapElementValues& record) { putValues(k, record); }
void RunValuesSink::put(std::size_t k, const GroundElementValues& record) { putValues(k, record); }

std::optional<RunValues> RunValuesSink::take() {
    if (!mStarted || failed()) return std::nullopt;
    RunValues values;
    // Names in the order first met, as a reader of the text lists them.
    constexpr std::uint32_t kUnseen = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> renumbered(mIndex.size(), kUnseen);
    for (RunObject& o : mObjects) {
        std::uint32_t& to = renumbered[o.name];
        if (to == kUnseen) {
            to = static_cast<std::uint32_t>(values.names.size());
            values.names.emplace_back(mByIndex[o.name]);
        }
        o.name = static_cast<std::uint16_t>(to);
    }
    values.objects = std::move(mObjects);
    mObjects = {};
    mStarted = false;
    return values;
}

}  // namespace quillow
