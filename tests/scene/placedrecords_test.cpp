// SPDX-License-Identifier: MIT
// Runs with placement options read back by the scene file's reader: every record, with its
// orientation where the run turned it.
#include "field/fieldgenerator.h"
#include "scene/records.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillow::scene {
namespace {

// Runs the generator with fixed inputs and a fixed seed, so that two calls differ by the placement
// options alone, and returns the scene's text.
std::string placedRun(const PlacementOptions& options) {
    FieldInputs inputs;
    // A count of 199 gives 200 records, numbered 0 to 199.
    inputs.count = "199";
    inputs.useZPlane = true;
    inputs.zSize = "10";
    inputs.multipleObjects = true;
    inputs.castShadows = true;
    testing::ScriptedDialogs dialogs;
    // The answer has to be queued before the run, which takes its answers from this script.
    dialogs.yesNo.push_back(false);
    testing::MemoryFileWriter files;
    ObjectNameList names;
    names.addName("say \"hi\"");
    RandomSource random = RandomSource::fromSeed(5);
    FieldGenerator generator(inputs, dialogs, names, random, files);
    // The options go in between construction and run(), which makes the records.
    generator.setPlacement(options);
    return generator.run().scene.text;
}

TEST(PlacedRecords, TheSceneReaderReadsEveryRecordAndItsOrientation) {
    PlacementOptions options;
    options.rotation = 360;
    options.tilt = 5;
    options.spacing = 2;
    const std::string text = placedRun(options);
    const RecordSet set = RecordSet::parse(text);
    const SceneRecords ours = readSceneRecords(text);
    // Both sizes are asserted first because the loop reads the two lists by one index.
    ASSERT_EQ(set.size(), 200u);
    ASSERT_EQ(ours.objects.size(), 200u);
    for (std::size_t i = 0; i < set.size(); ++i) {
        const ObjectElementValues v = readObjectElement(set.record(i));
        const SceneObject& o = ours.objects[i];
        EXPECT_EQ(v.identifier, "eobject" + std::to_string(i));
        // An object holds an index into the list of names, not the name itself.
        EXPECT_EQ(v.objectName, ours.names[o.name]);
        EXPECT_EQ(v.loc[0], o.x);
        // The height is the middle coordinate in the file, so altitude stands at index 1 and the
        // field's y at index 2.
        EXPECT_EQ(v.loc[1], o.altitude);
        EXPECT_EQ(v.loc[2], o.y);
        ASSERT_TRUE(v.scale);
        EXPECT_EQ(*v.scale, o.scale);
        EXPECT_TRUE(v.castShadow);
        ASSERT_TRUE(v.orientation);
        const auto& q = *v.orientation;
        // A rotation quaternion has length 1; the tolerance leaves room for the digits lost in
        // writing it as text.
        EXPECT_NEAR(std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]), 1, 1e-6);
        // The reader yields doubles and the object is compared as float, so the value is narrowed
        // before the two are compared.
        EXPECT_FLOAT_EQ(static_cast<float>(q[3]), o.orientation->w);
    }
}

TEST(PlacedRecords, ARunWithoutRotationHasNoOrientation) {
    PlacementOptions options;
    options.spacing = 2;
    const RecordSet set = RecordSet::parse(placedRun(options));
    // The index is printed with a failure to tell which record carried an orientation.
    for (std::size_t i = 0; i < set.size(); ++i)
        EXPECT_FALSE(readObjectElement(set.record(i)).orientation) << i;
}

}  // namespace
}  // namespace quillow::scene
