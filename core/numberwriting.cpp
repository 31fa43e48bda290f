// SPDX-License-Identifier: MIT
#include "core/numbers.h"

#include "core/failure.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace quillow {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

__extension__ using u128 = unsigned __int128;

constexpr auto kPow10 = [] {
    std::array<u128, 39> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
}();

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes `value` (below 10^19) as exactly `count` digits, leading zeros included.
void writeDigits(char* out, std::uint64_t value, int count) {
    int i = count;
    while (i >= 2) {
        const auto pair = static_cast<std::size_t>(value % 100) * 2;
        value /= 100;
        out[--i] = kDigitPairs[pair + 1];
        out[--i] = kDigitPairs[pair];
    }
    if (i == 1) out[0] = static_cast<char>('0' + value % 10);
}

// Writes the decimal `digits` (no trailing zeros) whose first digit has the decimal
// exponent `exponent`, in positional notation.
[[gnu::noinline]] char* writePositional(char* out, const char* digits, int count, int exponent) {
    if (exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        std::memset(out, '0', static_cast<std::size_t>(-exponent - 1));
        out += -exponent - 1;
        std::memcpy(out, digits, static_cast<std::size_t>(count));
        return out + count;
    }
    const int integerDigits = exponent + 1;
    if (count <= integerDigits) {
        std::memcpy(out, digits, static_cast<std::size_t>(count));
        out += count;
        std::memset(out, '0', static_cast<std::size_t>(integerDigits - count));
        return out + (integerDigits - count);
    }
    std::memcpy(out, digits, static_cast<std::size_t>(integerDigits));
    out += integerDigits;
    *out++ = '.';
    std::memcpy(out, digits + integerDigits, static_cast<std::size_t>(count - integerDigits));
    return out + (count - integerDigits);
}

int bitWidth(u128 v) {
    const auto high = static_cast<std::uint64_t>(v >> 64);
    return high ? 64 + std::bit_width(high) : std::bit_width(static_cast<std::uint64_t>(v));
}

// round(a * 10^k) half to even, exactly, for a = mantissa * 2^binaryExponent. Empty when the
// operands do not fit in 128 bits.
std::optional<std::uint64_t> scaledRound(std::uint64_t mantissa, int binaryExponent, int k) {
    u128 numerator = mantissa;
    u128 denominator = 1;
    if (k >= 0) {
        if (k > 22) return std::nullopt;
        numerator *= kPow10[static_cast<std::size_t>(k)];
    } else {
        if (-k > 38) return std::nullopt;
        denominator = kPow10[static_cast<std::size_t>(-k)];
    }
    u128 quotient;
    u128 remainder;
    if (binaryExponent >= 0) {
        if (bitWidth(numerator) + binaryExponent > 127) return std::nullopt;
        numerator <<= binaryExponent;
        quotient = numerator / denominator;
        remainder = numerator % denominator;
    } else if (k >= 0) {
        // The common case: the denominator is a power of two.
        const int shift = -binaryExponent;
        if (shift > 127) return std::nullopt;
        denominator = u128{1} << shift;
        quotient = numerator >> shift;
        remainder = numerator & (denominator - 1);
    } else {
        if (bitWidth(denominator) - binaryExponent > 127) return std::nullopt;
        denominator <<= -binaryExponent;
        quotient = numerator / denominator;
        remainder = numerator % denominator;
    }
    const u128 rest = denominator - remainder;
    if (remainder > rest || (remainder == rest && (quotient & 1))) ++quotient;
    if (quotient >> 64) return std::nullopt;
    return static_cast<std::uint64_t>(quotient);
}

// Writes the positive finite `a` rounded to `significant` digits (at most 17).
[[gnu::noinline]] char* writeSignificant(char* out, double a, int significant) {
    int binaryExponent = 0;
    const double fraction = std::frexp(a, &binaryExponent);  // a = fraction * 2^e
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    binaryExponent -= 53;
    // floor(log10(2^(e - 1))): the decimal exponent or one below it.
    int exponent = static_cast<int>(std::floor((binaryExponent + 53 - 1) * 0.30102999566398120));
    const std::uint64_t limit =
        static_cast<std::uint64_t>(kPow10[static_cast<std::size_t>(significant)]);

    char digits[40];
    int count = 0;
    auto scaled = scaledRound(mantissa, binaryExponent, significant - 1 - exponent);
    if (scaled && *scaled >= limit) {
        ++exponent;
        scaled = scaledRound(mantissa, binaryExponent, significant - 1 - exponent);
    }
    if (scaled && *scaled >= limit / 10 && *scaled < limit) {
        std::uint64_t value = *scaled;
        int length = significant;
        while (value % 10 == 0) {
            value /= 10;
            --length;
        }
        writeDigits(digits, value, length);
        count = length;
    } else {
        // Magnitudes beyond the exact integer path: the library's correctly rounded form.
        char scientific[64];
        const auto result = std::to_chars(scientific, scientific + sizeof scientific, a,
                                          std::chars_format::scientific, significant - 1);
        const char* p = scientific;
        const char* e = std::find(p, static_cast<const char*>(result.ptr), 'e');
        for (; p < e; ++p)
            if (isDigit(*p)) digits[count++] = *p;
        while (count > 1 && digits[count - 1] == '0') --count;
        std::from_chars(e + (e[1] == '+' ? 2 : 1), result.ptr, exponent);
    }
    return writePositional(out, digits, count, exponent);
}

// ---- The fast path ----
//
// For the magnitudes a run writes (15 digits: 1e-13 up to 1e15; 7 digits: 1e-21 up to 1e7)
// the scale factor 10^k has 0 <= k <= 27, so a * 10^k = m * 5^k * 2^(q + k) is one 64 by 64
// bit product and a right shift, and the rounding is decided on the exact remainder. All
// other values take the general path above.

constexpr auto kPow5 = [] {
    std::array<std::uint64_t, 28> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 5;
    return p;
}();

// round(m * 2^q * 10^k) half to even; false when it cannot be done here.
[[gnu::always_inline]] inline bool scaleByPowerOfFive(std::uint64_t m, int q, int k,
                                                      std::uint64_t& rounded) {
    if (k < 0 || k >= static_cast<int>(kPow5.size())) return false;
    const u128 product = u128{m} * kPow5[static_cast<std::size_t>(k)];
    const int shift = -(q + k);
    if (shift > 0 && shift < 64) {
        // The usual case, in 64-bit halves. The quotient is below 10^16, so no bit of the
        // high half beyond the shift is lost.
        const auto low = static_cast<std::uint64_t>(product);
        const auto high = static_cast<std::uint64_t>(product >> 64);
        const std::uint64_t quotient = (high << (64 - shift)) | (low >> shift);
        const std::uint64_t remainder = low & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        // Without branches: the direction is as good as random.
        const std::uint64_t up = static_cast<std::uint64_t>(remainder > half) |
                                 (static_cast<std::uint64_t>(remainder == half) & quotient);
        rounded = quotient + (up & 1);
        return true;
    }
    // A normalized mantissa and a result below 10^16 always give 0 < shift < 128.
    if (shift <= 0 || shift >= 128) return false;
    const u128 quotient = product >> shift;
    const u128 remainder = product - (quotient << shift);
    const u128 half = u128{1} << (shift - 1);
    const auto low = static_cast<std::uint64_t>(quotient);
    const std::uint64_t up = static_cast<std::uint64_t>(remainder > half) |
                             (static_cast<std::uint64_t>(remainder == half) & low);
    rounded = low + (up & 1);
    return true;
}

// kDecadeStart[j - kFirstDecade] is the smallest double at or above 10^j, so comparing with
// it decides exactly which decade a double lies in.
constexpr int kFirstDecade = -24;
constexpr int kLastDecade = 16;

// Whether the positive normal `d` is at least 10^j.
constexpr bool atLeastPowerOfTen(double d, int j) {
    const auto bits = std::bit_cast<std::uint64_t>(d);
    const u128 m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int q = static_cast<int>(bits >> 52) - 1075;
    // m * 2^q >= 2^j * 5^j, with both sides moved to integers.
    if (j >= 0) {
        const u128 power = kPow10[static_cast<std::size_t>(j)];
        return q >= 0 ? (m << q) >= power : m >= (power << -q);
    }
    return m * kPow5[static_cast<std::size_t>(-j)] >= (u128{1} << (-q + j));
}

constexpr auto kDecadeStart = [] {
    std::array<double, kLastDecade - kFirstDecade + 1> starts{};
    for (int j = kFirstDecade; j <= kLastDecade; ++j) {
        double d = j >= 0 ? static_cast<double>(kPow10[static_cast<std::size_t>(j)])
                          : 1.0 / static_cast<double>(kPow10[static_cast<std::size_t>(-j)]);
        const auto step = [](double v, int by) {
            return std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) + by);
        };
        while (!atLeastPowerOfTen(d, j)) d = step(d, 1);
        while (atLeastPowerOfTen(step(d, -1), j)) d = step(d, -1);
        starts[static_cast<std::size_t>(j - kFirstDecade)] = d;
    }
    return starts;
}();
static_assert(kDecadeStart[-kFirstDecade] == 1.0 && kDecadeStart[1 - kFirstDecade] == 10.0);

// The positive normal `a` = m * 2^q (m of 53 bits) as `Significant` digits `digits`
// (10^(Significant-1) <= digits < 10^Significant) whose first has the decimal exponent
// `exponent`; false outside the magnitudes this handles.
template <int Significant>
[[gnu::always_inline]] inline bool roundToDigits(double a, std::uint64_t m, int q,
                                                 std::uint64_t& digits, int& exponent) {
    constexpr auto limit = static_cast<std::uint64_t>(kPow10[Significant]);
    const int binaryExponent = q + 52;  // a lies in [2^b, 2^(b+1))
    // floor(b * log10(2)) for |b| < 1100: the decimal exponent or one below it.
    const int estimate = (binaryExponent * 78913) >> 18;
    if (estimate < kFirstDecade || estimate >= kLastDecade) return false;
    const bool above = a >= kDecadeStart[static_cast<std::size_t>(estimate + 1 - kFirstDecade)];
    // Both scalings at once: neither waits for the comparison.
    std::uint64_t atEstimate = 0;
    std::uint64_t atNext = 0;
    const bool okEstimate = scaleByPowerOfFive(m, q, Significant - 1 - estimate, atEstimate);
    const bool okNext = scaleByPowerOfFive(m, q, Significant - 2 - estimate, atNext);
    if (!(above ? okNext : okEstimate)) return false;
    digits = above ? atNext : atEstimate;
    exponent = estimate + above;
    if (digits == limit) {  // rounded up into the next decade
        digits = limit / 10;
        ++exponent;
    }
    return true;
}

// Pairs of digits 00..99 as the numbers 0..9 in two bytes, the first digit in the lower.
constexpr auto kPairLanes = [] {
    std::array<std::uint16_t, 100> pairs{};
    for (unsigned i = 0; i < 100; ++i)
        pairs[i] = static_cast<std::uint16_t>(i / 10 | (i % 10) << 8);
    return pairs;
}();

// The eight digits of `value` (below 10^8), leading zeros included, as the numbers 0..9 in
// the bytes of a word, the first digit in the lowest byte.
std::uint64_t digitLanes(std::uint32_t value) {
    // Four pairs from two levels of division, so the chain stays short.
    const std::uint32_t high = value / 10000;
    const std::uint32_t low = value % 10000;
    return std::uint64_t{kPairLanes[high / 100]} | std::uint64_t{kPairLanes[high % 100]} << 16 |
           std::uint64_t{kPairLanes[low / 100]} << 32 | std::uint64_t{kPairLanes[low % 100]} << 48;
}

int trailingZeroLanes(std::uint64_t lanes) { return std::countl_zero(lanes) / 8; }

// The digits are kept in registers and stored as words: storing two words and loading
// them back as one would stall on store forwarding.
static_assert(std::endian::native == std::endian::little, "digit lanes are little-endian");
constexpr std::uint64_t kAsciiZeros = 0x3030303030303030ULL;

void storeWord(char* out, std::uint64_t word) { std::memcpy(out, &word, sizeof word); }

// Writes `digits` (exactly `Significant` of them, see roundToDigits) in positional form.
// Stores up to 40 characters past `out` whatever the length, well within kMaxNumberLength.
template <int Significant>
char* writeDecimal(char* out, std::uint64_t digits, int exponent) {
    static_assert(Significant == 7 || Significant == 15);
    // The first seven digits as ASCII in `head` (first digit in the lowest byte), the
    // next eight in `tail`; zero bytes where a word has fewer.
    std::uint64_t head;
    std::uint64_t tail = 0;
    int trailingZeros;
    if constexpr (Significant == 15) {
        const std::uint64_t high = digitLanes(static_cast<std::uint32_t>(digits / 100000000));
        const auto lowValue = static_cast<std::uint32_t>(digits % 100000000);
        const std::uint64_t low = digitLanes(lowValue);
        trailingZeros = lowValue != 0 ? trailingZeroLanes(low) : 8 + trailingZeroLanes(high);
        head = (high + kAsciiZeros) >> 8;  // drops the padding zero of an eight-digit lane
        tail = low + kAsciiZeros;
    } else {
        const std::uint64_t lanes = digitLanes(static_cast<std::uint32_t>(digits));
        trailingZeros = trailingZeroLanes(lanes);
        head = (lanes + kAsciiZeros) >> 8;
    }
    const int count = Significant - trailingZeros;

    if (exponent >= 0 && exponent < Significant) {
        // Whole digits first: the digits' own zeros fill an integer up to the point.
        const int integerDigits = exponent + 1;
        storeWord(out, head);
        if constexpr (Significant == 15) storeWord(out + 7, tail);
        if (count <= integerDigits) return out + integerDigits;
        // Then the point and the fraction, shifted one place on. Here integerDigits is
        // below Significant, so every shift is below 64.
        out[integerDigits] = '.';
        if (integerDigits < 7) {
            storeWord(out + integerDigits + 1, head >> (8 * integerDigits));
            if constexpr (Significant == 15) storeWord(out + 8, tail);
        } else {
            storeWord(out + integerDigits + 1, tail >> (8 * (integerDigits - 7)));
        }
        return out + count + 1;
    }
    constexpr int kMaxLeadingZeros = 22;
    if (exponent < 0 && -exponent - 1 <= kMaxLeadingZeros) {
        const int zeros = -exponent - 1;
        std::memcpy(out, "0.0000000000000000000000", 2 + kMaxLeadingZeros);
        storeWord(out + 2 + zeros, head);
        storeWord(out + 2 + zeros + 7, tail);
        return out + 2 + zeros + count;
    }
    char buffer[16];
    storeWord(buffer, head);
    storeWord(buffer + 7, tail);
    return writePositional(out, buffer, count, exponent);
}

template <int Significant>
char* writeFloating(char* out, double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto biased = static_cast<int>(bits >> 52) & 0x7FF;
    if (biased == 0x7FF) throw OverflowError("A number is too large to be written.");
    if ((bits << 1) == 0) {  // either zero, so never "-0"
        *out = '0';
        return out + 1;
    }
    *out = '-';
    out += bits >> 63;
    if (biased != 0) {
        const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
        std::uint64_t digits;
        int exponent;
        if (roundToDigits<Significant>(std::fabs(value), m, biased - 1075, digits, exponent))
            return writeDecimal<Significant>(out, digits, exponent);
    }
    return writeSignificant(out, std::fabs(value), Significant);
}

}  // namespace

char* writeNumber(char* out, double value) {
    // The few largest doubles round to 15 digits above the largest double, a text that no
    // reader could take back; they are written as the largest 15-digit number below it.
    constexpr double kLargestWritable = 1.79769313486231e308;
    if (std::isfinite(value) && std::fabs(value) > kLargestWritable)
        value = std::copysign(kLargestWritable, value);
    return writeFloating<15>(out, value);
}
char* writeNumber(char* out, float value) { return writeFloating<7>(out, value); }

char* writeNumber(char* out, std::int16_t value) { return std::to_chars(out, out + 8, value).ptr; }

char* writeNumber(char* out, std::uint8_t value) {
    return std::to_chars(out, out + 4, static_cast<unsigned>(value)).ptr;
}

std::string describeNumber(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "minus infinity" : "infinity";
    if (value != 0 && (std::fabs(value) >= 1e16 || std::fabs(value) < 1e-6)) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, result.ptr);
    }
    return formatNumber(value);
}

}  // namespace quillow
