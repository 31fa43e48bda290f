// SPDX-License-Identifier: MIT
#include "scene/records.h"

#include "core/failure.h"
#include "scene/lexer.h"
#include "core/parallel/team.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

namespace quillow::scene {
namespace {

// Reads `objectelement` records and writes them out again in a fixed layout. The readers share
// readRecord(), which checks a record's grammar and converts its values only when given a place
// for them. RecordSet::parse() uses it to check the whole text once, on several threads when it is
// long, and keeps just the text and the offsets of its records. objectNamesOf() and the layout
// functions then rely on that check and find their way by counting tokens. SceneReader instead
// converts each element at once into SceneRecords. Text saved as quoted lines has those quotes
// blanked before either way of reading begins.
constexpr std::string_view kSubject = kRecordsSubject;
// Counted with the outermost skipped chunk as 1: skipChunkBody() accepts 64 chunks inside each
// other and refuses the 65th.
constexpr int kDeepestChunk = 64;

// A number token that no double can hold: one with an exponent, or hundreds of digits.
bool mayOverflow(const Lexer& lexer, const Token& t) {
    const std::string_view s = lexer.spell(t);
    // With no exponent and at most 300 characters, a number is below 1e300 and, unless it is zero,
    // above 1e-300. Both lie within a double's range, so such a number needs no conversion to be
    // accepted.
    if (s.size() > 300) return true;
    for (const char c : s)
        if (c == 'e' || c == 'E') return true;
    return false;
}

// Throws a SyntaxError for a value out of range, such as 1e999. The plus sign is taken off first
// because std::from_chars accepts a minus but no plus.
double numberOf(const Lexer& lexer, const Token& t) {
    std::string_view s = lexer.spell(t);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double value = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        lexer.failAt(t, "a number within the range of a double");
    return value;
}

// The next token, which must be of `kind`; the message is only made for a failure.
template <class What>
Token expect(Lexer& lexer, TokenKind kind, const What& what) {
    const Token t = lexer.next();
    if (t.kind != kind) {
        // `what` is either a text or a callable that builds one. The choice must be made at
        // compile time, since a text cannot be called and failAt() takes no callable.
        if constexpr (std::is_invocable_v<What>)
            lexer.failAt(t, what());
        else
            lexer.failAt(t, what);
    }
    return t;
}

bool isString(const Token& t) {
    return t.kind == TokenKind::String || t.kind == TokenKind::WideString;
}

// ( n n ... ) } with `N` numbers, converted when `convert` (else only checked to fit).
template <std::size_t N>
std::array<double, N> readPoint(Lexer& lexer, std::string_view chunkName, bool convert) {
    const auto what = [chunkName](std::string_view before) {
        std::string w(before);
        w += N == 3 ? "(x y z) in " : "(x y z w) in ";
        w += chunkName;
        w += " { }";
        return w;
    };
    // Numbers that are not converted stay 0, so without `convert` the result is of no use and only
    // the check counts.
    std::array<double, N> values{};
    expect(lexer, TokenKind::OpenParen, [&] { return what("\"(\" to begin the "); });
    for (std::size_t i = 0; i < N; ++i) {
        const Token t = expect(lexer, TokenKind::Number, [&] { return what("a number of the "); });
        // A pure check still converts the few numbers that might not fit. A record that passes it
        // therefore does not fail later when its values are read.
        if (convert || mayOverflow(lexer, t)) values[i] = numberOf(lexer, t);
    }
    expect(lexer, TokenKind::CloseParen, [&] { return what("\")\" to end the "); });
    expect(lexer, TokenKind::CloseBrace,
           [&] { return "\"}\" to end " + std::string(chunkName) + " { }"; });
    return values;
}

// The rest of a chunk whose { was read: any values, balanced parentheses and chunks.
void skipChunkBody(Lexer& lexer) {
    // The chunk whose brace the caller has read is depth 1, and the loop ends right behind its
    // closing brace. Depth is a counter and not recursion, so nesting takes no stack.
    int depth = 1;
    int parentheses = 0;
    while (depth > 0) {
        const Token t = lexer.next();
        switch (t.kind) {
            case TokenKind::End:
                // failAt() does not return, so control does not run on into the next case.
                lexer.failAt(t, "\"}\" to end the chunk");
            case TokenKind::OpenBrace:
                // The brace of a named chunk is read together with its name below, so one that
                // turns up here has no name before it.
                lexer.failAt(t, "a chunk's name before \"{\"");
            case TokenKind::CloseBrace:
                // One count of parentheses serves all depths, because no chunk may begin or end
                // while a parenthesis is open.
                if (parentheses > 0) lexer.failAt(t, "\")\"");
                --depth;
                break;
            case TokenKind::OpenParen:
                ++parentheses;
                break;
            case TokenKind::CloseParen:
                if (parentheses == 0) lexer.failAt(t, "a value, or \"}\" to end the chunk");
                --parentheses;
                break;
            case TokenKind::Identifier: {
                // A word names a chunk only when { follows. Otherwise the lexer goes back, so that
                // the token just looked at, perhaps the closing brace, gets its own turn in the
                // loop.
                const std::size_t back = lexer.position();
                if (lexer.next().kind == TokenKind::OpenBrace) {
                    if (parentheses > 0) lexer.failAt(t, "\")\"");
                    if (++depth > kDeepestChunk) lexer.failAt(t, "fewer chunks inside each other");
                } else {
                    lexer.seek(back);
                }
                break;
            }
            default:
                break;
        }
    }
}

// A string token's value into `out`, whose storage is kept when it has no escapes.
void assignDecoded(std::string& out, std::string_view token) {
    // The token must not be empty. A wide string goes to decodeString() even without escapes,
    // since its L has to come off too.
    if (token.front() == '"' && token.find('\\') == std::string_view::npos)
        out.assign(token.substr(1, token.size() - 2));
    else
        out = decodeString(token);
}

// One record from its `objectelement` on; fills `values` when given.
void readRecord(Lexer& lexer, const Token& head, ObjectElementValues* values) {
    // The caller reads `head` itself, as it must tell a record from the end of the text. On return
    // the lexer stands right behind the record's closing brace, and parse() stores that place as
    // the record's end.
    if (head.kind != TokenKind::Identifier || lexer.spell(head) != "objectelement")
        lexer.failAt(head, "objectelement { ... }");
    expect(lexer, TokenKind::OpenBrace, "\"{\" after objectelement");
    const Token id = lexer.next();
    if (!isString(id)) lexer.failAt(id, "the element's identifier in double quotes");
    const Token object = lexer.next();
    if (!isString(object)) lexer.failAt(object, "the object's name in double quotes");
    // `values` may still hold the record before, so what a record can leave out is reset here.
    // `loc` needs no reset: a record without it ends in a SyntaxError.
    if (values) {
        assignDecoded(values->identifier, lexer.spell(id));
        assignDecoded(values->objectName, lexer.spell(object));
        values->orientation.reset();
        values->scale.reset();
        values->castShadow = false;
        values->receiveShadows = false;
    }
    bool hasLoc = false;
    for (;;) {
        const Token t = lexer.next();
        if (t.kind == TokenKind::CloseBrace) break;
        // The message depends on whether loc was met, but the order is free: loc may follow other
        // sub-chunks. When loc, orientation or scale comes twice, the later one replaces the
        // earlier.
        if (t.kind != TokenKind::Identifier)
            lexer.failAt(
                t, hasLoc ? "a sub-chunk such as scale { ... }, or \"}\"" : "loc { (x y z) }");
        const std::string_view name = lexer.spell(t);
        expect(lexer, TokenKind::OpenBrace, [&] { return "\"{\" after " + std::string(name); });
        if (name == "loc") {
            const auto p = readPoint<3>(lexer, name, values != nullptr);
            if (values) values->loc = p;
            hasLoc = true;
        } else if (name == "orientation") {
            const auto q = readPoint<4>(lexer, name, values != nullptr);
            if (values) values->orientation = q;
        } else if (name == "scale") {
            const Token n = expect(lexer, TokenKind::Number, "a number in scale { }");
            if (values || mayOverflow(lexer, n)) {
                const double s = numberOf(lexer, n);
                if (values) values->scale = s;
            }
            expect(lexer, TokenKind::CloseBrace, "\"}\" to end scale { }");
        } else {
            // The presence of the chunk sets the flag, whatever it holds. Its body is skipped
            // below like that of a sub-chunk with an unknown name.
            if (values && name == "castshadow") values->castShadow = true;
            if (values && (name == "receiveshadows" || name == "receiveshadow"))
                values->receiveShadows = true;
            skipChunkBody(lexer);
        }
    }
    // The closing brace was the last token read, so position() - 1 is the brace itself and the
    // message points there.
    if (!hasLoc) lexer.fail(lexer.position() - 1, "loc { (x y z) } before the element ends");
}

// Blanks the quotes of the saved file's lines; SyntaxError for a line that has none.
void unquoteLines(std::string& text, std::string_view subject) {
    // This lexer reads no tokens and serves only for messages. It views `text` while the loop
    // writes to it, which works because the bytes change in place and the size does not.
    const Lexer lexer(text, subject);
    std::size_t lineBegin = 0;
    while (lineBegin < text.size()) {
        std::size_t lineEnd = text.find('\n', lineBegin);
        if (lineEnd == std::string::npos) lineEnd = text.size();
        std::size_t last = lineEnd;
        while (last > lineBegin &&
               (text[last - 1] == '\r' || text[last - 1] == ' ' || text[last - 1] == '\t'))
            --last;
        std::size_t first = lineBegin;
        while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
        // A blank line may stand without quotes. Only the outer pair of a line is blanked: "scale
        // { 1 }" loses both its quotes, while a line that ends in "b"" keeps the first of the two
        // at its end.
        if (first < last) {
            if (text[first] != '"')
                lexer.fail(first, "a line in double quotes, as the saved file holds them");
            // The length is tested as well, since on a line with a lone quote the first and the
            // last character are the same one.
            if (last - first < 2 || text[last - 1] != '"')
                lexer.fail(last, "the closing double quote of the line");
            text[first] = ' ';
            text[last - 1] = ' ';
        }
        lineBegin = lineEnd + 1;
    }
}

// The first visible character decides for the whole text, because a chunk begins with a word and
// not with a quote. An empty or blank text gives false.
bool isQuotedLines(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '"';
}

// Every element of a run or a scene into SceneRecords, names kept once each.
class SceneReader {
  public:
    // `out` must outlive the reader and should come without names: mIndex starts empty and knows
    // only the names added through this reader.
    explicit SceneReader(SceneRecords& out) : mOut(out) {}

    // Top-level chunks other than a scene, and chunks in a scene other than its elements,
    // are skipped; strings, numbers and closing braces between them too.
    void read(std::string_view text) {
        Lexer lexer(text, "The scene text");
        // One object serves all elements, so its strings can keep their storage from one to the
        // next.
        ObjectElementValues values;
        for (;;) {
            const Token t = lexer.next();
            if (t.kind == TokenKind::End) return;
            if (t.kind == TokenKind::OpenBrace) lexer.failAt(t, "a chunk's name before \"{\"");
            if (t.kind != TokenKind::Identifier) continue;
            const std::size_t back = lexer.position();
            if (lexer.next().kind != TokenKind::OpenBrace) {
                lexer.seek(back);
                continue;
            }
            const std::string_view name = lexer.spell(t);
            if (name == "objectelement") {
                // readRecord() reads the opening brace itself, so the lexer returns to the place
                // before it.
                lexer.seek(back);
                readRecord(lexer, t, &values);
                add(values);
            } else if (name != "scene") {
                // For a scene nothing more is done once its brace is read: the same loop goes on
                // with the elements inside as if they stood at the top level.
                skipChunkBody(lexer);
            }
        }
    }

  private:
    void add(const ObjectElementValues& v) {
        SceneObject o;
        // The middle number of loc is the height and the third becomes y: loc { (10 2 30) } gives
        // x 10, altitude 2 and y 30.
        o.x = v.loc[0];
        o.altitude = v.loc[1];
        o.y = v.loc[2];
        o.scale = v.scale.value_or(1.0);
        if (v.orientation) {
            const auto& q = *v.orientation;
            o.orientation = Orientation{static_cast<float>(q[0]), static_cast<float>(q[1]),
                                        static_cast<float>(q[2]), static_cast<float>(q[3])};
        }
        // The identifiers share one long string, so the begin must be taken before this one is
        // appended. After a first identifier of 2 bytes, a second of 3 bytes has begin 2 and
        // length 3.
        o.elementBegin = mOut.elementNames.size();
        o.elementLength = static_cast<std::uint32_t>(v.identifier.size());
        mOut.elementNames += v.identifier;
        o.name = nameIndex(v.objectName);
        mOut.objects.push_back(o);
    }

    // Gives the place of `name` in mOut.names and adds it when new. The size test before the
    // comparison covers the start, when mLast is 0 and there is no name yet.
    std::uint32_t nameIndex(const std::string& name) {
        // A run repeats its names, often the same one record after record.
        if (mLast < mOut.names.size() && mOut.names[mLast] == name) return mLast;
        const auto found = mIndex.find(name);
        if (found != mIndex.end()) return mLast = found->second;
        // The size before push_back is the new name's index, so the map and the vector have to
        // grow together.
        mLast = static_cast<std::uint32_t>(mOut.names.size());
        mIndex.emplace(name, mLast);
        mOut.names.push_back(name);
        return mLast;
    }

    SceneRecords& mOut;
    std::unordered_map<std::string, std::uint32_t> mIndex;
    std::uint32_t mLast = 0;
};

}  // namespace

// A long text is cut into slices at words "objectelement" and checked on several threads,
// each slice as if a record began where it does. That holds when the slice before ends
// exactly there, which is checked after; the first slice begins at the text's start. Any
// doubt or fault gives false, and the text is read again in one piece for the first fault.
bool RecordSet::checkInParallel(RecordSet& set) {
    constexpr std::size_t kSlice = std::size_t{1} << 20;
    const std::string_view text = set.mText;
    const unsigned threads = threadsFor(text.size(), kSlice);
    if (threads < 2) return false;
    // A few slices a thread, taken by whichever is free: a thread the system holds back
    // delays only its slice.
    const std::size_t wanted =
        std::min<std::size_t>(std::size_t{threads} * 4, text.size() / kSlice);
    constexpr std::string_view kWord = "objectelement";
    std::vector<std::size_t> starts{0};
    for (std::size_t t = 1; t < wanted; ++t) {
        // Each start is looked for near an equal share: 10 MiB and 8 threads give min(32, 10) = 10
        // slices, the search for start t beginning at t MiB. Beginning behind the last start keeps
        // the starts rising when a search ran past the next share, and it keeps `at - 1` inside
        // the text.
        std::size_t at = std::max(starts.back() + 1, text.size() * t / wanted);
        for (;; ++at) {
            at = text.find(kWord, at);
            if (at == std::string_view::npos) break;
            // Whitespace before the word rules out the tail of a longer word. A match inside a
            // string or a comment can still get through, and the comparison of `stops` with
            // `starts` is there for it.
            const char before = text[at - 1];
            if (before == ' ' || before == '\t' || before == '\r' || before == '\n') break;
        }
        if (at == std::string_view::npos) break;
        starts.push_back(at);
    }
    if (starts.size() < 2) return false;
    const std::size_t slices = starts.size();
    // The text's end closes the last slice. An End token begins at exactly this offset, so the
    // last slice passes the same comparison as the others.
    starts.push_back(text.size());
    std::vector<std::vector<std::uint64_t>> begins(slices), ends(slices);
    std::vector<std::size_t> stops(slices);
    try {
        // Part t writes only to element t of `begins`, `ends` and `stops`, and has a lexer of its
        // own, so the parts need no lock.
        runParts(threads, slices, [&](std::size_t t) {
            Lexer lexer(text, kSubject);
            lexer.seek(starts[t]);
            for (;;) {
                const Token head = lexer.next();
                // A record that begins in this slice is read to its end even beyond the border.
                // The slice then stops at the first token at or after the next start, and only an
                // exact hit proves that start right.
                if (head.kind == TokenKind::End || head.begin >= starts[t + 1]) {
                    stops[t] = head.begin;
                    return;
                }
                readRecord(lexer, head, nullptr);
                begins[t].push_back(head.begin);
                ends[t].push_back(lexer.position());
            }
        });
    } catch (...) {
        return false;
    }
    // The proof runs from slice to slice: the first begins at a true start, and each exact stop
    // makes the next start a true one. A slice without a record is given up too.
    for (std::size_t t = 0; t < slices; ++t)
        if (stops[t] != starts[t + 1] || begins[t].empty()) return false;
    std::size_t count = 0;
    for (std::size_t t = 0; t < slices; ++t) count += begins[t].size();
    // This stands outside the try above, so a std::bad_alloc from here reaches parse() and becomes
    // a TooLargeError.
    set.mBegins.reserve(count);
    set.mEnds.reserve(count);
    for (std::size_t t = 0; t < slices; ++t) {
        // The slices are joined in the order of the text, so record i is the i-th in it.
        set.mBegins.insert(set.mBegins.end(), begins[t].begin(), begins[t].end());
        set.mEnds.insert(set.mEnds.end(), ends[t].begin(), ends[t].end());
    }
    return true;
}

// The text is moved in before it is read, and the records are kept as offsets into it rather than
// views, so they stay right when the set itself is moved.
RecordSet RecordSet::parse(std::string text) {
    RecordSet set;
    try {
        set.mText = std::move(text);
        // This must come before the check, whose lexers would otherwise take the quotes of the
        // lines for the bounds of strings.
        if (isQuotedLines(set.mText)) unquoteLines(set.mText, kSubject);
        if (!checkInParallel(set)) {
            set.mBegins.clear();
            set.mEnds.clear();
            Lexer lexer(set.mText, kSubject);
            for (;;) {
                const Token head = lexer.next();
                if (head.kind == TokenKind::End) {
                    // A text without a single record is a SyntaxError, not an empty set.
                    if (set.mBegins.empty()) lexer.failAt(head, "objectelement { ... }");
                    break;
                }
                readRecord(lexer, head, nullptr);
                set.mBegins.push_back(head.begin);
                set.mEnds.push_back(lexer.position());
            }
        }
    } catch (const std::bad_alloc&) {
        throw TooLargeError("The records do not fit in the memory available to read them.");
    }
    return set;
}

// An index out of range throws std::out_of_range through at(). The view points into mText, so it
// must not be used longer than the set.
std::string_view RecordSet::record(std::size_t i) const {
    return std::string_view(mText).substr(mBegins.at(i), mEnds.at(i) - mBegins.at(i));
}

std::vector<std::string> objectNamesOf(const RecordSet& records) {
    // A run names a handful of objects over a million records: the names are compared as
    // they stand in the text, and only the new ones are decoded. Parts of the records are
    // read on several threads, each keeping its names in the order first met, and joined in
    // the parts' order: the names in the order first met.
    const std::size_t count = records.size();
    const unsigned threads = threadsFor(count, 1 << 15);
    std::vector<std::vector<std::string_view>> found(threads);
    runParts(threads, threads, [&](std::size_t t) {
        std::unordered_set<std::string_view> seen;
        // Holds the name of the record before, so a run of equal names costs one comparison each
        // and no hashing. The empty start value equals no name, since a spelled string has at
        // least its two quotes.
        std::string_view last;
        for (std::size_t i = partBegin(count, threads, t); i < partBegin(count, threads, t + 1);
             ++i) {
            Lexer lexer(records.record(i), kSubject);
            // parse() has checked the order of these tokens, so they are passed over by count.
            lexer.next();  // objectelement
            lexer.next();  // {
            lexer.next();  // the identifier
            const std::string_view name = lexer.spell(lexer.next());
            if (name == last) continue;
            last = name;
            // The set only answers whether a name is new. The vector keeps the order, which a hash
            // set would lose.
            if (seen.insert(name).second) found[t].push_back(name);
        }
    });
    std::unordered_set<std::string_view> seen;
    std::vector<std::string> names;
    for (const auto& part : found) {
        for (const std::string_view name : part) {
            if (!seen.insert(name).second) continue;
            std::string decoded;
            assignDecoded(decoded, name);
            // Two spellings may mean one name: "a" and "\141" differ in the text but decode to the
            // same value. So the decoded names are compared once more.
            if (std::find(names.begin(), names.end(), decoded) == names.end())
                names.push_back(std::move(decoded));
        }
    }
    return names;
}

// Reads one record with full checks, so `chunk` need not come from a RecordSet. Text behind the
// record's closing brace is not looked at.
ObjectElementValues readObjectElement(std::string_view chunk) {
    Lexer lexer(chunk, "The element");
    ObjectElementValues values;
    readRecord(lexer, lexer.next(), &values);
    return values;
}

void appendElementLines(std::string& out, std::string_view record, std::string_view indent,
                        std::string_view subIndent, std::string_view lineEnd) {
    Lexer lexer(record, kSubject);
    lexer.next();  // objectelement
    lexer.next();  // {
    // The identifier goes on in its own spelling, quotes and escapes included, so the record keeps
    // it unchanged.
    appendElementLines(out, record, lexer.spell(lexer.next()), indent, subIndent, lineEnd);
}

std::string modellerLayout(const RecordSet& records, std::string_view lineEnd) {
    std::string text;
    for (std::size_t i = 0; i < records.size(); ++i)
        appendElementLines(text, records.record(i), "  ", "    ", lineEnd);
    return text;
}

namespace {

// One record's lines, gathered before they join the text: one append to it for the record
// rather than one for each of its tokens.
class LineBuffer {
  public:
    // mAt is the next free byte and mEnd the end of the storage, with mStore.get() <= mAt <= mEnd
    // throughout.
    LineBuffer() : mStore(std::make_unique<char[]>(kFirstRoom)) {
        mAt = mStore.get();
        mEnd = mAt + kFirstRoom;
    }
    void add(char c) {
        if (mAt == mEnd) grow(1);
        *mAt++ = c;
    }
    void add(std::string_view text) {
        if (static_cast<std::size_t>(mEnd - mAt) < text.size()) grow(text.size());
        std::memcpy(mAt, text.data(), text.size());
        mAt += text.size();
    }
    // Only the position goes back. The storage stays, so room gained for a long record serves
    // those after it.
    void clear() { mAt = mStore.get(); }
    // The view is good until the next add() or clear(), as grow() may replace the storage.
    std::string_view text() const {
        return std::string_view(mStore.get(), static_cast<std::size_t>(mAt - mStore.get()));
    }

  private:
    static constexpr std::size_t kFirstRoom = 4096;
    // At least doubles the room, so that many small additions copy little. With 4000 of 4096 bytes
    // used and 5000 to add, it takes the larger of 8192 and 9000.
    void grow(std::size_t more) {
        const auto used = static_cast<std::size_t>(mAt - mStore.get());
        const std::size_t room =
            std::max(2 * static_cast<std::size_t>(mEnd - mStore.get()), used + more);
        auto store = std::make_unique<char[]>(room);
        std::memcpy(store.get(), mStore.get(), used);
        // This frees the old storage, so `used` has to be worked out and the bytes copied before
        // it, and both pointers set anew after it.
        mStore = std::move(store);
        mAt = mStore.get() + used;
        mEnd = mStore.get() + room;
    }
    std::unique_ptr<char[]> mStore;
    char* mAt = nullptr;
    char* mEnd = nullptr;
};

}  // namespace

// `record` must have passed readRecord(), as the walk below counts on its structure.
// `quotedIdentifier` is written as it comes, so it must already have its quotes and escapes.
void appendElementLines(std::string& out, std::string_view record,
                        std::string_view quotedIdentifier, std::string_view indent,
                        std::string_view subIndent, std::string_view lineEnd) {
    // One buffer per thread keeps its room between calls. It is cleared at the start and not at
    // the end, so lines left by a call that threw do not get into the next record.
    thread_local LineBuffer lines;
    lines.clear();
    Lexer lexer(record, kSubject);
    lexer.next();  // objectelement
    lexer.next();  // {
    lexer.next();  // the record's identifier, replaced
    const Token object = lexer.next();
    lines.add(indent);
    lines.add("objectelement { ");
    lines.add(quotedIdentifier);
    lines.add(' ');
    lines.add(lexer.spell(object));
    lines.add(lineEnd);
    for (;;) {
        const Token name = lexer.next();
        if (name.kind != TokenKind::Identifier) break;  // the record's closing brace
        lexer.next();                                   // its {
        lines.add(subIndent);
        lines.add(lexer.spell(name));
        lines.add(" {");
        int depth = 1;
        // Tokens get a space before them except right after an opening parenthesis, and a closing
        // one gets none: loc{( 1 2 3 )} comes out as loc { (1 2 3) }.
        bool tight = false;  // just after "(": no space
        // Ends at the sub-chunk's own closing brace. There is no case for the end of the text,
        // which is why the braces must be known to match.
        while (depth > 0) {
            const Token t = lexer.next();
            switch (t.kind) {
                case TokenKind::CloseBrace:
                    lines.add(" }");
                    --depth;
                    tight = false;
                    break;
                case TokenKind::OpenParen:
                    if (!tight) lines.add(' ');
                    lines.add('(');
                    tight = true;
                    break;
                case TokenKind::CloseParen:
                    lines.add(')');
                    tight = false;
                    break;
                default: {
                    if (!tight) lines.add(' ');
                    // Numbers and strings are copied as spelled and not converted, so no digit is
                    // lost to rounding. Comments and line breaks are not tokens and drop out.
                    lines.add(lexer.spell(t));
                    tight = false;
                    if (t.kind == TokenKind::Identifier) {
                        // A word followed by { is a chunk inside this one and stays on the same
                        // line, one level deeper. For other words the lexer goes back, since the
                        // token after may be a brace that has to be counted.
                        const std::size_t back = lexer.position();
                        if (lexer.next().kind == TokenKind::OpenBrace) {
                            lines.add(" {");
                            ++depth;
                        } else {
                            lexer.seek(back);
                        }
                    }
                    break;
                }
            }
        }
        lines.add(lineEnd);
    }
    lines.add(indent);
    lines.add('}');
    lines.add(lineEnd);
    // `out` is changed only here, so an exception while the lines are gathered leaves it as it
    // was.
    out.append(lines.text());
}

SceneRecords readSceneRecords(std::string_view text) {
    SceneRecords records;
    SceneReader reader(records);
    // Text without quoted lines is read where it stands. Only the other form needs a copy, since
    // the quotes are blanked in place and `text` is a read-only view.
    if (!isQuotedLines(text)) {
        reader.read(text);
        return records;
    }
    // The quotes made spaces, so a fault's line and column are the file's own.
    std::string unquoted(text);
    // The subject is the one SceneReader::read() uses, so messages from both steps name the text
    // alike.
    unquoteLines(unquoted, "The scene text");
    reader.read(unquoted);
    return records;
}

}  // namespace quillow::scene
