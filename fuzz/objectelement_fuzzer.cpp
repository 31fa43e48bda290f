// SPDX-License-Identifier: MIT
// A record built from arbitrary texts keeps its frame and its texts exactly, whatever they
// hold (the name with its " and \ escaped), and the appending forms give the same text.
#include "core/objectelement.h"

#include "fuzz/fuzzcheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

// Draws a number, three switches and texts from the input, fills one element with them, and
// compares the record built from it with a copy put together here by separate code. The copy comes
// in three pieces, head, escaped name and tail, each compared where the one before it ends, so
// between them they cover the whole record. The same element is then appended to arbitrary earlier
// text, which must give that text followed by the same record.
constexpr std::string_view kFlags[] = {"", "castshadow { }", "receiveshadows { }",
                                       "castshadow { }receiveshadows { }"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillow;
    using fuzz::check;
    FuzzedDataProvider input(data, size);
    const auto number =
        input.ConsumeIntegralInRange<std::int64_t>(0, std::numeric_limits<std::int64_t>::max());
    const bool castShadow = input.ConsumeBool();
    const bool receiveShadows = input.ConsumeBool();
    const bool flat = input.ConsumeBool();
    const std::string name = input.ConsumeRandomLengthString();
    const std::string x = input.ConsumeRandomLengthString();
    const std::string altitude = input.ConsumeRandomLengthString();
    const std::string y = input.ConsumeRandomLengthString();
    const std::string scale = input.ConsumeRandomLengthString();
    // Takes every byte still left, so it has to be the last draw; one placed after it would find
    // nothing.
    const std::string before = input.ConsumeRemainingBytesAsString();

    ObjectElement element;
    element.elementNumber = number;
    element.objectName = name;
    element.xText = x;
    // When flat is set the altitude stays unset, which is not the same as an empty text: the tail
    // below then expects a 0 in its place.
    if (!flat) element.altitudeText = altitude;
    element.yText = y;
    element.scaleText = scale;
    element.castShadow = castShadow;
    element.receiveShadows = receiveShadows;

    const std::string text = buildObjectElement(element);
    check(text.size() >= 2 && text.front() == ' ' && text.back() == ' ',
          "a record begins and ends with one space", text);

    const std::string head = " objectelement { \"eobject" + std::to_string(number) + "\" \"";
    check(text.compare(0, head.size(), head) == 0, "the identifier comes first", text);
    std::string written;
    // Each escape adds a byte, so a"b takes four. Later offsets therefore use the length of
    // written, not of name.
    for (const char c : name) {
        if (c == '"' || c == '\\') written += '\\';
        written += c;
    }
    check(text.compare(head.size(), written.size(), written) == 0,
          "the name stands unchanged but for its escapes", text);
    // With x 1 and y 2 the flat form reads ( 1 0  2 ), with two spaces after the 0, while an
    // altitude of 5 gives ( 1 5 2 ). The flags index counts 1 for casting and 2 for receiving, so
    // the order of kFlags must stay as it is.
    const std::string tail = std::string("\"    loc { (") + " " + x +
                             (flat ? std::string(" 0 ") : " " + altitude) + " " + y +
                             " ) }  scale {  " + scale + " } " +
                             std::string(kFlags[castShadow + 2 * receiveShadows]) + " } ";
    // The size is tested first because compare throws when its start lies past the end of the
    // text.
    check(text.size() == head.size() + written.size() + tail.size() &&
              text.compare(head.size() + written.size(), std::string::npos, tail) == 0,
          "location, scale and flags follow the name", text);

    std::string appended = before;
    appendObjectElement(appended, element);
    check(appended == before + text, "appending leaves the earlier text and adds the record",
          appended);
    return 0;
}
