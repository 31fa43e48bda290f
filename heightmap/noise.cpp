// SPDX-License-Identifier: MIT
#include "heightmap/noise.h"

#include "core/failure.h"
#include "core/numbers.h"
#include "core/parallel/team.h"
#include "core/parallel/threadcount.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace quillow {
namespace {

// Fills a height map with layered gradient noise, or gives the same noise for one cell or as a
// small grey picture. Options are checked first, then turned once into per-octave fixed-point
// numbers, and each cell's value is the octaves' shaped noise weighted by amplitude and divided by
// the sum of the amplitudes. A value depends on the options and the cell alone, so columns can be
// worked out on any thread in any order. Filling the map takes two passes: the raw values go into
// the map's own levels while their lowest and highest are found, then those levels are stretched
// over the range asked for.
constexpr std::int64_t kOne = 65536;  // fixed point 16.16

// Each step (an xor with a right shift, a multiplication by an odd number) can be undone modulo
// 2^64, so different inputs give different outputs. Changing a constant or a shift changes every
// map a seed gives.
std::uint64_t mix(std::uint64_t z) {
    z ^= z >> 30;
    z *= 0xBF58476D1CE4E5B9ull;
    z ^= z >> 27;
    z *= 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// One octave's frequency and offset in 32.32 fixed point, and its amplitude in 16.16.
struct Octave {
    std::uint64_t whole;     // cycles a cell, whole part
    std::uint64_t fraction;  // and 2^-32ths
    std::uint64_t offsetX;   // 32.32: where cell 0 lies on the lattice
    std::uint64_t offsetY;
    std::uint64_t salt;  // the octave's own hash
    // 65536 for the first octave, then shrunk by the persistence: with 0.5 it goes 65536, 32768,
    // 16384.
    std::int64_t amplitude;
};

struct Prepared {
    NoiseKind kind;
    std::vector<Octave> octaves;
    // The sum of the octaves' amplitudes, by which the weighted sum is divided to bring it back to
    // one octave's range. The first octave alone adds 65536, so with at least one octave it is
    // never 0.
    std::int64_t amplitudes = 0;
};

// Needs options that checkNoise has passed: its limit of 65536 cycles a cell on the finest octave
// keeps the scaled frequency within 2^48, so the conversion to an integer cannot overflow.
Prepared prepare(const NoiseOptions& options) {
    Prepared p;
    p.kind = options.kind;
    double frequency = 1 / options.featureSize;
    double amplitude = 1;
    for (std::int32_t o = 0; o < options.octaves; ++o) {
        Octave octave{};
        // A feature size of 64 cells gives 2^32 / 64 = 67108864, so whole is 0 and fraction
        // 67108864.
        const double scaled = std::nearbyint(frequency * 0x1p32);
        const auto fixed = static_cast<std::uint64_t>(scaled);
        octave.whole = fixed >> 32;
        octave.fraction = fixed & 0xFFFFFFFFull;
        // The octave number goes into the hash so that octaves of one seed get lattices and
        // gradients of their own.
        const std::uint64_t salt = mix(options.seed ^ mix(0x9E3779B97F4A7C15ull * (o + 1)));
        octave.salt = salt;
        // 48 bits: a start on lattice cells 0 to 65535 and a 32-bit fraction within the cell.
        // Without offsets every octave would have a lattice point, where gradient noise is 0, at
        // cell 0.
        octave.offsetX = mix(salt + 1) & 0xFFFFFFFFFFFFull;
        octave.offsetY = mix(salt + 2) & 0xFFFFFFFFFFFFull;
        octave.amplitude = static_cast<std::int64_t>(std::nearbyint(amplitude * kOne));
        p.amplitudes += octave.amplitude;
        p.octaves.push_back(octave);
        // The unrounded frequency is carried on, so the rounding to 2^-32ths does not build up
        // from octave to octave.
        frequency *= options.lacunarity;
        amplitude *= options.persistence;
    }
    return p;
}

// Where a cell lies along one axis of an octave: its lattice cell and its place in it.
struct Place {
    std::uint64_t cell;
    std::int64_t t;     // 0..65535
    std::int64_t fade;  // 6t^5 - 15t^4 + 10t^3, 0..65536
};

Place placeOf(const Octave& octave, std::uint64_t offset, std::uint64_t n) {
    // n * frequency + offset in 32.32, the whole part wrapping: only its hash matters.
    const std::uint64_t low = n * octave.fraction;  // n < 2^31, fraction < 2^32
    // The whole cycles sit above the 32 fraction bits, and a carry out of `low` moves on to the
    // next lattice cell. With a feature size of 64 and no offset, n = 96 gives 1.5 * 2^32: cell 1,
    // t = 32768.
    const std::uint64_t at = (n * octave.whole << 32) + low + offset;
    Place place;
    place.cell = at >> 32;
    place.t = static_cast<std::int64_t>((at >> 16) & 0xFFFF);
    const std::int64_t t = place.t;
    // The fade polynomial as t^3 * (t * (6t - 15) + 10), shifted back to 16.16 after each product
    // so that the next one fits 64 bits. For t = 32768, inner is 262144 and t3 is 8192, which
    // gives 32768: halfway stays halfway.
    const std::int64_t inner = ((t * (t * 6 - 15 * kOne)) >> 16) + 10 * kOne;
    const std::int64_t t3 = (((t * t) >> 16) * t) >> 16;
    place.fade = (t3 * inner) >> 16;
    return place;
}

// The eight gradients: the diagonals and the axes. A table rather than a switch, whose
// branches on a random hash the processor could not foretell.
constexpr std::int64_t kGradientX[8] = {1, -1, 1, -1, 1, -1, 0, 0};
constexpr std::int64_t kGradientY[8] = {1, 1, -1, -1, 0, 0, 1, -1};

// The hash's low three bits pick a gradient, and the result is its dot product with the distance
// from the lattice corner.
std::int64_t gradient(std::uint64_t hash, std::int64_t dx, std::int64_t dy) {
    const std::size_t k = hash & 7;
    return kGradientX[k] * dx + kGradientY[k] * dy;
}

// `t` is a weight of 0 to 65536. The shift rounds down for negative differences too, so swapping
// the ends may change the last bit.
std::int64_t lerp(std::int64_t a, std::int64_t b, std::int64_t t) {
    return a + (((b - a) * t) >> 16);
}

// Along y a place and its two lattice rows' hashes, worked out once for every column.
struct RowPlace {
    Place place;
    // The hash of the place's own lattice cell; h1 is that of the next one, the far side of the
    // interpolation.
    std::uint64_t h0;
    std::uint64_t h1;
};

RowPlace rowPlaceOf(const Octave& octave, std::uint64_t y) {
    const Place py = placeOf(octave, octave.offsetY, y);
    // The multiplier differs from the one used along x; with the same one, the xor of the two
    // hashes would mirror the noise across the diagonal.
    return {py, py.cell * 0xC2B2AE3D27D4EB4Full, (py.cell + 1) * 0xC2B2AE3D27D4EB4Full};
}

// Gradient noise at the two places, -65536..65536.
std::int64_t gradientNoise(const Octave& octave, const Place& px, std::uint64_t hx0,
                           std::uint64_t hx1, const RowPlace& row) {
    const Place& py = row.place;
    const std::int64_t dx0 = px.t;
    // Distances to the far corners are negative, since those corners lie ahead of the place.
    const std::int64_t dx1 = px.t - kOne;
    const std::int64_t dy0 = py.t;
    const std::int64_t dy1 = py.t - kOne;
    const std::int64_t g00 = gradient(mix(hx0 ^ row.h0 ^ octave.salt), dx0, dy0);
    const std::int64_t g10 = gradient(mix(hx1 ^ row.h0 ^ octave.salt), dx1, dy0);
    const std::int64_t g01 = gradient(mix(hx0 ^ row.h1 ^ octave.salt), dx0, dy1);
    const std::int64_t g11 = gradient(mix(hx1 ^ row.h1 ^ octave.salt), dx1, dy1);
    // First along x on both lattice rows, then between them along y. On a lattice point both fades
    // and the near distances are 0, so the noise there is 0; in the middle of a cell whose four
    // gradients all point inwards it is 65536.
    return lerp(lerp(g00, g10, px.fade), lerp(g01, g11, px.fade), py.fade);
}

std::int64_t shaped(NoiseKind kind, std::int64_t n) {
    // The ranges below, and the quantising in generateNoise, rely on n staying within one unit
    // either way.
    n = std::clamp<std::int64_t>(n, -kOne, kOne);
    switch (kind) {
        case NoiseKind::Fbm:
            return n;
        case NoiseKind::Ridged: {
            // Highest where the noise crosses 0: n = 0 gives 65536, n = 32768 or -32768 gives
            // 16384, and the ends give 0. The range is 0 to 65536, without a negative half.
            const std::int64_t ridge = kOne - (n < 0 ? -n : n);
            return (ridge * ridge) >> 16;
        }
        case NoiseKind::Billow:
            // Lowest where the noise crosses 0: n = 0 gives -65536, n = 32768 or -32768 gives 0,
            // and the ends give 65536.
            return 2 * (n < 0 ? -n : n) - kOne;
    }
    return n;
}

// Every octave's row places, octave after octave.
std::vector<RowPlace> rowPlaces(const Prepared& p, std::size_t rows) {
    std::vector<RowPlace> places;
    // Octave o's place for row y lies at o * rows + y, the layout noiseColumn steps through.
    places.reserve(p.octaves.size() * rows);
    for (const Octave& octave : p.octaves)
        for (std::size_t y = 0; y < rows; ++y) places.push_back(rowPlaceOf(octave, y));
    return places;
}

// Raw values of column x from y = `first` to `first` + `count` - 1, into `out`; `sum` holds
// `count` items. A few hundred rows at a time keep their places of every octave in the core's
// own cache while the columns of a part go by, rather than all rows' places, which do not fit.
void noiseColumn(const Prepared& p, const std::vector<RowPlace>& places, std::size_t rows,
                 std::uint64_t x, std::size_t first, std::size_t count, std::int64_t* sum,
                 std::int32_t* out) {
    std::fill(sum, sum + count, 0);
    // Starts at row `first` of the first octave; adding `rows` after each octave lands on the same
    // row of the next.
    const RowPlace* octaveRows = places.data() + first;
    for (const Octave& octave : p.octaves) {
        const Place px = placeOf(octave, octave.offsetX, x);
        const std::uint64_t hx0 = px.cell * 0x9E3779B97F4A7C15ull;
        const std::uint64_t hx1 = (px.cell + 1) * 0x9E3779B97F4A7C15ull;
        const RowPlace* row = octaveRows;
        for (std::size_t y = 0; y < count; ++y, ++row)
            sum[y] += shaped(p.kind, gradientNoise(octave, px, hx0, hx1, *row)) * octave.amplitude;
        octaveRows += rows;
    }
    // At most 16 octaves of 65536 * 65536 each keep the sum within 2^36, and the quotient within
    // -65536 to 65536, so it fits 32 bits. The division rounds towards 0.
    for (std::size_t y = 0; y < count; ++y)
        out[y] = static_cast<std::int32_t>(sum[y] / p.amplitudes);
}

[[noreturn]] void refuse(std::string_view label, double value, const std::string& range) {
    throw ConversionError("\"" + std::string(label) + "\": " + describeNumber(value) +
                          " is outside " + range + ".");
}

}  // namespace

// The match is exact, capitals included. A new kind also needs its name in noiseKindName, its
// formula in shaped and, if its range differs, its low end in generateNoise.
NoiseKind noiseKindNamed(std::string_view name) {
    if (name == "fbm") return NoiseKind::Fbm;
    if (name == "ridged") return NoiseKind::Ridged;
    if (name == "billow") return NoiseKind::Billow;
    throw ConversionError("\"--noise\": " + quoteForMessage(name) +
                          " is none of fbm, ridged and billow.");
}

std::string_view noiseKindName(NoiseKind kind) {
    switch (kind) {
        case NoiseKind::Fbm:
            return "fbm";
        case NoiseKind::Ridged:
            return "ridged";
        case NoiseKind::Billow:
            return "billow";
    }
    return "fbm";
}

void checkNoise(const NoiseOptions& o) {
    // Written as the negation of the allowed range so that a NaN, for which every comparison is
    // false, is refused too.
    if (!(o.featureSize >= 1 && o.featureSize <= 0x1p30))
        refuse(noiselabel::kFeatureSize, o.featureSize, "1 to 1073741824 cells");
    if (o.octaves < 1 || o.octaves > 16) refuse(noiselabel::kOctaves, o.octaves, "1 to 16");
    if (!(o.persistence > 0 && o.persistence <= 1))
        refuse(noiselabel::kPersistence, o.persistence, "0 (not included) to 1");
    if (!(o.lacunarity >= 1 && o.lacunarity <= 16))
        refuse(noiselabel::kLacunarity, o.lacunarity, "1 to 16");
    // The lacunarity is at least 1, so the last octave is the finest and the only one to test.
    // With a feature size of 1 and a lacunarity of 4, nine octaves reach exactly 4^8 = 65536 and
    // pass; ten do not.
    double finest = 1 / o.featureSize;
    for (std::int32_t k = 1; k < o.octaves; ++k) finest *= o.lacunarity;
    if (finest > 0x1p16)
        throw ConversionError("\"" + std::string(noiselabel::kOctaves) +
                              "\": " + std::to_string(o.octaves) + " octaves with the lacunarity " +
                              describeNumber(o.lacunarity) + " and the feature size " +
                              describeNumber(o.featureSize) +
                              " make the finest octave more than 65536 cycles a cell.");
    if (!(o.low >= 0 && o.low <= 255)) refuse(noiselabel::kRange, o.low, "0 to 255");
    if (!(o.high >= 0 && o.high <= 255)) refuse(noiselabel::kRange, o.high, "0 to 255");
    // Equal ends are allowed and make a flat map.
    if (o.low > o.high)
        throw ConversionError("\"" + std::string(noiselabel::kRange) + "\": the low end " +
                              describeNumber(o.low) + " lies above the high end " +
                              describeNumber(o.high) + ".");
}

// The raw value before any stretching: 0 to 65536 for ridged noise, else -65536 to 65536. `x` and
// `y` must lie from 0 to below 2^31, as placeOf needs, and the multipliers must match
// noiseColumn's for the value to be that of the map's cell.
std::int32_t noiseAt(const NoiseOptions& options, std::int64_t x, std::int64_t y) {
    checkNoise(options);
    const Prepared p = prepare(options);
    std::int64_t sum = 0;
    for (const Octave& octave : p.octaves) {
        const Place px = placeOf(octave, octave.offsetX, static_cast<std::uint64_t>(x));
        const RowPlace py = rowPlaceOf(octave, static_cast<std::uint64_t>(y));
        sum += shaped(p.kind, gradientNoise(octave, px, px.cell * 0x9E3779B97F4A7C15ull,
                                            (px.cell + 1) * 0x9E3779B97F4A7C15ull, py)) *
               octave.amplitude;
    }
    return static_cast<std::int32_t>(sum / p.amplitudes);
}

std::vector<std::uint8_t> noisePreview(const NoiseOptions& options, std::int32_t maxX,
                                       std::int32_t maxY, int width, int height) {
    checkNoise(options);
    const Prepared p = prepare(options);
    const auto w = static_cast<std::size_t>(std::max(width, 1));
    const auto h = static_cast<std::size_t>(std::max(height, 1));
    // Spreads the pixels evenly from cell 0 to `max`, both included: pixel 2 of 5 over a max of
    // 100 is cell 200 / 4 = 50. A single pixel shows cell 0, which avoids dividing by 0.
    const auto cellOf = [](std::size_t i, std::size_t n, std::int32_t max) {
        return n < 2 ? 0
                     : static_cast<std::uint64_t>(i) * static_cast<std::uint64_t>(max) / (n - 1);
    };
    std::vector<std::int64_t> raw(w * h);
    for (std::size_t j = 0; j < h; ++j)
        for (std::size_t i = 0; i < w; ++i) {
            const std::uint64_t x = cellOf(i, w, maxX);
            const std::uint64_t y = cellOf(j, h, maxY);
            std::int64_t sum = 0;
            for (const Octave& octave : p.octaves) {
                const Place px = placeOf(octave, octave.offsetX, x);
                sum += shaped(p.kind, gradientNoise(octave, px, px.cell * 0x9E3779B97F4A7C15ull,
                                                    (px.cell + 1) * 0x9E3779B97F4A7C15ull,
                                                    rowPlaceOf(octave, y))) *
                       octave.amplitude;
            }
            raw[j * w + i] = sum / p.amplitudes;
        }
    // The greys stretch between the lowest and highest values sampled, not over the options' low
    // and high, so a narrow range still shows in full contrast. At least one pixel exists, so both
    // iterators point at a value.
    const auto [low, high] = std::minmax_element(raw.begin(), raw.end());
    const std::int64_t span = *high - *low;
    std::vector<std::uint8_t> greys(raw.size());
    for (std::size_t k = 0; k < raw.size(); ++k)
        greys[k] = static_cast<std::uint8_t>(span == 0 ? 0 : (raw[k] - *low) * 255 / span);
    return greys;
}

void generateNoise(HeightMap& map, const NoiseOptions& options, unsigned threads) {
    // Both refusals come before the map is touched, so a failed call leaves its heights as they
    // were.
    checkNoise(options);
    if (!map.hasGrid()) throw IndexError(noGridMessage());
    // Every level is written below, on the team's threads, which so also take the fresh
    // plane's pages rather than one thread alone.
    map.makeFineToOverwrite();
    const Prepared p = prepare(options);
    const std::size_t columns = static_cast<std::size_t>(map.maxX()) + 1;
    const std::size_t rows = static_cast<std::size_t>(map.maxY()) + 1;
    if (threads == 0) threads = availableThreads();
    // First the raw values, quantised over their whole range into the levels, with each
    // part's lowest and highest; then the levels stretched over the range asked for.
    const std::int64_t rawLow = options.kind == NoiseKind::Ridged ? 0 : -kOne;
    const std::int64_t rawSpan = kOne - rawLow;
    // Several parts a thread, so that a thread done early can take another, but no more parts than
    // columns.
    const std::size_t parts = std::min<std::size_t>(columns, std::size_t{threads} * 8);
    // Each part's own, apart from the others' so that no two threads write one cache line.
    struct alignas(64) Bounds {
        std::uint16_t low = kTopLevel;
        std::uint16_t high = 0;
    };
    std::vector<Bounds> bounds(parts);
    const std::vector<RowPlace> places = rowPlaces(p, rows);
    constexpr std::size_t kBlock = 256;
    runParts(threads, parts, [&](std::size_t part) {
        std::array<std::int32_t, kBlock> raw;
        std::array<std::int64_t, kBlock> sum;
        // Starting from the opposite ends, the first level seen replaces both. They are kept local
        // and stored once at the end of the part.
        std::uint16_t low = kTopLevel;
        std::uint16_t high = 0;
        const std::size_t begin = partBegin(columns, parts, part);
        const std::size_t end = partBegin(columns, parts, part + 1);
        for (std::size_t first = 0; first < rows; first += kBlock) {
            const std::size_t count = std::min(kBlock, rows - first);
            for (std::size_t x = begin; x < end; ++x) {
                noiseColumn(p, places, rows, x, first, count, sum.data(), raw.data());
                std::uint16_t* levels = map.levels(static_cast<std::int32_t>(x)).data() + first;
                for (std::size_t y = 0; y < count; ++y) {
                    // Half the span is added so that the division rounds to nearest. The lowest
                    // possible raw value becomes 0 and the highest kTopLevel.
                    const auto q = static_cast<std::uint16_t>(
                        ((raw[y] - rawLow) * kTopLevel + rawSpan / 2) / rawSpan);
                    levels[y] = q;
                    low = std::min(low, q);
                    high = std::max(high, q);
                }
            }
        }
        bounds[part] = {low, high};
    });
    // The stretch needs the extremes of the whole map, so it cannot begin until every part has
    // stored its own.
    std::int64_t qLow = kTopLevel;
    std::int64_t qHigh = 0;
    for (const Bounds& b : bounds) {
        qLow = std::min<std::int64_t>(qLow, b.low);
        qHigh = std::max<std::int64_t>(qHigh, b.high);
    }
    const auto low = static_cast<std::int64_t>(std::nearbyint(options.low * kLevelsPerUnit));
    const auto high = static_cast<std::int64_t>(std::nearbyint(options.high * kLevelsPerUnit));
    const std::int64_t span = qHigh - qLow;
    runParts(threads, parts, [&](std::size_t part) {
        for (std::size_t x = partBegin(columns, parts, part);
             x < partBegin(columns, parts, part + 1); ++x) {
            const auto column = static_cast<std::int32_t>(x);
            std::uint16_t* levels = map.levels(column).data();
            std::uint8_t* bytes = map.column(column).data();
            for (std::size_t y = 0; y < rows; ++y) {
                const std::int64_t level =
                    span == 0 ? low : low + ((levels[y] - qLow) * (high - low) + span / 2) / span;
                levels[y] = static_cast<std::uint16_t>(level);
                // The byte heights are derived from the final level, so the two planes agree on
                // every cell.
                bytes[y] = byteOfLevel(levels[y]);
            }
        }
    });
}

}  // namespace quillow
