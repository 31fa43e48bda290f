// SPDX-License-Identifier: MIT
#include "textbox/textunits.h"

#include <QLatin1StringView>
#include <QStringView>

#include <cstring>
#include <string_view>

namespace quillow {
namespace {

// Readings of paragraphs kept for the next question.
constexpr std::size_t kReadingsKept = 64;

// Whether bytes read as other than one unit each, or as another character.
bool odd(std::string_view bytes, bool carriageReturns) {
    // ORing the bytes together leaves the high bit set if a single one of them is outside ASCII,
    // without a branch for each byte.
    unsigned char all = 0;
    for (const char c : bytes) all |= static_cast<unsigned char>(c);
    return all >= 0x80 || (carriageReturns && std::memchr(bytes.data(), '\r', bytes.size()));
}

// As JoinedText::toQString reads breaks; a last "\r" that the next paragraph's "\n" joins
// reads as nothing.
Reading readingOf(std::string_view bytes, JoinedText::Breaks breaks, bool dropsLast) {
    const ShownText shown = ShownText::of(bytes);
    const qsizetype size = shown.text.size();
    Reading out;
    out.text.reserve(size);
    out.byteOfUnit.reserve(static_cast<std::size_t>(size) + 1);
    for (qsizetype i = 0; i < size; ++i) {
        char16_t c = shown.text.at(i).unicode();
        if (breaks != JoinedText::Breaks::Kept) {
            // A "\r" before "\n" adds no unit, so the pair reads as one break that maps to the
            // "\n": "a\r\nb" gives "a\nb" with bytes 0, 2, 3 and, for the end, 4.
            if (c == u'\r' &&
                ((i + 1 < size && shown.text.at(i + 1) == u'\n') || (i + 1 == size && dropsLast)))
                continue;
            if (c == u'\r' || c == 0x2028 || c == 0x2029)
                c = u'\n';
            else if (c == 0xA0 && breaks == JoinedText::Breaks::AsPlainText)
                c = u' ';
        }
        out.text.append(QChar(c));
        out.byteOfUnit.push_back(shown.byteOf(static_cast<int>(i)));
    }
    // The end's entry makes byteOfUnit one longer than the text, so that the position after the
    // last unit has a byte too.
    out.byteOfUnit.push_back(static_cast<std::uint32_t>(bytes.size()));
    return out;
}

}  // namespace

// A byte inside a character, or on a dropped "\r", goes to the next unit: with "éa" the units
// start at bytes 0 and 2, so byte 1 gives unit 1. The bound holds a byte past the end to the end's
// unit.
std::uint64_t Reading::unitOf(std::uint64_t byte) const {
    const auto at = std::lower_bound(byteOfUnit.begin(), byteOfUnit.end(), byte);
    return std::min<std::uint64_t>(static_cast<std::uint64_t>(at - byteOfUnit.begin()),
                                   static_cast<std::uint64_t>(text.size()));
}

// A "\r\n" can lie across two paragraphs, so this looks at the first byte of the next one. A
// change to a paragraph can therefore alter the count of the one before it.
bool TextUnits::dropsLast(int paragraph) const {
    if (!readsBreaks() || paragraph + 1 >= mText->paragraphCount()) return false;
    const std::string_view bytes = mText->paragraph(paragraph);
    return !bytes.empty() && bytes.back() == '\r' &&
           mText->paragraph(paragraph + 1).starts_with('\n');
}

// `plain` is more than a count of zero: a lone "\r" costs no unit but reads as "\n", so its
// paragraph may not be copied out byte for byte.
std::uint32_t TextUnits::fewerIn(int paragraph, bool& plain) const {
    const std::string_view bytes = mText->paragraph(paragraph);
    plain = !odd(bytes, readsBreaks());
    if (plain) return 0;
    unsigned char all = 0;
    for (const char c : bytes) all |= static_cast<unsigned char>(c);
    const bool drops = dropsLast(paragraph);
    if (all >= 0x80) {
        // Outside ASCII the count comes from a whole reading, made here and not kept: "é\n" is 3
        // bytes and 2 units, so 1 fewer.
        const auto units = readingOf(bytes, mBreaks, drops).text.size();
        return static_cast<std::uint32_t>(bytes.size() - static_cast<std::size_t>(units));
    }
    // ASCII: a carriage return that a line feed follows reads as nothing.
    std::uint32_t fewer = drops ? 1 : 0;
    // Jumps from one "\r" to the next without making a reading. A "\r" in the last byte has no
    // neighbour here; `drops` has already counted it if the next paragraph completes the pair.
    for (const char *at = bytes.data(), *end = at + bytes.size();
         (at = static_cast<const char*>(
              std::memchr(at, '\r', static_cast<std::size_t>(end - at)))) != nullptr;
         ++at) {
        if (at + 1 != end && at[1] == '\n') ++fewer;
    }
    return fewer;
}

// Entry p sums the paragraphs before p, and the extra last entry sums them all, which count()
// uses. The paragraphs "é\n" and "ab" give 0, 1, 1, with only the second plain.
void TextUnits::rebuild() {
    const auto paragraphs = static_cast<std::size_t>(mText->paragraphCount());
    mFewerBefore.assign(paragraphs + 1, 0);
    mPlain.assign(paragraphs, 1);
    std::uint64_t fewer = 0;
    for (std::size_t p = 0; p < paragraphs; ++p) {
        bool plain = true;
        fewer += fewerIn(static_cast<int>(p), plain);
        mPlain[p] = plain ? 1 : 0;
        mFewerBefore[p + 1] = fewer;
    }
}

// Needs the arrays as they stood just before this one splice, while mText already shows the text
// after it. With first 2, removed 1 and inserted 2, paragraphs 1 to 3 are measured, entries 2 and
// 3 give way to three new ones, and entries from 5 on shift by the difference.
void TextUnits::splice(const JoinedText::LastSplice& change) {
    // The paragraph before the change is measured again: whether its last carriage return
    // reads depends on the first byte after it.
    const int from = std::max(change.first - 1, 0);
    const auto at = static_cast<std::size_t>(from);
    const auto oldEnd = static_cast<std::size_t>(change.first + change.removed);
    const auto newEnd = static_cast<std::size_t>(change.first + change.inserted);
    const std::uint64_t base = mFewerBefore[at];
    // Read before the arrays change: `oldEnd` counts paragraphs as they were before the splice.
    const std::uint64_t oldSum = mFewerBefore[oldEnd] - base;
    std::vector<std::uint64_t> before;
    std::vector<std::uint8_t> plains;
    std::uint64_t sum = 0;
    for (std::size_t p = at; p < newEnd; ++p) {
        bool plain = true;
        sum += fewerIn(static_cast<int>(p), plain);
        before.push_back(base + sum);
        plains.push_back(plain ? 1 : 0);
    }
    const auto begin = static_cast<std::ptrdiff_t>(at);
    if (oldEnd == newEnd) {
        // Typing within a paragraph: nothing moves.
        std::copy(before.begin(), before.end(), mFewerBefore.begin() + begin + 1);
        std::copy(plains.begin(), plains.end(), mPlain.begin() + begin);
    } else {
        // The entry at `at` stays, since it sums only paragraphs before the measured ones; hence
        // the + 1 here and not for mPlain.
        mFewerBefore.erase(mFewerBefore.begin() + begin + 1,
                           mFewerBefore.begin() + static_cast<std::ptrdiff_t>(oldEnd) + 1);
        mFewerBefore.insert(mFewerBefore.begin() + begin + 1, before.begin(), before.end());
        mPlain.erase(mPlain.begin() + begin, mPlain.begin() + static_cast<std::ptrdiff_t>(oldEnd));
        mPlain.insert(mPlain.begin() + begin, plains.begin(), plains.end());
    }
    if (sum != oldSum) {
        // The difference may be negative; unsigned arithmetic wraps, and adding it still gives the
        // right sum.
        for (std::size_t i = newEnd + 1; i < mFewerBefore.size(); ++i)
            mFewerBefore[i] += sum - oldSum;
    }
}

// Has to run before any question about positions, and again after each edit, since the answers
// combine the text's present starts with the counts kept here.
void TextUnits::follow(const JoinedText& text) {
    if (mText == &text && text.revision() == mRevision) return;
    // lastSplice() describes one step only, so a text that is more than one revision ahead, of
    // another generation or another object is measured from the start.
    const bool oneSplice =
        mText == &text && text.generation() == mGeneration && text.revision() == mRevision + 1;
    mText = &text;
    mRevision = text.revision();
    mGeneration = text.generation();
    // Readings are kept by paragraph number, and a splice can change both the numbers and the
    // contents.
    mReadings.clear();
    if (oneSplice)
        splice(text.lastSplice());
    else
        rebuild();
}

const Reading& TextUnits::reading(int paragraph) const {
    if (const auto found = mReadings.find(paragraph); found != mReadings.end())
        return found->second;
    // Clearing ends every reference handed out before, so a caller must finish with one reading
    // before it asks for another.
    if (mReadings.size() >= kReadingsKept) mReadings.clear();
    return mReadings
        .emplace(paragraph, readingOf(mText->paragraph(paragraph), mBreaks, dropsLast(paragraph)))
        .first->second;
}

std::uint64_t TextUnits::unitOf(std::uint64_t byte) const {
    byte = std::min(byte, mText->size());
    const int p = mText->paragraphAt(byte);
    const std::uint64_t within = byte - mText->paragraphStart(p);
    if (mPlain[static_cast<std::size_t>(p)]) return unitStart(p) + within;
    return unitStart(p) + reading(p).unitOf(within);
}

// The inverse of unitOf() at the start of a unit. With "é\n" and "ab", unit 3 lies in the second
// paragraph, which starts at unit 2 and byte 3, so it gives byte 4.
std::uint64_t TextUnits::byteOf(std::uint64_t unit) const {
    unit = std::min(unit, count());
    // The last paragraph that starts at or before the unit.
    int low = 0;
    int high = mText->paragraphCount();
    // Paragraph `low` starts at or before the unit throughout, and `high` is past the last
    // candidate. Of several paragraphs that start at the same unit, the last one wins.
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        if (unitStart(middle) <= unit)
            low = middle;
        else
            high = middle;
    }
    const std::uint64_t within = unit - unitStart(low);
    if (mPlain[static_cast<std::size_t>(low)]) return mText->paragraphStart(low) + within;
    const Reading& read = reading(low);
    return mText->paragraphStart(low) +
           read.byteOfUnit[std::min<std::size_t>(within, read.byteOfUnit.size() - 1)];
}

// Takes the paragraphs in turn, each giving what it has from `unit` on. For "é\n" and "ab", units
// [1, 4) take "\n" from a reading and then "ab" straight from the bytes.
QString TextUnits::text(std::uint64_t from, std::uint64_t to) const {
    to = std::min(to, count());
    QString out;
    if (from >= to) return out;
    out.reserve(static_cast<qsizetype>(to - from));
    std::uint64_t unit = from;
    int p = mText->paragraphAt(byteOf(from));
    while (unit < to && p < mText->paragraphCount()) {
        const std::uint64_t within = unit - std::min(unit, unitStart(p));
        if (mPlain[static_cast<std::size_t>(p)]) {
            const std::string_view bytes = mText->paragraph(p);
            const std::uint64_t take = std::min<std::uint64_t>(
                bytes.size() - std::min<std::uint64_t>(within, bytes.size()), to - unit);
            // Plain paragraphs are ASCII, where Latin-1 and UTF-8 agree, so the bytes become units
            // without decoding.
            out.append(QLatin1StringView(bytes.data() + within, static_cast<qsizetype>(take)));
            unit += take;
        } else {
            const QString& read = reading(p).text;
            const std::uint64_t size = static_cast<std::uint64_t>(read.size());
            const std::uint64_t take = std::min(size - std::min(within, size), to - unit);
            out.append(QStringView(read).mid(static_cast<qsizetype>(within),
                                             static_cast<qsizetype>(take)));
            unit += take;
        }
        ++p;
    }
    return out;
}

}  // namespace quillow
