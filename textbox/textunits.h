// SPDX-License-Identifier: MIT
// Positions of a box's text in the UTF-16 units of the text as the box reads it back, which is
// how accessibility tools count: the text in units a slice at a time, and the unit of a byte.
#pragma once

#include "textbox/joinedtext.h"

#include <QString>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace quillow {

// A count of units as the int of Qt's accessibility interfaces, held at INT_MAX.
inline int unitsAsInt(std::uint64_t value) {
    return static_cast<int>(std::min<std::uint64_t>(value, INT_MAX));
}

// A paragraph as the box reads it back, with the byte each unit comes from and the end's.
struct Reading {
    QString text;
    std::vector<std::uint32_t> byteOfUnit;

    std::uint64_t unitOf(std::uint64_t byte) const;
};

// Positions of a JoinedText in UTF-16 units of its reading. A paragraph whose bytes each
// read as one unit and as themselves (ASCII, without a carriage return where breaks are
// read) is plain: its units are its bytes, and a question about it costs its answer. For
// each paragraph the count of units fewer than bytes before it is kept, made in one scan of
// the text (at memory speed) when it is new, and brought along each splice after, in a step
// over the paragraphs as the store's own starts are.
class TextUnits {
  public:
    explicit TextUnits(JoinedText::Breaks breaks) : mBreaks(breaks) {}

    void follow(const JoinedText& text);
    std::uint64_t count() const { return mText->size() - mFewerBefore.back(); }
    std::uint64_t unitOf(std::uint64_t byte) const;
    std::uint64_t byteOf(std::uint64_t unit) const;
    QString text(std::uint64_t from, std::uint64_t to) const;

  private:
    bool readsBreaks() const { return mBreaks != JoinedText::Breaks::Kept; }
    bool dropsLast(int paragraph) const;
    // Measures paragraph p: whether it is plain, and its units fewer than bytes.
    std::uint32_t fewerIn(int paragraph, bool& plain) const;
    std::uint64_t unitStart(int paragraph) const {
        return mText->paragraphStart(paragraph) - mFewerBefore[static_cast<std::size_t>(paragraph)];
    }
    const Reading& reading(int paragraph) const;
    void rebuild();
    void splice(const JoinedText::LastSplice& splice);

    JoinedText::Breaks mBreaks;
    const JoinedText* mText = nullptr;
    std::uint64_t mRevision = 0;
    std::uint64_t mGeneration = 0;
    // Units fewer than bytes before each paragraph and before the end.
    std::vector<std::uint64_t> mFewerBefore{0};
    std::vector<std::uint8_t> mPlain;
    mutable std::unordered_map<int, Reading> mReadings;
};

}  // namespace quillow
