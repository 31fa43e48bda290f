// SPDX-License-Identifier: MIT
// Where a long text goes as it is made: an edit's new bytes or a mesh's lines, joined into
// one string (held once, at its full size) or handed on a piece at a time (never held whole).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace quillow::scene {

class TextOut {
  public:
    virtual ~TextOut() = default;
    virtual void append(std::string_view text) = 0;
    // Appends what item(piece, k) appends for every k below `count`, in order, on several
    // threads: it must depend on k alone.
    using Item = std::function<void(std::string& piece, std::size_t k)>;
    virtual void appendEach(std::size_t count, const Item& item) = 0;
};

// Appends to a string: appendEach measures the items first and then writes each one straight
// to its place.
class StringTextOut : public TextOut {
  public:
    explicit StringTextOut(std::string& text) : mText(text) {}
    void append(std::string_view text) override { mText.append(text); }
    void appendEach(std::size_t count, const Item& item) override;

  private:
    std::string& mText;
};

// Hands the text on to `sink` in pieces: short texts gathered, the items made in parts on
// several threads while the parts before them are handed on. finish() hands on the rest.
class StreamTextOut : public TextOut {
  public:
    using Sink = std::function<void(std::string_view)>;
    explicit StreamTextOut(Sink sink) : mSink(std::move(sink)) {}
    void append(std::string_view text) override;
    void appendEach(std::size_t count, const Item& item) override;
    void finish();

  private:
    Sink mSink;
    std::string mGathered;
};

}  // namespace quillow::scene
