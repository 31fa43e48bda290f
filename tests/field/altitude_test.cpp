// SPDX-License-Identifier: MIT
#include "field/altitude.h"

#include "core/failure.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quillow {
namespace {

using S = AltitudeSurface;

// Pins down the altitude arithmetic, from the bare surface formulas up to the choice a record
// makes between no altitude, a random one and a surface value. It checks surfaceAltitude with
// exact values, then with divisors that are negative, zero or so extreme that the result leaves
// the range of a double. It checks altitudeFor as the layer that decides whether the formula runs
// at all, and askDivisorAnswer against scripted dialogs that record each prompt.
TEST(SurfaceAltitude, CornerOfTheDefaultField) {
    // (250² + 250²) / 200 = 125000 / 200 = 625. The size argument is 0 and does not flatten the
    // result, because only the sine is multiplied by it.
    EXPECT_DOUBLE_EQ(surfaceAltitude(S::ParabolicPit, 250, 250, 200, 0), 625);
    EXPECT_DOUBLE_EQ(surfaceAltitude(S::ParabolicHill, 250, 250, 200, 0), -625);
    EXPECT_NEAR(surfaceAltitude(S::Cubic, 250, 250, 300, 0), 2 * std::pow(5.0 / 6.0, 3), 1e-12);
    // Cubes keep their sign, so equal and opposite coordinates cancel.
    EXPECT_DOUBLE_EQ(surfaceAltitude(S::Cubic, 120, -120, 300, 0), 0);
    EXPECT_DOUBLE_EQ(surfaceAltitude(S::Sine, 0, 0, 200, 1), 0);
    // 100 / 100 and 50 / 100 give the two angles, and the size 2 multiplies their sum.
    EXPECT_DOUBLE_EQ(surfaceAltitude(S::Sine, 100, 50, 100, 2),
                     (std::sin(1.0) + std::sin(0.5)) * 2);
}

TEST(SurfaceAltitude, NegativeDivisorFlipsTheSurface) {
    EXPECT_DOUBLE_EQ(surfaceAltitude(S::ParabolicPit, 250, 250, -200, 0), -625);
    EXPECT_DOUBLE_EQ(surfaceAltitude(S::ParabolicHill, 250, 250, -200, 0), 625);
    EXPECT_DOUBLE_EQ(surfaceAltitude(S::Cubic, 250, 0, -250, 0), -1);
}

TEST(SurfaceAltitude, ZeroDivisorAndOverflowStopTheRun) {
    for (S s : {S::Sine, S::ParabolicPit, S::Cubic, S::ParabolicHill}) {
        EXPECT_THROW(surfaceAltitude(s, 1, 1, 0, 1), DivisionByZeroError);
        // At the origin the quotient would be 0 / 0, a NaN rather than an infinity, and it must
        // still count as a division by zero.
        EXPECT_THROW(surfaceAltitude(s, 0, 0, 0, 1), DivisionByZeroError);
    }
    // The square alone, 1e400, is beyond a double's limit of about 1.8e308.
    EXPECT_THROW(surfaceAltitude(S::ParabolicPit, 1e200, 1e200, 1e-10, 0), OverflowError);
    EXPECT_THROW(surfaceAltitude(S::Cubic, 1e300, 0, 1e-300, 0), OverflowError);
    EXPECT_THROW(surfaceAltitude(S::Sine, 1, 1, 1, 1e308 * 10), OverflowError);
}

TEST(AltitudeFor, ChoosesBySettings) {
    EXPECT_EQ(altitudeFor(false, true, S::ParabolicPit, 250, 250, 200, 1, 0.5), std::nullopt);
    EXPECT_EQ(altitudeFor(true, false, S::ParabolicPit, 250, 250, 200, 1, 0.5), 0.5);
    EXPECT_EQ(altitudeFor(true, true, S::None, 250, 250, 200, 1, 0.5), 0.5);
    EXPECT_EQ(altitudeFor(true, true, S::ParabolicPit, 250, 250, 200, 1, 0.5), 625);
    // A flat record never touches the surface, so a zero divisor cannot stop it.
    EXPECT_EQ(altitudeFor(false, true, S::Cubic, 1, 1, 0, 1, 0.5), std::nullopt);
}

TEST(RandomAltitude, TakesOneDrawTimesTheSize) {
    RandomSource random;
    RandomSource reference;
    EXPECT_EQ(randomAltitude(random, 10), static_cast<double>(reference.nextRandom()) * 10);
    EXPECT_EQ(randomAltitude(random, 0), 0);
    // The size 0 above still used up a draw. The comma expression discards the reference's second
    // draw, so third is compared with third.
    EXPECT_EQ(random.nextRandom(), (reference.nextRandom(), reference.nextRandom()));
}

TEST(AskDivisor, PromptsUntilTheAnswerIsANumber) {
    testing::ScriptedDialogs dialogs;
    dialogs.answers = {"", "abc", "1e400", " -150 "};
    // "1e400" is no number a double holds, so it is asked again.
    EXPECT_EQ(askDivisorAnswer(S::ParabolicPit, dialogs), " -150 ");  // as it was typed
    ASSERT_EQ(dialogs.prompts.size(), 4u);
    for (const auto& p : dialogs.prompts) {
        EXPECT_EQ(p.prompt,
                  "How much would you like to reduce the size of the parabola by? recommended 200");
        EXPECT_EQ(p.title, std::nullopt);
        EXPECT_EQ(p.defaultText, std::nullopt);
    }
}

TEST(AskDivisor, EachSurfaceHasItsPrompt) {
    struct Case {
        S surface;
        const char* prompt;
        std::optional<std::string> title, defaultText;
    };
    const Case cases[] = {
        {S::Sine, "What frequency would you like the sine wave at?  recommended 100-300",
         "Sine Frequency", "200"},
        {S::Cubic,
         "how much do you want to shrink your x^3 by?  Recomended:  Something in the 300 range",
         std::nullopt, std::nullopt},
        {S::ParabolicHill,
         "how much do you want to shrink your hill vertically by? Recommended: 100-300",
         std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        testing::ScriptedDialogs dialogs;
        // Zero is a number, so the prompt accepts it; the division is where it fails.
        dialogs.answers = {"0"};
        EXPECT_EQ(askDivisorAnswer(c.surface, dialogs), "0");
        ASSERT_EQ(dialogs.prompts.size(), 1u);
        EXPECT_EQ(dialogs.prompts[0].prompt, c.prompt);
        EXPECT_EQ(dialogs.prompts[0].title, c.title);
        EXPECT_EQ(dialogs.prompts[0].defaultText, c.defaultText);
    }
}

}  // namespace
}  // namespace quillow
