// SPDX-License-Identifier: MIT
// Arbitrary bytes as a scene file, and as a run's records inserted into a scene: the reader
// either refuses them at a line and column inside the text, or gives chunks that nest within
// it, the same read in pieces as whole; accepted records inserted into a scene read back as that
// many elements, with every byte of the file around them kept.
#include "fuzz/fuzzcheck.h"
#include "core/parallel/threadcount.h"
#include "scene/an8document.h"
#include "scene/records.h"
#include "scene/sceneedit.h"
#include "scene/syntaxerror.h"

#include <cstdint>
#include <string>

namespace {

// The lowest bit of the first input byte picks one of two paths, and the remaining bytes are the
// text. An even byte has the text parsed as a whole file and the bounds and nesting of its chunks
// checked. An odd byte has it read as records, which are inserted into the small scene below,
// parsed again and compared with what was given. On both paths a SyntaxError is an expected
// outcome that goes to checkRefusal, while other exceptions end the run.
constexpr std::string_view kScene =
    "header { }\r\nscene { \"s\"\r\n  objectelement { \"eobject2\" \"a\"\r\n"
    "    loc { (0 0 0) }\r\n  }\r\n}\r\n";

// An offset equal to the size is allowed, since a text that stops too early has its fault at the
// end.
void checkRefusal(const quillow::scene::SyntaxError& e, std::string_view text) {
    using quillow::fuzz::check;
    check(e.offset() <= text.size(), "a fault lies within the text", e.what());
    check(e.line() >= 1 && e.column() >= 1, "lines and columns count from 1", e.what());
}

// The chunks, or the fault, of the text read in pieces of `pieceBytes`, as one text.
std::string readInPieces(const std::string& text, std::size_t pieceBytes) {
    try {
        const auto doc = quillow::scene::An8Document::parse(text, "The scene file", pieceBytes);
        std::string chunks;
        for (const auto& c : doc.chunks())
            chunks += std::to_string(c.begin) + ' ' + std::to_string(c.open) + ' ' +
                      std::to_string(c.end) + ' ' + std::to_string(c.parent) + ' ' +
                      std::to_string(c.after) + '\n';
        return chunks;
    } catch (const quillow::scene::SyntaxError& e) {
        return e.what();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillow;
    using fuzz::check;
    if (size == 0) return 0;
    const bool asRecords = data[0] & 1;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (!asRecords) {
        {
            // Two threads show what many would, at the cost of one more.
            const ScopedThreadLimit threads(2);
            const std::string whole = readInPieces(text, text.size());
            for (const std::size_t pieceBytes : {3, 32})
                check(readInPieces(text, pieceBytes) == whole, "pieces read as the whole text",
                      text);
        }
        try {
            const scene::An8Document doc = scene::An8Document::parse(text);
            check(!doc.chunks().empty(), "a file has a chunk", text);
            for (std::uint32_t i = 0; i < doc.chunks().size(); ++i) {
                const scene::Chunk& c = doc.chunks()[i];
                check(c.begin < c.open && c.open < c.end && c.end <= text.size(),
                      "a chunk lies in the text", text);
                check(text[c.open] == '{' && text[c.end - 1] == '}', "a chunk has its braces",
                      text);
                check(c.after > i && c.after <= doc.chunks().size(), "sub-chunks follow", text);
                if (c.parent != scene::kNoChunk) {
                    const scene::Chunk& p = doc.chunks()[c.parent];
                    check(p.open < c.begin && c.end < p.end, "a sub-chunk is inside", text);
                }
            }
            for (const auto& s : doc.scenes()) (void)doc.allElements(s.chunk);
            (void)doc.objects();
        } catch (const scene::SyntaxError& e) {
            checkRefusal(e, text);
        }
        return 0;
    }
    try {
        const scene::RecordSet records = scene::RecordSet::parse(text);
        const scene::An8Document file = scene::An8Document::parse(std::string(kScene));
        const scene::SceneEdit edit = scene::insertRecords(file, records, {"s"});
        const std::size_t close = kScene.rfind('}');
        check(edit.bytes.compare(0, close, kScene.substr(0, close)) == 0 &&
                  edit.bytes.ends_with(kScene.substr(close)),
              "the bytes around the insert stay", edit.bytes);
        const scene::An8Document again = scene::An8Document::parse(edit.bytes);
        const auto elements = again.elements(*again.findScene("s"));
        check(elements.size() == records.size() + 1, "every record comes back", edit.bytes);
        for (std::size_t k = 0; k < records.size(); ++k) {
            const auto in = scene::readObjectElement(again.text(elements[k + 1].chunk));
            const auto given = scene::readObjectElement(records.record(k));
            check(in.identifier == "eobject" + std::to_string(k + 3), "numbered on", edit.bytes);
            check(
                in.objectName == given.objectName && in.loc == given.loc && in.scale == given.scale,
                "values come back", edit.bytes);
        }
    } catch (const scene::SyntaxError& e) {
        checkRefusal(e, text);
    }
    return 0;
}
