// SPDX-License-Identifier: MIT
// The scene-file library: .an8 text read into its chunks, edited by byte ranges.
//
//   file bytes -> An8Document::parse: one pass of the lexer, every chunk's offsets kept
//   (no copy of any chunk) -> objects(), scenes(), elements(scene)
//   records text -> parseRecords (records.h) -> insertRecords (sceneedit.h) -> new bytes
//   height map or surface -> TerrainGrid (terrain.h) -> .obj text, or an object and its
//   element added to the file (sceneedit.h)
//   new bytes -> SceneFiles::replace (scenefiles.h): a .bak on the first change, then the
//   program's atomic FileWriter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quillow::scene {

enum class ElementKind { Object, Figure, Camera, Light, Null };

// The element kind a chunk name stands for; none for chunks that are no element.
std::optional<ElementKind> elementKind(std::string_view chunkName);

inline constexpr std::uint32_t kNoChunk = std::numeric_limits<std::uint32_t>::max();

// One chunk, `name { ... }`, as offsets into the file's bytes. Chunks are kept in the order
// they begin, so a chunk's sub-chunks follow it up to `after`.
struct Chunk {
    std::uint64_t begin = 0;  // its name
    std::uint64_t open = 0;   // its {
    std::uint64_t end = 0;    // one past its }
    std::uint32_t parent = kNoChunk;
    std::uint32_t after = 0;  // the index of the first chunk past its sub-chunks
};

// An element of a scene: its kind, identifier and, for objects and figures, what it shows.
struct Element {
    ElementKind kind = ElementKind::Object;
    std::string identifier;
    std::string objectName;
    std::uint32_t chunk = kNoChunk;
};

// An object or a scene by its name.
struct NamedChunk {
    std::string name;
    std::uint32_t chunk = kNoChunk;
};

class An8Document {
  public:
    // Reads `bytes`, which the document keeps as its one buffer. SyntaxError at the first
    // fault: an empty text, a byte that is no part of .an8 text, an unclosed string, comment,
    // parenthesis or chunk, a brace without its chunk.
    // `subject` names the text in its messages ("The scene file \"forest.an8\"").
    static An8Document parse(std::string bytes, std::string_view subject = "The scene file");
    // The same, the text read in pieces of about `pieceBytes` on several threads, each
    // beginning at a line's start; a text that pieces do not read for sure (a fault, a
    // comment across a piece's end) is read whole, for the fault's own message.
    static An8Document parse(std::string bytes, std::string_view subject, std::size_t pieceBytes);
    static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

    std::string_view bytes() const { return mBytes; }
    std::span<const Chunk> chunks() const { return mChunks; }
    std::string_view name(std::uint32_t chunk) const;
    // The chunk's text from its name to its closing brace.
    std::string_view text(std::uint32_t chunk) const;
    std::vector<std::uint32_t> children(std::uint32_t chunk) const;  // kNoChunk: the top level

    // The top-level `object` and `scene` chunks, named by their first string or their
    // `name { "..." }` sub-chunk.
    std::vector<NamedChunk> objects() const;
    std::vector<NamedChunk> scenes() const;
    std::optional<std::uint32_t> findScene(std::string_view name) const;
    // The elements directly in `chunk` (a scene, or an element holding others).
    std::vector<Element> elements(std::uint32_t chunk) const;
    // Every element in the scene, also those inside other elements.
    std::vector<Element> allElements(std::uint32_t scene) const;

    // Whether the chunk is an element (of any kind), and its identifier when it is one.
    bool isElement(std::uint32_t chunk) const { return elementKind(name(chunk)).has_value(); }
    std::string identifier(std::uint32_t chunk) const;
    // The chunk as an element; none when it is no element.
    std::optional<Element> element(std::uint32_t chunk) const { return elementOf(chunk); }

    // The file's line end: CR LF when its first line ends so, CR when it has no LF but a
    // CR, else LF.
    std::string_view lineEnd() const { return mCrLf ? "\r\n" : mCr ? "\r" : "\n"; }
    // The last byte of every line end: CR in a file of CR-only line ends, else LF.
    char lineEndByte() const { return mCr ? '\r' : '\n'; }
    // The spaces and tabs before the chunk on its line, when nothing else is before it.
    std::optional<std::string_view> indentOf(std::uint32_t chunk) const;

    // Frees the chunks, keeping the bytes: for an edit that was planned and is now only
    // written. Only bytes() and lineEnd() answer afterwards.
    void forgetChunks() { decltype(mChunks)().swap(mChunks); }

    // The chunk's first string, or that of its leading `name { }`; none without either.
    std::optional<std::string> title(std::uint32_t chunk) const;

  private:
    // Leaves chunks made without a value unwritten: the threads reading the pieces write
    // them, each its own pages first.
    template <class T>
    struct UnwrittenAllocator : std::allocator<T> {
        UnwrittenAllocator() = default;
        template <class U>
        UnwrittenAllocator(const UnwrittenAllocator<U>&) noexcept {}
        template <class U>
        void construct(U*) noexcept {
            static_assert(std::is_trivially_copyable_v<U>);
        }
        template <class U, class... Args>
        void construct(U* p, Args&&... args) {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };

    std::optional<Element> elementOf(std::uint32_t chunk) const;
    // Whether the pieces read the chunks; otherwise they are to be read whole.
    bool readInPieces(std::string_view subject, std::size_t pieceBytes);
    void readWhole(std::string_view subject);

    std::string mBytes;
    std::vector<Chunk, UnwrittenAllocator<Chunk>> mChunks;
    bool mCrLf = false;
    bool mCr = false;
};

}  // namespace quillow::scene
