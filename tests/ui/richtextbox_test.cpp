// SPDX-License-Identifier: MIT
#include "ui/richtextbox.h"

#include <gtest/gtest.h>

namespace quillow {
namespace {

TEST(RichTextBoxTest, Placeholder) {
    RichTextBox box;
    EXPECT_EQ(box.text(), "");
}

}  // namespace
}  // namespace quillow
