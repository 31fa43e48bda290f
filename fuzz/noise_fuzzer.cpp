// SPDX-License-Identifier: MIT
// The noise generator from arbitrary options: options out of range are refused by name with
// the map left as it was; any others fill a small map within the range asked for, its lowest
// and highest cells on the range's ends, the same on one thread and on three.
#include "heightmap/noise.h"

#include "core/failure.h"
#include "fuzz/fuzzcheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillow;
    using fuzz::check;
    FuzzedDataProvider input(data, size);
    NoiseOptions options;
    options.kind = input.PickValueInArray({NoiseKind::Fbm, NoiseKind::Ridged, NoiseKind::Billow});
    // Drawn from the whole span of finite doubles, so huge and negative values turn up but never
    // NaN or infinity.
    options.featureSize = input.ConsumeFloatingPoint<double>();
    options.octaves = input.ConsumeIntegralInRange<std::int32_t>(-2, 20);
    options.persistence = input.ConsumeFloatingPoint<double>();
    options.lacunarity = input.ConsumeFloatingPoint<double>();
    options.seed = input.ConsumeIntegral<std::uint64_t>();
    options.low = input.ConsumeFloatingPoint<double>();
    options.high = input.ConsumeFloatingPoint<double>();
    // Highest indices, so a side has 1 to 41 cells and the smallest map is a single cell.
    const auto maxX = input.ConsumeIntegralInRange<std::int32_t>(0, 40);
    const auto maxY = input.ConsumeIntegralInRange<std::int32_t>(0, 40);
    const std::string detail = "feature " + std::to_string(options.featureSize) + ", octaves " +
                               std::to_string(options.octaves) + ", persistence " +
                               std::to_string(options.persistence) + ", lacunarity " +
                               std::to_string(options.lacunarity) + ", range " +
                               std::to_string(options.low) + " " + std::to_string(options.high);

    HeightMap one;
    one.recreate(maxX, maxY);
    try {
        // The last argument is the thread count; this single-threaded map is the reference for the
        // one made on three.
        generateNoise(one, options, 1);
    } catch (const ConversionError& e) {
        const std::string message = e.what();
        // rfind from position 0 matches at the start alone, so the message must open with the
        // quoted option.
        check(message.rfind("\"--", 0) == 0, "a refusal names its option", message);
        check(!one.isFine(), "a refused generation leaves the map as it was", detail);
        return 0;
    }
    HeightMap three;
    three.recreate(maxX, maxY);
    // Outside the try on purpose: these options were accepted above, so a refusal now would escape
    // and crash the run.
    generateNoise(three, options, 3);
    // Both start at the opposite extreme, so the first cell replaces them.
    std::uint16_t low = kTopLevel;
    std::uint16_t high = 0;
    for (const std::int32_t x : one.columns())
        for (const std::int32_t y : one.rows()) {
            const std::uint16_t level = one.levelAt(x, y);
            check(level == three.levelAt(x, y), "the same levels on one thread and three", detail);
            check(one.heightAt(x, y) == byteOfLevel(level), "each byte is its level rounded",
                  detail);
            low = std::min(low, level);
            high = std::max(high, level);
        }
    // 257 is 65535 / 255, which stretches the byte scale over 16 bits: 10 becomes 2570 and 255
    // becomes 65535. Rounding to the nearest level matters for fractional ends, such as 10.3 * 257
    // = 2647.1, which gives 2647.
    const auto lowLevel = static_cast<std::uint16_t>(std::nearbyint(options.low * 257));
    const auto highLevel = static_cast<std::uint16_t>(std::nearbyint(options.high * 257));
    check(low == lowLevel, "the lowest cell lies at the range's low end", detail);
    // A map whose cells are all equal, as with a single cell, cannot touch both ends; it has to
    // lie at the low one, which the check above has settled.
    check(high == highLevel || high == low, "the highest cell lies at the range's high end",
          detail);
    return 0;
}
