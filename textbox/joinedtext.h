// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillow {

// The UTF-8 text of a text box, held as paragraphs joined with nothing between them: the text
// is their concatenation, and each paragraph is laid out on its own, starting a new line. A
// run's records each become a paragraph, a long line is cut into paragraphs of at most
// kParagraphLength bytes, so that nothing ever lays out more than one short paragraph.
//
// A paragraph refers to bytes of a source that never changes: the text set whole (taken
// over, not copied) or the new text of one edit. Copies of a stretch (a Slice) share the
// sources, so a copy to the clipboard or an undo step costs 16 bytes a paragraph, not the
// text. Positions are byte offsets into the joined text.
class JoinedText {
  public:
    // Longest paragraph that a text set whole or pasted is cut into; a cut falls after a
    // blank within reach, where the line wraps anyway, and never inside a character.
    static constexpr std::uint32_t kParagraphLength = 4096;

    struct Paragraph {
        std::uint64_t offset;  // into the source
        std::uint32_t length;  // bytes
        std::uint32_t source;
    };
    using Sources = std::vector<std::shared_ptr<const std::string>>;

    // Characters from the joined text, sharing its sources.
    struct Slice {
        Sources sources;
        std::vector<Paragraph> paragraphs;
        std::size_t size() const;
        std::string_view paragraph(std::size_t i) const {
            const Paragraph& p = paragraphs[i];
            return std::string_view(*sources[p.source]).substr(p.offset, p.length);
        }
    };

    // How the text reads back as a QString.
    enum class Breaks {
        Kept,         // every character as it is held
        AsTyped,      // every "\r\n", "\r", U+2028 and U+2029 reads as "\n"
        AsPlainText,  // likewise, and a non-breaking space reads as a blank, as QPlainTextEdit
    };

    // A paragraph replacement: paragraphs [first, first + count) became `inserted`.
    struct Change {
        int first = 0;
        int count = 0;
        std::vector<Paragraph> removed;
    };

    JoinedText();

    // Replaces the text; each [previous end, end) of `ends` is laid out on its own (cut
    // further where longer than kParagraphLength), and text after the last end likewise.
    void assign(std::string text, std::span<const std::size_t> ends = {});

    std::uint64_t size() const { return mStarts.back(); }
    bool isEmpty() const { return size() == 0; }
    int paragraphCount() const { return static_cast<int>(mParagraphs.size()); }
    // Where paragraph i's bytes lie in the sources.
    const Paragraph& place(int i) const { return mParagraphs[static_cast<std::size_t>(i)]; }
    // Counts every change; `generation` only the ones that replace the whole text (and with
    // it the sources).
    std::uint64_t revision() const { return mRevision; }
    std::uint64_t generation() const { return mGeneration; }
    // The change that made the current revision, where it was a splice: paragraphs
    // [first, first + removed) became [first, first + inserted).
    struct LastSplice {
        int first = 0;
        int removed = 0;
        int inserted = 0;
    };
    const LastSplice& lastSplice() const { return mLastSplice; }
    std::string_view paragraph(int i) const;
    std::uint64_t paragraphStart(int i) const { return mStarts[static_cast<std::size_t>(i)]; }
    std::uint64_t paragraphEnd(int i) const { return mStarts[static_cast<std::size_t>(i) + 1]; }
    // The paragraph that holds byte `position`; the end of the text is in the last.
    int paragraphAt(std::uint64_t position) const;

    // The bytes from `from` to `to`.
    std::string bytes(std::uint64_t from, std::uint64_t to) const;
    bool equals(std::string_view text) const;
    Slice slice(std::uint64_t from, std::uint64_t to) const;
    QString toQString(std::uint64_t from, std::uint64_t to, Breaks breaks) const;
    static QString toQString(const Slice& slice, Breaks breaks);
    // The same characters as UTF-8: the bytes of toQString(slice, breaks).toUtf8(), copied from
    // the held bytes where they read as themselves, so that no UTF-16 text of them is made.
    static QByteArray toUtf8(const Slice& slice, Breaks breaks);
    // Whether every byte of `slice` reads as itself (ASCII, and without a carriage return
    // where breaks are read): then toUtf8 gives the held bytes as they are.
    static bool readsAsHeld(const Slice& slice, Breaks breaks);

    // Reads a slice's characters a piece at a time, as toUtf8 gives them or as Latin-1 (the
    // bytes of toQString(slice, breaks).toLatin1()), without making the whole text: a piece
    // of bytes that read as themselves is those bytes where the slice holds them, and the
    // rest is made a few paragraphs at a time. The slice must outlive the reader.
    class Reader {
      public:
        enum class Encoding { Utf8, Latin1 };
        // `held`: the caller found that the slice reads as held (readsAsHeld), so the reader
        // need not look again.
        Reader(const Slice& slice, Breaks breaks, Encoding encoding = Encoding::Utf8,
               bool held = false);
        // The next bytes, at most `most` (more than none); empty at the end. They stay valid
        // until the next call and as long as the slice.
        std::string_view next(std::size_t most);

      private:
        const Slice& mSlice;
        bool mReadsBreaks;
        bool mHeld;
        Breaks mBreaks;
        Encoding mEncoding;
        std::size_t mParagraph = 0;
        std::uint32_t mOffset = 0;  // into mParagraph, which reads as held where not 0
        QByteArray mMade;           // paragraphs made, not yet all read
        qsizetype mMadeRead = 0;
    };

    // Replaces the bytes from (paragraph, offset) `from` to `to` by `inserted`, which is cut
    // into paragraphs as a text set whole; text left before and after joins it. Gives the
    // change made, to undo it with `splice`.
    Change replace(int fromParagraph, std::uint32_t fromOffset, int toParagraph,
                   std::uint32_t toOffset, std::string_view inserted);
    // Puts `paragraphs` in place of [first, first + count); gives the change, which undoes it.
    Change splice(int first, int count, std::vector<Paragraph> paragraphs);
    // Sources are counted from 0 in the order they are made; a released one is freed here,
    // and must be referred to by no paragraph that can come back.
    std::uint32_t sourceCount() const { return static_cast<std::uint32_t>(mSources.size()); }
    std::uint32_t source(int paragraph) const {
        return mParagraphs[static_cast<std::size_t>(paragraph)].source;
    }
    void release(std::uint32_t source) { mSources[source].reset(); }

    // The next and previous positions a cursor stops at: one character (a whole UTF-8
    // sequence, and "\r\n" as one) on.
    std::uint64_t nextPosition(std::uint64_t position) const;
    std::uint64_t previousPosition(std::uint64_t position) const;
    // The byte at `position` (< size()).
    char at(std::uint64_t position) const;

  private:
    // Appends the paragraphs of `source`'s bytes [from, to), cut at kParagraphLength.
    static void cut(const std::string& text, std::uint32_t source, std::uint64_t from,
                    std::uint64_t to, std::vector<Paragraph>& out);

    Sources mSources;
    std::vector<Paragraph> mParagraphs;
    // mStarts[i] is where paragraph i starts; the last entry is the size.
    std::vector<std::uint64_t> mStarts;
    std::uint64_t mRevision = 0;
    std::uint64_t mGeneration = 0;
    LastSplice mLastSplice;
};

// Characters of a box held for the clipboard: the slice shares the text's sources, which never
// change, so it reads the same after any edit and after the box is gone.
struct HeldText {
    JoinedText::Slice slice;
    JoinedText::Breaks breaks = JoinedText::Breaks::Kept;
};

// A stretch of UTF-8 as a QString, with the byte each UTF-16 unit came from.
struct ShownText {
    QString text;
    // The byte offset of each unit and of the end; empty where the bytes are ASCII and both
    // are the same.
    std::vector<std::uint32_t> byteOfUnit;

    static ShownText of(std::string_view bytes);
    int unitOf(std::uint32_t byte) const;
    std::uint32_t byteOf(int unit) const;
};

}  // namespace quillow
