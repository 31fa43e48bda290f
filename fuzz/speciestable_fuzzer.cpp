// SPDX-License-Identifier: MIT
// Any text as a species table: it is read, or refused with a ConversionError; a table read
// is written and read back to the same table, and its picks stay within its rows.
#include "species/speciestable.h"

#include "core/failure.h"
#include "fuzz/fuzzcheck.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillow;
    using fuzz::check;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SpeciesTable table;
    try {
        table = readSpeciesTable(text, "fuzz.json");
    } catch (const ConversionError&) {
        return 0;
    }
    check(!table.rows.empty() && table.rows.size() <= kMaxSpecies, "a table has 1 to 255 rows",
          text);
    const std::string written = writeSpeciesTable(table);
    check(readSpeciesTable(written, "again.json") == table, "a written table reads back the same",
          written);
    const SpeciesPicker picker(table);
    for (double u : {0.0, 0.5, 0.99999994})
        check(picker.pickFrom(u) < table.rows.size(), "a pick is one of the rows", text);
    return 0;
}
