// SPDX-License-Identifier: MIT
#include "preview/nameorder.h"

#include "core/objectelement.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillow {
namespace {

using ::testing::ElementsAre;

// Goes through text and the reader, so the name table comes out as a real run's would: each name
// once, in the order first met. Four objects named bush, fir, bush, fir give the table bush, fir.
scene::SceneRecords recordsNamed(std::initializer_list<const char*> names) {
    std::string text;
    std::int64_t k = 0;
    for (const char* name : names) {
        const FieldElementValues values{
            k, name, static_cast<double>(k), 0.0, 0.0, 1.0, false, false, std::nullopt};
        appendObjectElement(text, values);
        ++k;
    }
    return scene::readSceneRecords(text);
}

std::vector<std::string> namesOfObjects(const scene::SceneRecords& records) {
    std::vector<std::string> out;
    // An object holds only an index into the name table, and at() throws if that index falls
    // outside it.
    for (const scene::SceneObject& o : records.objects) out.push_back(records.names.at(o.name));
    return out;
}

struct OrderCase {
    const char* name;
    std::vector<std::string> first;
    std::vector<std::string> names;
};

TEST(PutNamesFirst, TheGivenNamesLeadInTheirOrderAndEveryObjectKeepsItsName) {
    const OrderCase cases[] = {
        {"none given keeps the order met", {}, {"bush", "fir"}},
        {"the table's order", {"fir", "bush"}, {"fir", "bush"}},
        {"a species none carries is listed", {"fir", "birch", "bush"}, {"fir", "birch", "bush"}},
        {"names beyond the table follow", {"fir"}, {"fir", "bush"}},
        {"a name given twice counts once", {"bush", "bush"}, {"bush", "fir"}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs fresh records, because putNamesFirst changes them in place.
        scene::SceneRecords records = recordsNamed({"bush", "fir", "bush", "fir"});
        putNamesFirst(records, c.first);
        EXPECT_EQ(records.names, c.names);
        // Moving a name must renumber the objects too: with fir first, a bush goes from index 0 to
        // 1, or it would read as a fir.
        EXPECT_THAT(namesOfObjects(records), ElementsAre("bush", "fir", "bush", "fir"));
    }
}

}  // namespace
}  // namespace quillow
