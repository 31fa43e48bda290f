// SPDX-License-Identifier: MIT
#include "core/clearings.h"

#include "core/failure.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace quillow {
namespace {

// The most buckets a side: enough for thousands of shapes, small beside a run's records.
constexpr std::int64_t kMostBuckets = 512;

// A bucket's index from its place in buckets, cut to 0 to count - 1 (also for huge places).
std::int64_t bucketIndex(double place, std::int64_t count) {
    // The negated test sends NaN to 0 too, and both bounds are tested before the cast, which is
    // undefined for a double outside the integer's range. With a count of 4, -2 gives 0, 2.7 gives
    // 2 and 9 gives 3.
    if (!(place >= 0)) return 0;
    if (place >= static_cast<double>(count - 1)) return count - 1;
    return static_cast<std::int64_t>(place);
}

}  // namespace

// Gathers all shapes as segments with a reach, a clearing being a segment of no length, then lays
// a grid over their extent and fills it in two passes: count the entries of each bucket, then
// place them.
Clearings::Clearings(std::span<const Clearing> clearings, std::span<const GroundPath> paths,
                     double pathWidth, double margin) {
    // The radius is tested without the margin, so a clearing of radius 0 stays without effect. A
    // path of width 0 still keeps the margin free, as add() sees only the sum.
    for (const Clearing& c : clearings)
        if (c.radius > 0) add(c.x, c.y, c.x, c.y, c.radius + margin);
    const double halfWidth = pathWidth / 2;
    for (const GroundPath& path : paths) {
        if (path.points.size() == 1)
            add(path.points[0].x, path.points[0].y, path.points[0].x, path.points[0].y,
                halfWidth + margin);
        for (std::size_t k = 1; k < path.points.size(); ++k)
            add(path.points[k - 1].x, path.points[k - 1].y, path.points[k].x, path.points[k].y,
                halfWidth + margin);
    }
    // The grid stays unset here; isClear() tests for no shapes before it uses any of it.
    if (mShapes.empty()) return;
    mMinX = mMinY = std::numeric_limits<double>::infinity();
    mMaxX = mMaxY = -std::numeric_limits<double>::infinity();
    // The box includes each reach, so that a point outside it can be called clear without a look
    // at any shape.
    for (const Shape& s : mShapes) {
        mMinX = std::min(mMinX, std::min(s.ax, s.bx) - s.reach);
        mMinY = std::min(mMinY, std::min(s.ay, s.by) - s.reach);
        mMaxX = std::max(mMaxX, std::max(s.ax, s.bx) + s.reach);
        mMaxY = std::max(mMaxY, std::max(s.ay, s.by) + s.reach);
    }
    const double extent = std::max(mMaxX - mMinX, mMaxY - mMinY);
    // About two buckets a side per root of the shape count: 9 shapes give 6 along the longer
    // extent.
    const auto side = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(std::ceil(2 * std::sqrt(static_cast<double>(mShapes.size())))), 1,
        kMostBuckets);
    // A bucket of 1 stands in where the extent would give a zero or infinite size.
    const double bucket =
        extent > 0 && std::isfinite(extent) ? extent / static_cast<double>(side) : 1;
    mInverseBucket = 1 / bucket;
    // With buckets of size 2, a span of 5 gives place 2.5, index 2 and so 3 buckets. The shorter
    // side thus gets fewer buckets, and they stay square.
    const auto count = [&](double span) {
        return bucketIndex(span * mInverseBucket, kMostBuckets) + 1;
    };
    mColumns = count(mMaxX - mMinX);
    mRows = count(mMaxY - mMinY);
    // Visits the buckets under the shape's bounding box, which for a slanted segment is more than
    // it touches. This must place coordinates as isClear() does, or a lookup could miss a shape.
    const auto bucketsOf = [&](const Shape& s, auto&& each) {
        const auto column = [&](double x) {
            return bucketIndex((x - mMinX) * mInverseBucket, mColumns);
        };
        const auto row = [&](double y) { return bucketIndex((y - mMinY) * mInverseBucket, mRows); };
        const std::int64_t c0 = column(std::min(s.ax, s.bx) - s.reach);
        const std::int64_t c1 = column(std::max(s.ax, s.bx) + s.reach);
        const std::int64_t r0 = row(std::min(s.ay, s.by) - s.reach);
        const std::int64_t r1 = row(std::max(s.ay, s.by) + s.reach);
        for (std::int64_t r = r0; r <= r1; ++r)
            for (std::int64_t c = c0; c <= c1; ++c)
                each(static_cast<std::size_t>(r * mColumns + c));
    };
    // Counts go one place late, so that the running sum turns them into starts: counts 2, 0, 3 are
    // stored as 0, 2, 0, 3 and become 0, 2, 2, 5, where the equal pair marks an empty bucket.
    mFirst.assign(static_cast<std::size_t>(mColumns * mRows) + 1, 0);
    for (const Shape& s : mShapes) bucketsOf(s, [&](std::size_t b) { ++mFirst[b + 1]; });
    for (std::size_t b = 1; b < mFirst.size(); ++b) mFirst[b] += mFirst[b - 1];
    mInBucket.resize(mFirst.back());
    // A copy of the starts serves as write positions, since lookups need mFirst unchanged.
    std::vector<std::uint32_t> filled(mFirst.begin(), mFirst.end() - 1);
    for (std::size_t i = 0; i < mShapes.size(); ++i)
        bucketsOf(mShapes[i],
                  [&](std::size_t b) { mInBucket[filled[b]++] = static_cast<std::uint32_t>(i); });
}

void Clearings::add(double ax, double ay, double bx, double by, double reach) {
    // Written negated so that a NaN reach is dropped along with zero and negative ones.
    if (!(reach > 0)) return;
    mShapes.push_back({ax, ay, bx, by, reach});
}

bool Clearings::isClear(double x, double y) const {
    // Must come before the bucket lookup, which would pull an outside point into an edge bucket. A
    // NaN coordinate fails the comparisons and counts as clear.
    if (mShapes.empty() || !(x >= mMinX && x <= mMaxX && y >= mMinY && y <= mMaxY)) return true;
    const std::int64_t c = bucketIndex((x - mMinX) * mInverseBucket, mColumns);
    const std::int64_t r = bucketIndex((y - mMinY) * mInverseBucket, mRows);
    const auto b = static_cast<std::size_t>(r * mColumns + c);
    for (std::uint32_t k = mFirst[b]; k < mFirst[b + 1]; ++k) {
        const Shape& s = mShapes[mInBucket[k]];
        const double dx = s.bx - s.ax;
        const double dy = s.by - s.ay;
        const double length2 = dx * dx + dy * dy;
        // The nearest point's place along the segment, 0 at a and 1 at b. From (0, 0) to (10, 0),
        // the point (4, 3) gives 0.4 and a squared distance of 9. A segment of no length uses a.
        const double t = length2 > 0 ? ((x - s.ax) * dx + (y - s.ay) * dy) / length2 : 0;
        // The segment's nearest point; its ends as they are, so that huge segments stay exact.
        double ex = x - s.ax;
        double ey = y - s.ay;
        if (t >= 1) {
            ex = x - s.bx;
            ey = y - s.by;
        } else if (t > 0) {
            ex = x - (s.ax + t * dx);
            ey = y - (s.ay + t * dy);
        }
        // Strict, so a point exactly at the reach is clear; comparing squares saves the root.
        if (ex * ex + ey * ey < s.reach * s.reach) return false;
    }
    return true;
}

std::vector<GroundPath> readPathText(std::string_view text, std::string_view label) {
    std::vector<GroundPath> paths;
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        // The carriage return counts as blank, so files with Windows line ends read the same.
        const auto isBlank = [](char c) {
            return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\f' || c == '\v';
        };
        std::vector<double> numbers;
        std::size_t at = 0;
        while (at < line.size() && isBlank(line[at])) ++at;
        // The line is already counted, so later messages name the right one. A # after a number is
        // part of a word and is refused.
        if (at < line.size() && line[at] == '#') continue;
        while (at < line.size()) {
            std::size_t wordEnd = at;
            while (wordEnd < line.size() && !isBlank(line[wordEnd])) ++wordEnd;
            std::string_view word = line.substr(at, wordEnd - at);
            std::string_view digits = word;
            // std::from_chars takes no leading plus; a lone "+" is kept and fails as a word.
            if (digits.size() > 1 && digits.front() == '+') digits.remove_prefix(1);
            double value = 0;
            const auto [stop, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), value);
            // The whole word must be used up, so "12m" is refused, and the finite test catches
            // "inf" and "nan", which from_chars accepts.
            if (error != std::errc() || stop != digits.data() + digits.size() ||
                !std::isfinite(value)) {
                throw ConversionError(std::string(label) + " line " + std::to_string(lineNumber) +
                                      ": " + quoteForMessage(word) + " is not a number.");
            }
            numbers.push_back(value);
            at = wordEnd;
            while (at < line.size() && isBlank(line[at])) ++at;
        }
        if (numbers.empty()) continue;
        if (numbers.size() % 2 != 0) {
            throw ConversionError(std::string(label) + " line " + std::to_string(lineNumber) +
                                  " has " + std::to_string(numbers.size()) +
                                  " numbers; a path is x y pairs, an even count.");
        }
        // A line with one pair makes a path of a single point, which Clearings treats as a disc of
        // half the path width plus the margin.
        GroundPath& path = paths.emplace_back();
        for (std::size_t k = 0; k < numbers.size(); k += 2)
            path.points.push_back({numbers[k], numbers[k + 1]});
    }
    if (paths.empty()) throw ConversionError(std::string(label) + " holds no path (x y pairs).");
    return paths;
}

}  // namespace quillow
