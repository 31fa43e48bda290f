// SPDX-License-Identifier: MIT
// Arbitrary adds, replacements and picks: the list keeps every name exactly, refuses the
// twelfth without change, and a pick is always one of the stored slots.
#include "core/objectnamelist.h"

#include "core/failure.h"
#include "core/randomsource.h"
#include "fuzz/fuzzcheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

// Plays a series of operations drawn from the input against the list and against a plain vector
// that models it. Each turn adds a name, replaces the first one or picks, and two of the four
// drawn values lead to picks. After every turn the count, the fullness and the names are compared
// with the model, whatever the turn did. The model starts with object01, so a new list must hold
// just that name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillow;
    using fuzz::check;
    FuzzedDataProvider input(data, size);
    // The clock readings that the picks reseed from come from the input too.
    RandomSource random([&input] { return input.ConsumeIntegral<std::uint64_t>(); });
    ObjectNameList list;
    std::vector<std::string> expected{"object01"};

    // The choice below uses up at least one byte per turn, so the loop ends with the input.
    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange(0, 3)) {
            case 0: {
                std::string name = input.ConsumeRandomLengthString(64);
                // The model is left alone here, so the comparison after the switch also shows that
                // the refused add changed nothing. An exception of another type is not caught and
                // ends the run.
                if (expected.size() == ObjectNameList::kCapacity) {
                    bool refused = false;
                    try {
                        list.addName(name);
                    } catch (const ListFullError& e) {
                        refused = std::string_view(e.what()).find("11") != std::string::npos;
                    }
                    check(refused, "a full list refuses an add, saying how many it holds", name);
                } else {
                    list.addName(name);
                    // The move comes after the list has been given the name; the other way round
                    // the list would get a moved-from string.
                    expected.push_back(std::move(name));
                }
                break;
            }
            case 1: {
                std::string name = input.ConsumeRandomLengthString(64);
                list.replaceFirstName(name);
                // Slot 0 exists in the model from the start and nothing is ever removed from it.
                expected[0] = std::move(name);
                break;
            }
            case 2:
            case 3: {
                const auto names = list.names();
                // The address is tested, not the text, so an equal name stored somewhere else
                // would not pass.
                const std::string& picked = list.pickName(random);
                check(&picked >= names.data() && &picked < names.data() + names.size(),
                      "a pick is one of the stored slots", picked);
                check(recordName(false, list, random) == "object01",
                      "without multiple objects the name is object01", picked);
                const auto record = recordName(true, list, random);
                bool stored = false;
                // Here the text is compared, and since names may repeat, one match among them is
                // enough.
                for (const std::string& n : names) stored = stored || record == n;
                check(stored, "a record's picked name is a stored one", record);
                break;
            }
        }
        check(list.count() == static_cast<std::int16_t>(expected.size()) &&
                  list.isFull() == (expected.size() == ObjectNameList::kCapacity),
              "the count follows the adds", std::to_string(list.count()));
        const auto names = list.names();
        // Going slot by slot also fixes the order: adds go to the end, and a replacement touches
        // only the first slot.
        for (std::size_t i = 0; i < expected.size(); ++i)
            check(names[i] == expected[i], "every name is kept exactly as given", names[i]);
    }
    return 0;
}
