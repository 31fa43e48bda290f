// SPDX-License-Identifier: MIT
#include "textbox/joinedtext.h"

#include "core/parallel/team.h"

#include <QLatin1StringView>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace quillow {
namespace {

// How far back from the longest length a cut looks for a blank.
constexpr std::uint32_t kBlankReach = 256;

// UTF-8 continuation bytes have 10 as their top two bits. For "é" (C3 A9), C3 masks to C0 and
// starts a character, while A9 masks to 80 and continues one.
bool continuesCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// What a scan of bytes finds: whether they are plain ASCII and whether they hold a carriage
// return. Eight bytes at a time, as a paste of a run scans hundreds of megabytes.
struct Scan {
    bool ascii;
    bool carriageReturn;
};

Scan scan(std::string_view text) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHigh = 0x8080808080808080;
    const char* at = text.data();
    std::size_t left = text.size();
    // Both words gather bits over the whole text and are tested once after the loop, so the loop
    // itself has no branch on the data.
    std::uint64_t all = 0;
    std::uint64_t returns = 0;
    for (; left >= 8; at += 8, left -= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, 8);
        all |= word;
        // A byte of `x` is zero where the byte was a carriage return; the word has one exactly
        // where this sets a high bit.
        const std::uint64_t x = word ^ (kOnes * '\r');
        // A byte that is zero in `x` borrows to 0xFF and keeps its high bit. That borrow may also
        // mark a 0x01 byte above it, but never without a real match lower in the word, so the yes
        // or no for the whole word is exact.
        returns |= (x - kOnes) & ~x;
    }
    bool carriageReturn = (returns & kHigh) != 0;
    // The last 0 to 7 bytes, which do not fill a word, go one at a time into the same totals.
    for (; left > 0; ++at, --left) {
        all |= static_cast<unsigned char>(*at);
        carriageReturn |= *at == '\r';
    }
    return {(all & kHigh) == 0, carriageReturn};
}

bool isAscii(std::string_view text) { return scan(text).ascii; }

// `special` is set but never cleared here, so a caller can pass one flag through many pieces and
// learn at the end whether normalize could have anything to change.
void appendConverted(QString& out, std::string_view piece, bool& special) {
    const auto size = static_cast<qsizetype>(piece.size());
    if (isAscii(piece)) {
        out.append(QLatin1StringView(piece.data(), size));
        if (std::memchr(piece.data(), '\r', piece.size()) != nullptr) special = true;
    } else {
        out.append(QString::fromUtf8(piece.data(), size));
        // U+2028, U+2029 and the non-breaking space are all outside ASCII, so any non-ASCII piece
        // may need the breaks read.
        special = true;
    }
}

// The reading of the breaks, in place.
void normalize(QString& text, JoinedText::Breaks breaks) {
    // Each step reads one unit and writes at most one, so `out` never overtakes `in` and the text
    // can be rewritten in its own buffer.
    const bool nbsp = breaks == JoinedText::Breaks::AsPlainText;
    QChar* out = text.data();
    const QChar* in = out;
    const QChar* const end = in + text.size();
    for (; in != end; ++in) {
        const char16_t c = in->unicode();
        if (c == u'\r') {
            // The "\r" of a pair is dropped and its "\n" copied on the next step: "a\r\nb" goes
            // from four units to three.
            if (in + 1 != end && in[1] == u'\n') continue;
            *out++ = u'\n';
        } else if (c == 0x2028 || c == 0x2029) {
            *out++ = u'\n';
        } else if (nbsp && c == 0xA0) {
            *out++ = u' ';
        } else {
            *out++ = *in;
        }
    }
    text.truncate(out - text.constData());
}

}  // namespace

std::size_t JoinedText::Slice::size() const {
    std::size_t total = 0;
    for (const Paragraph& p : paragraphs) total += p.length;
    return total;
}

// Going through assign gives even an empty text one paragraph and the starts {0, 0}, which size()
// and paragraphAt rely on.
JoinedText::JoinedText() { assign(std::string()); }

void JoinedText::cut(const std::string& text, std::uint32_t source, std::uint64_t from,
                     std::uint64_t to, std::vector<Paragraph>& out) {
    // Cuts while more than kParagraphLength is left: 10000 ASCII bytes without a blank or a
    // carriage return give 4096, 4096 and 1808. Inside the loop `end` is below `to`, so text[end]
    // can be read.
    while (to - from > kParagraphLength) {
        std::uint64_t end = from + kParagraphLength;
        std::uint64_t blank = end;
        while (blank > end - kBlankReach && text[blank - 1] != ' ') --blank;
        // `blank` is one past the blank found, so the blank stays at the end of its paragraph.
        // With the last blank in reach at offset 4000, the paragraph is 4001 bytes long.
        if (blank > end - kBlankReach) {
            end = blank;
        } else {
            while (end > from + 1 && continuesCharacter(text[end])) --end;
            // Keeps "\r\n" in one paragraph. The test against `from + 1` leaves at least one byte
            // in the paragraph, so the loop always gets on.
            if (end > from + 1 && text[end - 1] == '\r' && text[end] == '\n') --end;
        }
        out.push_back({from, static_cast<std::uint32_t>(end - from), source});
        from = end;
    }
    // An empty range appends nothing; callers that need a paragraph for the cursor add an empty
    // one themselves.
    if (to > from) out.push_back({from, static_cast<std::uint32_t>(to - from), source});
}

void JoinedText::assign(std::string text, std::span<const std::size_t> ends) {
    ++mRevision;
    ++mGeneration;
    // Source numbers start again at 0 here, so a Change taken before this call must not be spliced
    // in afterwards: its paragraphs would refer to bytes of the new text.
    mSources.clear();
    mParagraphs.clear();
    auto source = std::make_shared<const std::string>(std::move(text));
    // The reference outlives the move of the pointer below, as the string itself stays where it
    // is.
    const std::string& all = *source;
    mSources.push_back(std::move(source));
    mParagraphs.reserve(ends.size() + all.size() / kParagraphLength + 1);
    std::uint64_t begin = 0;
    for (const std::size_t end : ends) {
        // Ends that do not advance or lie past the text are skipped. For 12 bytes and the ends 5,
        // 5, 3, 20 the paragraphs are [0, 5) and [5, 12).
        if (end <= begin || end > all.size()) continue;
        cut(all, 0, begin, end, mParagraphs);
        begin = end;
    }
    cut(all, 0, begin, all.size(), mParagraphs);
    if (mParagraphs.empty()) mParagraphs.push_back({0, 0, 0});
    // Paragraphs of the text before keep their room: a run that replaces one of the same
    // size then touches no fresh memory.
    mStarts.resize(mParagraphs.size() + 1);
    // One entry more than there are paragraphs: lengths 5 and 7 give 0, 5, 12.
    mStarts[0] = 0;
    for (std::size_t i = 0; i < mParagraphs.size(); ++i)
        mStarts[i + 1] = mStarts[i] + mParagraphs[i].length;
}

// The view points into the source, not into mParagraphs, so a splice leaves it valid. The
// paragraph's source must not have been released.
std::string_view JoinedText::paragraph(int i) const {
    const Paragraph& p = mParagraphs[static_cast<std::size_t>(i)];
    return std::string_view(*mSources[p.source]).substr(p.offset, p.length);
}

int JoinedText::paragraphAt(std::uint64_t position) const {
    // The search leaves out the last entry, the size, so the end of the text falls in the last
    // paragraph. With starts 0, 5, 12, position 4 is in paragraph 0, and both 5 and 12 are in
    // paragraph 1. Where an empty paragraph shares its start with the next, the later one is
    // taken.
    const auto after = std::upper_bound(mStarts.begin(), mStarts.end() - 1, position);
    return std::max(static_cast<int>(after - mStarts.begin()) - 1, 0);
}

char JoinedText::at(std::uint64_t position) const {
    const int p = paragraphAt(position);
    return paragraph(p)[position - paragraphStart(p)];
}

JoinedText::Slice JoinedText::slice(std::uint64_t from, std::uint64_t to) const {
    Slice out;
    to = std::min(to, size());
    if (from >= to) return out;
    // The whole list of pointers is copied, so that the source numbers in the copied paragraphs
    // still index it.
    out.sources = mSources;
    const int first = paragraphAt(from);
    // Looks up the last byte wanted rather than `to`, so a range that ends at a join does not
    // bring in the paragraph after it.
    const int last = paragraphAt(to - 1);
    out.paragraphs.assign(mParagraphs.begin() + first, mParagraphs.begin() + last + 1);
    Paragraph& head = out.paragraphs.front();
    // Trims both ends. With paragraphs of 5 and 7 bytes, slice(3, 8) keeps 2 bytes of the first
    // and 12 - 8 = 4 fewer, so 3, of the second. Where both ends lie in one paragraph, the two
    // trims apply to the same entry.
    const std::uint64_t skip = from - paragraphStart(first);
    head.offset += skip;
    head.length -= static_cast<std::uint32_t>(skip);
    out.paragraphs.back().length -= static_cast<std::uint32_t>(paragraphEnd(last) - to);
    return out;
}

std::string JoinedText::bytes(std::uint64_t from, std::uint64_t to) const {
    const Slice part = slice(from, to);
    std::string out;
    out.reserve(part.size());
    for (std::size_t i = 0; i < part.paragraphs.size(); ++i) out += part.paragraph(i);
    return out;
}

QString JoinedText::toQString(std::uint64_t from, std::uint64_t to, Breaks breaks) const {
    return toQString(slice(from, to), breaks);
}

namespace {

// Below this a copy is made on one thread.
constexpr std::size_t kParallelBytes = std::size_t{16} << 20;

// The slice as UTF-16 made on several threads, where it is ASCII without a carriage return
// (the text of a run or a dump): such a text reads the same whatever the breaks; else none.
std::optional<QString> plainAsciiInParallel(const JoinedText::Slice& slice, std::size_t total) {
    const std::size_t threads = threadsFor(total, kParallelBytes / 8, 8);
    // One unit per byte is right for ASCII alone; for any other text this string is dropped and
    // the caller converts again from the start.
    QString out(static_cast<qsizetype>(total), Qt::Uninitialized);
    char16_t* const to = reinterpret_cast<char16_t*>(out.data());
    // Each thread takes consecutive paragraphs holding about an equal share of the bytes.
    std::vector<std::size_t> firstParagraph{0};
    std::vector<std::size_t> firstByte{0};
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < slice.paragraphs.size(); ++i) {
        bytes += slice.paragraphs[i].length;
        // A part closes once the bytes so far reach its share. For paragraphs of 30, 30 and 40
        // bytes on 4 threads, parts start at paragraphs 0, 1, 2 and 3, and the last is empty.
        if (bytes * threads >= total * firstParagraph.size() && firstParagraph.size() < threads) {
            firstParagraph.push_back(i + 1);
            firstByte.push_back(bytes);
        }
    }
    // Closes the last part, as each part reads its end from the next entry.
    firstParagraph.push_back(slice.paragraphs.size());
    std::atomic<bool> plain{true};
    const auto convert = [&](std::size_t part) {
        char16_t* at = to + firstByte[part];
        for (std::size_t i = firstParagraph[part]; i < firstParagraph[part + 1]; ++i) {
            const std::string_view piece = slice.paragraph(i);
            unsigned char seen = 0;
            bool carriageReturn = false;
            for (const char c : piece) {
                const auto byte = static_cast<unsigned char>(c);
                seen |= byte;
                carriageReturn |= byte == '\r';
                *at++ = byte;
            }
            // Checked after a whole paragraph, which keeps the inner loop free of branches; what
            // was written by then is thrown away.
            if (seen >= 0x80 || carriageReturn) {
                plain.store(false, std::memory_order_relaxed);
                return;
            }
            if (!plain.load(std::memory_order_relaxed)) return;
        }
    };
    runParts(static_cast<unsigned>(threads), firstParagraph.size() - 1, convert);
    if (!plain.load()) return std::nullopt;
    return out;
}

}  // namespace

QString JoinedText::toQString(const Slice& slice, Breaks breaks) {
    const std::size_t total = slice.size();
    if (total >= kParallelBytes) {
        if (std::optional<QString> fast = plainAsciiInParallel(slice, total)) return *fast;
    }
    QString out;
    out.reserve(static_cast<qsizetype>(total));
    bool special = false;
    for (std::size_t i = 0; i < slice.paragraphs.size(); ++i)
        appendConverted(out, slice.paragraph(i), special);
    // Runs over the joined text, not piece by piece, so a "\r" ending one paragraph and a "\n"
    // starting the next become one break.
    if (special && breaks != Breaks::Kept) normalize(out, breaks);
    return out;
}

namespace {

// Whether bytes read as themselves: ASCII, and without a carriage return where breaks are read.
bool readAsHeld(std::string_view bytes, bool readsBreaks) {
    const Scan found = scan(bytes);
    return found.ascii && (!readsBreaks || !found.carriageReturn);
}

}  // namespace

QByteArray JoinedText::toUtf8(const Slice& slice, Breaks breaks) {
    QByteArray out;
    out.reserve(static_cast<qsizetype>(slice.size()));
    Reader reader(slice, breaks);
    constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();
    // The reader gives an empty piece at the end alone, so that is what stops the loop.
    for (std::string_view piece = reader.next(kAll); !piece.empty(); piece = reader.next(kAll))
        out.append(piece.data(), static_cast<qsizetype>(piece.size()));
    return out;
}

bool JoinedText::readsAsHeld(const Slice& slice, Breaks breaks) {
    for (std::size_t i = 0; i < slice.paragraphs.size(); ++i)
        if (!readAsHeld(slice.paragraph(i), breaks != Breaks::Kept)) return false;
    return true;
}

JoinedText::Reader::Reader(const Slice& slice, Breaks breaks, Encoding encoding, bool held)
    : mSlice(slice),
      mReadsBreaks(breaks != Breaks::Kept),
      mHeld(held),
      mBreaks(breaks),
      mEncoding(encoding) {}

std::string_view JoinedText::Reader::next(std::size_t most) {
    const std::size_t count = mSlice.paragraphs.size();
    for (;;) {
        // Text already made is handed out before anything else; mParagraph already stands after
        // the paragraphs it was made from.
        if (mMadeRead < mMade.size()) {
            const auto n = static_cast<qsizetype>(
                std::min<std::size_t>(most, static_cast<std::size_t>(mMade.size() - mMadeRead)));
            const std::string_view piece(mMade.constData() + mMadeRead,
                                         static_cast<std::size_t>(n));
            mMadeRead += n;
            return piece;
        }
        // Also steps over empty paragraphs, as an empty piece would read as the end.
        while (mParagraph < count && mOffset == mSlice.paragraphs[mParagraph].length) {
            ++mParagraph;
            mOffset = 0;
        }
        if (mParagraph == count) return {};
        // An offset above 0 means an earlier call checked this paragraph, so reading it in small
        // pieces does not scan it again each time.
        if (mHeld || mOffset > 0 || readAsHeld(mSlice.paragraph(mParagraph), mReadsBreaks)) break;
        // Read as toQString reads: each paragraph decoded on its own, then the breaks, where a
        // "\r" at a paragraph's end reads with the next paragraph's start.
        QString read;
        bool special = false;
        do {
            appendConverted(read, mSlice.paragraph(mParagraph), special);
            ++mParagraph;
        } while (mParagraph < count && mReadsBreaks &&
                 mSlice.paragraph(mParagraph - 1).ends_with('\r'));
        if (special && mReadsBreaks) normalize(read, mBreaks);
        // Replaces the buffer that earlier pieces pointed into, which is why a piece is valid only
        // until the next call. The loop then goes round and serves it from the top.
        mMade = mEncoding == Encoding::Utf8 ? read.toUtf8() : read.toLatin1();
        mMadeRead = 0;
    }
    // Held bytes: this paragraph's rest, and the paragraphs after it that follow it in the same
    // source and read as held too, as one piece.
    const std::string_view first = mSlice.paragraph(mParagraph).substr(mOffset);
    const char* const start = first.data();
    std::size_t taken = std::min(first.size(), most);
    mOffset += static_cast<std::uint32_t>(taken);
    while (taken < most && mOffset == mSlice.paragraphs[mParagraph].length &&
           mParagraph + 1 < count) {
        const std::string_view following = mSlice.paragraph(mParagraph + 1);
        // Comparing addresses tells whether the next paragraph goes straight on in memory.
        // Paragraphs of 4096 and 1000 bytes cut from one source give a single piece of 5000 when
        // `most` is 5000, leaving mOffset at 904 in the second.
        if (following.empty() || following.data() != start + taken ||
            (!mHeld && !readAsHeld(following, mReadsBreaks)))
            break;
        ++mParagraph;
        const std::size_t n = std::min(following.size(), most - taken);
        mOffset = static_cast<std::uint32_t>(n);
        taken += n;
    }
    return {start, taken};
}

bool JoinedText::equals(std::string_view text) const {
    // With the sizes equal, `at` cannot run past the end of `text` below.
    if (text.size() != size()) return false;
    std::size_t at = 0;
    for (int p = 0; p < paragraphCount(); ++p) {
        const std::string_view part = paragraph(p);
        if (text.substr(at, part.size()) != part) return false;
        at += part.size();
    }
    return true;
}

ShownText ShownText::of(std::string_view bytes) {
    ShownText out;
    const auto size = static_cast<qsizetype>(bytes.size());
    if (isAscii(bytes)) {
        out.text = QString::fromLatin1(bytes.data(), size);
        return out;
    }
    // One unit per character of a valid sequence (two beyond the BMP), one replacement
    // character per byte that starts none.
    out.text.reserve(size);
    out.byteOfUnit.reserve(bytes.size() + 1);
    std::uint32_t at = 0;
    while (at < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        // The first byte tells the length of the sequence. It falls back to 1 where the text ends
        // too soon or a continuation byte is missing, so broken bytes are taken singly.
        std::uint32_t length = lead < 0x80    ? 1
                               : lead >= 0xF0 ? 4
                               : lead >= 0xE0 ? 3
                               : lead >= 0xC0 ? 2
                                              : 1;
        if (at + length > bytes.size()) length = 1;
        for (std::uint32_t i = 1; i < length; ++i) {
            if (!continuesCharacter(bytes[at + i])) length = 1;
        }
        const QString character = QString::fromUtf8(bytes.data() + at, length);
        // Both halves of a surrogate pair get the byte where the character starts. "aé😀" gives the
        // offsets 0, 1, 3, 3 and, with the end, 7.
        for (const QChar unit : character) {
            out.text.append(unit);
            out.byteOfUnit.push_back(at);
        }
        at += length;
    }
    out.byteOfUnit.push_back(static_cast<std::uint32_t>(bytes.size()));
    return out;
}

int ShownText::unitOf(std::uint32_t byte) const {
    if (byteOfUnit.empty()) return static_cast<int>(byte);
    // A byte inside a character goes to the unit after that character: with offsets 0, 1, 3, 3, 7,
    // byte 2 gives unit 2. Byte 3 gives unit 2 as well, the first half of the pair.
    const auto at = std::lower_bound(byteOfUnit.begin(), byteOfUnit.end(), byte);
    return static_cast<int>(at - byteOfUnit.begin());
}

std::uint32_t ShownText::byteOf(int unit) const {
    // Without a table only negative units are corrected; with one, units past the end are also
    // held to the end.
    if (byteOfUnit.empty()) return static_cast<std::uint32_t>(std::max(unit, 0));
    return byteOfUnit[static_cast<std::size_t>(
        std::clamp(unit, 0, static_cast<int>(byteOfUnit.size()) - 1))];
}

JoinedText::Change JoinedText::replace(int fromParagraph, std::uint32_t fromOffset, int toParagraph,
                                       std::uint32_t toOffset, std::string_view inserted) {
    if (toParagraph < fromParagraph || (toParagraph == fromParagraph && toOffset < fromOffset)) {
        std::swap(fromParagraph, toParagraph);
        std::swap(fromOffset, toOffset);
    }
    // The kept parts of the two outer paragraphs are copied into the new source with the
    // insertion. Replacing from offset 3 of "Hello" to offset 2 of "world" by "X" makes one
    // paragraph, "HelXrld".
    const std::string_view head = paragraph(fromParagraph).substr(0, fromOffset);
    const std::string_view tail = paragraph(toParagraph).substr(toOffset);
    std::vector<Paragraph> made;
    if (!head.empty() || !inserted.empty() || !tail.empty()) {
        std::string text;
        text.reserve(head.size() + inserted.size() + tail.size());
        text.append(head).append(inserted).append(tail);
        // The number the new source will have once it is appended below. The paragraphs hold
        // offsets, not pointers, so `text` can be moved after it is cut.
        const auto source = static_cast<std::uint32_t>(mSources.size());
        cut(text, source, 0, text.size(), made);
        mSources.push_back(std::make_shared<const std::string>(std::move(text)));
    }
    return splice(fromParagraph, toParagraph - fromParagraph + 1, std::move(made));
}

JoinedText::Change JoinedText::splice(int first, int count, std::vector<Paragraph> paragraphs) {
    ++mRevision;
    const auto begin = mParagraphs.begin() + first;
    Change undo;
    undo.first = first;
    // Must be taken before the paragraphs are overwritten. With `first` and the new count it forms
    // the arguments of the splice that undoes this one.
    undo.removed.assign(begin, begin + count);
    // The text is never without a paragraph: an empty one holds the cursor.
    if (paragraphs.empty() && count == paragraphCount()) paragraphs.push_back({0, 0, 0});
    undo.count = static_cast<int>(paragraphs.size());
    mLastSplice = {first, count, undo.count};
    // An edit that keeps the number of paragraphs, such as typing within a short one, moves no
    // entries in either vector.
    if (paragraphs.size() == static_cast<std::size_t>(count)) {
        std::copy(paragraphs.begin(), paragraphs.end(), begin);
    } else {
        mParagraphs.erase(begin, begin + count);
        mParagraphs.insert(mParagraphs.begin() + first, paragraphs.begin(), paragraphs.end());
        // Makes room in mStarts or closes it up, so that the entries after the change line up with
        // their paragraphs again. The zeros put in are overwritten by the loop below.
        const std::ptrdiff_t grown =
            static_cast<std::ptrdiff_t>(paragraphs.size()) - static_cast<std::ptrdiff_t>(count);
        if (grown > 0)
            mStarts.insert(mStarts.begin() + first + 1, static_cast<std::size_t>(grown), 0);
        else
            mStarts.erase(mStarts.begin() + first + 1, mStarts.begin() + first + 1 - grown);
    }
    // Only the starts after the change move, all by the same amount.
    std::uint64_t at = mStarts[static_cast<std::size_t>(first)];
    const std::size_t changedEnd = static_cast<std::size_t>(first + undo.count);
    for (std::size_t i = static_cast<std::size_t>(first); i < changedEnd; ++i) {
        at += mParagraphs[i].length;
        mStarts[i + 1] = at;
    }
    if (changedEnd < mParagraphs.size()) {
        // The old start of the first paragraph after the change, worked out from its end, as its
        // own entry has been overwritten or erased by now.
        const std::uint64_t was = mStarts[changedEnd + 1] - mParagraphs[changedEnd].length;
        // Unsigned, so a text that shrinks gives a wrapped value: from 12 to 9 it is 2^64 - 3, and
        // adding it still takes 3 off each start.
        const std::uint64_t shift = at - was;
        for (std::size_t i = changedEnd + 1; i < mStarts.size(); ++i) mStarts[i] += shift;
    }
    return undo;
}

std::uint64_t JoinedText::nextPosition(std::uint64_t position) const {
    if (position >= size()) return size();
    const auto lead = static_cast<unsigned char>(at(position));
    std::uint64_t next = position + 1;
    // Positions are in the joined text, so a pair is also one step where its halves lie in
    // different paragraphs.
    if (lead == '\r' && next < size() && at(next) == '\n') return next + 1;
    // A stray continuation byte is below 0xC0 and counts as one step of its own.
    if (lead >= 0xC0) {
        while (next < size() && continuesCharacter(at(next))) ++next;
    }
    return next;
}

std::uint64_t JoinedText::previousPosition(std::uint64_t position) const {
    if (position == 0) return 0;
    // Positions past the end count as the end, then the step goes back over continuation bytes to
    // the one that starts the character.
    std::uint64_t previous = std::min(position, size()) - 1;
    while (previous > 0 && continuesCharacter(at(previous))) --previous;
    // From 3 in "a\r\nb" the step back lands on the "\n" at 2 and goes on to the "\r" at 1,
    // matching nextPosition, which goes from 1 to 3.
    if (at(previous) == '\n' && previous > 0 && at(previous - 1) == '\r') --previous;
    return previous;
}

}  // namespace quillow
