// SPDX-License-Identifier: MIT
#include "textbox/joinedtext.h"

#include "textbox/lazymimedata.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillow {
namespace {

// Reads the held bytes back across all paragraphs with no break conversion, so a comparison shows
// what is stored and not how it would be displayed.
std::string held(const JoinedText& text) { return text.bytes(0, text.size()); }

TEST(JoinedText, ReplacesAcrossParagraphsAndSpliceUndoesIt) {
    JoinedText text;
    // Ends are byte positions just past a paragraph. The last paragraph is not listed, as it ends
    // with the text: 3 and 6 cut these nine bytes into three paragraphs of three.
    const std::size_t ends[] = {3, 6};
    text.assign(" a  b  c ", ends);
    ASSERT_EQ(text.paragraphCount(), 3);
    struct Case {
        const char* name;
        int fromParagraph;
        // Offsets count bytes from the start of their own paragraph, and the end of the range is
        // exclusive.
        std::uint32_t fromOffset;
        int toParagraph;
        std::uint32_t toOffset;
        const char* inserted;
        const char* result;
        int paragraphs;
    };
    // A range over a join merges what remains on both sides: " a" and " " become one paragraph, so
    // three become two. Removing everything still leaves one empty paragraph, and a typed "\n"
    // goes into its paragraph without splitting it.
    const Case cases[] = {
        {"typing inside one", 1, 1, 1, 1, "xy", " a  xyb  c ", 3},
        {"removal over a join", 0, 2, 1, 2, "", " a  c ", 2},
        {"a whole paragraph", 1, 0, 1, 3, "", " a  c ", 2},
        {"everything", 0, 0, 2, 3, "", "", 1},
        {"a break typed", 2, 0, 2, 0, "\n", " a  b \n c ", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The change records where the new paragraphs lie, how many there are and which ones they
        // displaced; that is all splice needs to reverse the edit.
        JoinedText::Change change =
            text.replace(c.fromParagraph, c.fromOffset, c.toParagraph, c.toOffset, c.inserted);
        EXPECT_EQ(held(text), c.result);
        EXPECT_EQ(text.paragraphCount(), c.paragraphs);
        // The end of the last paragraph must agree with the total size, which would fail if
        // positions after the edit were not brought up to date.
        EXPECT_EQ(text.paragraphEnd(text.paragraphCount() - 1), text.size());
        // splice returns the opposite change, so one call serves undo and redo alike. The removed
        // paragraphs are moved out, which leaves this change spent.
        JoinedText::Change redo =
            text.splice(change.first, change.count, std::move(change.removed));
        EXPECT_EQ(held(text), " a  b  c ");
        EXPECT_EQ(text.paragraphCount(), 3);
        EXPECT_EQ(text.paragraphStart(2), 6u);
        text.splice(redo.first, redo.count, std::move(redo.removed));
        EXPECT_EQ(held(text), c.result);
        // The redo above left the edited text in place, and the offsets of the next case are
        // counted in the original.
        text.assign(" a  b  c ", ends);
    }
}

TEST(JoinedText, LongTextsAreCutAfterBlanksAndNeverInsideACharacter) {
    std::string words;
    constexpr std::size_t kLength = JoinedText::kParagraphLength;
    while (words.size() < 3 * kLength) words += "(12 0 34) ";
    // A cut would fall inside the two bytes of the letter.
    const std::string letters =
        std::string(kLength - 1, 'x') + "\xC3\xA9" + std::string(2 * kLength, 'y');
    for (const std::string& whole : {words, letters}) {
        JoinedText text;
        text.assign(whole);
        EXPECT_EQ(held(text), whole);
        // Both texts are longer than two full paragraphs: the first has at least 3 * kLength bytes
        // and the second 3 * kLength + 1.
        EXPECT_GT(text.paragraphCount(), 2);
        for (int p = 0; p < text.paragraphCount(); ++p) {
            const std::string_view part = text.paragraph(p);
            ASSERT_LE(part.size(), JoinedText::kParagraphLength);
            // A byte whose top two bits are 10 continues a UTF-8 sequence, so a paragraph starting
            // with one would have been cut inside a character.
            ASSERT_NE(static_cast<unsigned char>(part.front()) & 0xC0, 0x80);
            // The last paragraph is left out, as it ends with the text and not at a chosen cut.
            // The other text has no blank to cut after.
            if (whole == words && p + 1 < text.paragraphCount()) {
                ASSERT_EQ(part.back(), ' ');
            }
        }
    }
}

TEST(JoinedText, ReadsBreaksAsAskedAndStepsOverWholeCharacters) {
    JoinedText text;
    const std::size_t ends[] = {3};
    text.assign("a\r\nb\rc\xE2\x80\xA8\xC2\xA0\xF0\x9F\x8C\xB2", ends);
    EXPECT_EQ(text.toQString(0, text.size(), JoinedText::Breaks::Kept),
              QString::fromUtf8("a\r\nb\rc\xE2\x80\xA8\xC2\xA0\xF0\x9F\x8C\xB2"));
    // AsTyped turns "\r\n", a lone "\r" and the line separator into "\n" but keeps the
    // non-breaking space; AsPlainText below also makes that a plain space.
    EXPECT_EQ(text.toQString(0, text.size(), JoinedText::Breaks::AsTyped),
              QString::fromUtf8("a\nb\nc\n\xC2\xA0\xF0\x9F\x8C\xB2"));
    EXPECT_EQ(text.toQString(0, text.size(), JoinedText::Breaks::AsPlainText),
              QString::fromUtf8("a\nb\nc\n \xF0\x9F\x8C\xB2"));
    // "\r\n" is one step, also where it spans a join; so is each UTF-8 sequence.
    std::vector<std::uint64_t> stops{0};
    while (stops.back() < text.size()) stops.push_back(text.nextPosition(stops.back()));
    // The steps of more than one byte are "\r\n" from 1 to 3, the line separator from 6 to 9, the
    // non-breaking space from 9 to 11 and the four-byte character from 11 to 15.
    EXPECT_EQ(stops, (std::vector<std::uint64_t>{0, 1, 3, 4, 5, 6, 9, 11, 15}));
    // Walking back must hit the same stops, so that a step right followed by a step left returns
    // to where it began.
    for (std::size_t i = stops.size() - 1; i > 0; --i)
        EXPECT_EQ(text.previousPosition(stops[i]), stops[i - 1]);
}

TEST(JoinedText, ASliceKeepsItsCharactersWhileTheTextChanges) {
    JoinedText text;
    const std::size_t length = 2 * JoinedText::kParagraphLength;
    text.assign(std::string(length, 'a') + "bcd");
    // Twelve bytes: the last ten "a" and then "bc".
    const JoinedText::Slice slice = text.slice(length - 10, length + 2);
    // The range runs from the first byte to the end of the last paragraph, so this edit drops
    // everything the slice covers; assign then replaces the text once more. The slice must still
    // read as it did when taken.
    text.replace(0, 0, text.paragraphCount() - 1,
                 static_cast<std::uint32_t>(text.paragraph(text.paragraphCount() - 1).size()),
                 "new");
    text.assign("other");
    EXPECT_EQ(JoinedText::toQString(slice, JoinedText::Breaks::Kept),
              QString(10, u'a') + QStringLiteral("bc"));
}

// A copy of a long text is made on several threads where it is plain ASCII; with anything
// else in it, as on one thread.
TEST(JoinedText, ALongCopyReadsTheSameOnManyThreads) {
    std::string records;
    std::vector<std::size_t> ends;
    // Over 17 MiB, with every record a paragraph of its own, so the copy also has a great many
    // joins to cross.
    while (records.size() < (std::size_t{17} << 20)) {
        records += " objectelement { \"eobject\" } \n";
        ends.push_back(records.size());
    }
    struct Case {
        const char* name;
        std::string tail;
        QString read;
    };
    // The tail follows the last listed end and so forms the last paragraph. What is special in it
    // turns up after megabytes of plain ASCII, where a check of the beginning alone would miss it.
    const Case cases[] = {
        {"ASCII", " end ", QStringLiteral(" end ")},
        {"a carriage return at the end", " end\r\n", QStringLiteral(" end\n")},
        {"a letter beyond ASCII", " \xC3\xA9 ", QString::fromUtf8(" \xC3\xA9 ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JoinedText text;
        text.assign(records + c.tail, ends);
        // Starting at 1 puts the copy off the start of a paragraph, so offsets in the result are
        // one less than in the records.
        const QString read = text.toQString(1, text.size(), JoinedText::Breaks::AsTyped);
        // The records give one character per byte, less the one skipped. The tail is counted as
        // read, since it can shrink: " end\r\n" is six bytes but five characters.
        ASSERT_EQ(read.size(), static_cast<qsizetype>(records.size()) - 1 + c.read.size());
        EXPECT_EQ(read.left(40), QString::fromLatin1(records.substr(1, 40)));
        EXPECT_TRUE(read.endsWith(c.read));
        // A stretch from the middle would show a part copied to the wrong place, which the checks
        // of both ends cannot. The extra 1 makes up for the skipped first byte.
        EXPECT_EQ(read.mid(static_cast<qsizetype>(records.size() / 2), 1000),
                  QString::fromLatin1(records.substr(records.size() / 2 + 1, 1000)));
    }
}

TEST(LazyMimeData, MakesItsTextOnlyWhenAskedAndKeepsNoCopy) {
    int made = 0;
    const LazyMimeData data([&made] {
        ++made;
        return QStringLiteral("text");
    });
    EXPECT_TRUE(data.hasText());
    // Whether there is text is answered without making it, so offering a long text costs nothing
    // until somebody reads it.
    EXPECT_EQ(made, 0);
    EXPECT_EQ(data.text(), "text");
    EXPECT_EQ(data.data(QStringLiteral("text/plain")), "text");
    // text() and data() each ran the maker, so nothing was kept from the first call.
    EXPECT_EQ(made, 2);
}

// The bytes another program is given are the UTF-8 of the text the box reads back, whichever
// stretch is asked for and however the paragraphs cut it.
struct Utf8Case {
    const char* name;
    std::string text;
    // Inner paragraph ends in bytes; empty leaves the cutting to assign.
    std::vector<std::size_t> ends;
};

// Several ends fall inside something that reads as one: 4 and 9 separate "\r" from "\n" in the
// second row, and 6 separates the two bytes of the accented letter in the row of non-breaking
// spaces. Converting paragraph by paragraph would get these wrong.
const Utf8Case kUtf8Cases[] = {
    {"ascii records", "a 1 2\nb 3 4\nc 5 6\n", {6, 12}},
    {"crlf split across paragraphs", "one\r\ntwo\r\nthree\r", {4, 9}},
    {"lone carriage returns", "a\rb\r\rc", {2, 5}},
    {"line and paragraph separators",
     "a\xE2\x80\xA8"
     "b\xE2\x80\xA9"
     "c",
     {4}},
    {"non-breaking spaces", "x\xC2\xA0y \xC3\xA9rable\xC2\xA0", {3, 6}},
    {"invalid bytes",
     "ok\xFF\xC3 \x80"
     "end\xE2\x80",
     {3, 5}},
    {"long text without blanks",
     std::string(3 * JoinedText::kParagraphLength + 7, 'x') + "\r\n",
     {}},
};

TEST(JoinedText, ItsUtf8IsTheUtf8OfWhatItReadsBack) {
    for (const Utf8Case& c : kUtf8Cases) {
        JoinedText text;
        text.assign(c.text, c.ends);
        for (const auto breaks : {JoinedText::Breaks::Kept, JoinedText::Breaks::AsTyped,
                                  JoinedText::Breaks::AsPlainText}) {
            // The added 1 keeps the stride above zero for texts of fewer than seven bytes, where
            // the loop would otherwise not end. The strides also start and stop slices between
            // "\r" and "\n" or inside a character.
            for (std::uint64_t from = 0; from <= text.size(); from += 1 + text.size() / 7) {
                for (std::uint64_t to = from; to <= text.size(); to += 1 + text.size() / 5) {
                    SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(from) + " to " +
                                 std::to_string(to) + " breaks " +
                                 std::to_string(static_cast<int>(breaks)));
                    const JoinedText::Slice slice = text.slice(from, to);
                    // The expected bytes go through a QString, so whatever that makes of malformed
                    // bytes, the direct conversion must make too.
                    EXPECT_EQ(JoinedText::toUtf8(slice, breaks),
                              JoinedText::toQString(slice, breaks).toUtf8());
                }
            }
            // The strides can miss the end: for 18 bytes, a slice from 0 ends at 0, 4, 8, 12 and
            // 16. The whole text is therefore compared separately.
            const JoinedText::Slice all = text.slice(0, text.size());
            EXPECT_EQ(JoinedText::toUtf8(all, breaks), JoinedText::toQString(all, breaks).toUtf8())
                << c.name;
        }
    }
}

// A reader gives what toUtf8 (or Latin-1) gives, in pieces of any size, and lends the held bytes
// themselves where they read as themselves.
TEST(JoinedText, ItsReaderGivesTheSameBytesInPiecesOfAnySize) {
    using Encoding = JoinedText::Reader::Encoding;
    for (const Utf8Case& c : kUtf8Cases) {
        JoinedText text;
        text.assign(c.text, c.ends);
        // An edit, so that the paragraphs lie in two sources.
        text.replace(0, 1, 0, 1, "\xC3\xA9");
        const JoinedText::Slice all = text.slice(0, text.size());
        for (const auto breaks : {JoinedText::Breaks::Kept, JoinedText::Breaks::AsTyped,
                                  JoinedText::Breaks::AsPlainText}) {
            const QString read = JoinedText::toQString(all, breaks);
            for (const Encoding encoding : {Encoding::Utf8, Encoding::Latin1}) {
                // Both encodings are derived from the same QString, so the reader has to match Qt
                // also for characters that Latin-1 cannot hold.
                const QByteArray expected =
                    encoding == Encoding::Utf8 ? read.toUtf8() : read.toLatin1();
                // A limit of 1 forces multi-byte characters and converted breaks to be split
                // between calls, so the reader must carry the rest over; the largest limit sets no
                // bound at all.
                for (const std::size_t most : {std::size_t{1}, std::size_t{3}, std::size_t{4096},
                                               std::numeric_limits<std::size_t>::max()}) {
                    SCOPED_TRACE(std::string(c.name) + " breaks " +
                                 std::to_string(static_cast<int>(breaks)) + " latin1 " +
                                 std::to_string(encoding == Encoding::Latin1) + " most " +
                                 std::to_string(most));
                    JoinedText::Reader reader(all, breaks, encoding);
                    QByteArray pieces;
                    // An empty piece means the end, so the reader must not return one while bytes
                    // remain, however small the limit.
                    for (std::string_view piece = reader.next(most); !piece.empty();
                         piece = reader.next(most)) {
                        EXPECT_LE(piece.size(), most);
                        // The bytes are copied before next runs again, so the test does not need a
                        // piece to outlive that call.
                        pieces.append(piece.data(), static_cast<qsizetype>(piece.size()));
                    }
                    EXPECT_EQ(pieces, expected);
                }
            }
        }
    }
}

TEST(JoinedText, ItsReaderLendsTheHeldBytesOfARun) {
    JoinedText text;
    std::string records;
    std::vector<std::size_t> ends;
    while (records.size() < 3 * JoinedText::kParagraphLength) {
        records += "objectelement 1 2 3\n";
        ends.push_back(records.size());
    }
    text.assign(records, ends);
    const JoinedText::Slice all = text.slice(0, text.size());
    // The records hold neither a carriage return nor a non-breaking space, so even AsPlainText has
    // nothing to convert.
    EXPECT_TRUE(JoinedText::readsAsHeld(all, JoinedText::Breaks::AsPlainText));
    JoinedText::Reader reader(all, JoinedText::Breaks::AsPlainText);
    // Every paragraph lies in the one source, one after the other: one piece, not a copy.
    const std::string_view first = reader.next(std::numeric_limits<std::size_t>::max());
    // Equal addresses prove that the piece is a view of the held bytes; comparing the contents
    // alone would also pass for a copy.
    EXPECT_EQ(first.data(), text.paragraph(0).data());
    EXPECT_EQ(first, records);
    EXPECT_TRUE(reader.next(1).empty());
    // Told so, it reads the same without looking again.
    JoinedText::Reader told(all, JoinedText::Breaks::AsPlainText,
                            JoinedText::Reader::Encoding::Latin1, true);
    // Here the caller vouches for the result of readsAsHeld, which saves a second scan of a long
    // text. Latin-1 gives the same bytes as UTF-8 because the records are ASCII.
    EXPECT_EQ(told.next(std::numeric_limits<std::size_t>::max()), records);

    // A carriage return reads as a break where breaks are read, and as itself where not.
    text.assign("a\r\nb");
    EXPECT_FALSE(JoinedText::readsAsHeld(text.slice(0, text.size()), JoinedText::Breaks::AsTyped));
    EXPECT_TRUE(JoinedText::readsAsHeld(text.slice(0, text.size()), JoinedText::Breaks::Kept));
}

TEST(LazyMimeData, GivesBytesWithoutTheTextWhereItsHolderCan) {
    JoinedText text;
    // The end at 4 lies between "\r" and "\n", so the pair must become one break across the join.
    text.assign("one\r\ntwo\xC2\xA0three", std::vector<std::size_t>{4});
    const std::unique_ptr<LazyMimeData> data(
        LazyMimeData::ofSlice(text.slice(0, text.size()), JoinedText::Breaks::AsPlainText));
    EXPECT_EQ(data->text(), "one\ntwo three");
    EXPECT_EQ(data->data(QStringLiteral("text/plain")), "one\ntwo three");
    EXPECT_EQ(data->data(QStringLiteral("text/plain;charset=utf-8")), "one\ntwo three");
    // A format that is not plain text gets empty bytes and not the text under another name.
    EXPECT_TRUE(data->data(QStringLiteral("text/html")).isEmpty());

    int madeText = 0;
    int madeBytes = 0;
    const LazyMimeData both(
        [&madeText] {
            ++madeText;
            return QStringLiteral("text");
        },
        [&madeBytes] {
            ++madeBytes;
            return QByteArray("bytes");
        });
    // With a maker for bytes given, a request for text/plain goes to that one, and text() goes to
    // the other. The two different results show which one ran, and the counts of 1 show that
    // neither request set off both.
    EXPECT_EQ(both.data(QStringLiteral("text/plain")), "bytes");
    EXPECT_EQ(both.text(), "text");
    EXPECT_EQ(madeText, 1);
    EXPECT_EQ(madeBytes, 1);
}

}  // namespace
}  // namespace quillow
