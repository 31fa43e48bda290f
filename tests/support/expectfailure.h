// SPDX-License-Identifier: MIT
// Expecting a failure with its message, in place of a hand-written try/catch:
//
//   EXPECT_THROW_MSG(map.heightAt(0, 0), IndexError, "There is no height map yet: ...");
//   EXPECT_THROW_MSG(run(), OverflowError, HasSubstr("is too large a number"));
//   EXPECT_FAILURE_MSG(run(), row.kind, StartsWith(row.message));
//
// The message is a text the whole message must equal, or a matcher for it.
#pragma once

#include "core/failure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace quillow::testing {

// Matches a callable that throws a Failure of `kind` whose message matches `message`.
template <class MessageMatcher>
auto throwsFailure(Failure::Kind kind, MessageMatcher message) {
    return ::testing::Throws<Failure>(
        ::testing::AllOf(::testing::Property("kind", &Failure::kind, kind),
                         ::testing::ResultOf([](const Failure& f) { return std::string(f.what()); },
                                             ::testing::MatcherCast<std::string>(message))));
}

}  // namespace quillow::testing

// `statement` throws `Exception` (or a type derived from it) with a message matching `message`.
#define EXPECT_THROW_MSG(statement, Exception, message) \
    EXPECT_THAT([&] { statement; }, ::testing::ThrowsMessage<Exception>(message))

// `statement` throws a Failure of `kind` with a message matching `message`.
#define EXPECT_FAILURE_MSG(statement, kind, message) \
    EXPECT_THAT([&] { statement; }, ::quillow::testing::throwsFailure(kind, message))
