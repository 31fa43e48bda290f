// SPDX-License-Identifier: MIT
#include "field/altitude.h"

#include "core/failure.h"
#include "core/numbers.h"

#include <cmath>

namespace quillow {
namespace {

// Turns a surface, a divisor typed by the user and a position into the ground's altitude and slope
// there. The divisor is asked for until it is numeric and handed back as text; a divisor of 0 is
// refused only when surfaceAltitude is about to divide by it. surfaceGradient holds the
// derivatives of surfaceAltitude's formulas, so a change to one needs the matching change in the
// other. altitudeFor chooses between no altitude, the random one passed in and the surface's.
struct DivisorPrompt {
    const char* prompt;
    std::optional<std::string_view> title;
    std::optional<std::string_view> defaultText;
};

// ParabolicHill leaves the switch for the return at the end, and None shares it, so None would get
// the hill's question.
DivisorPrompt divisorPrompt(AltitudeSurface surface) {
    switch (surface) {
        case AltitudeSurface::Sine:
            return {"What frequency would you like the sine wave at?  recommended 100-300",
                    "Sine Frequency", "200"};
        case AltitudeSurface::ParabolicPit:
            return {
                "How much would you like to reduce the size of the parabola by? recommended 200",
                std::nullopt, std::nullopt};
        case AltitudeSurface::Cubic:
            return {
                "how much do you want to shrink your x^3 by?  Recomended:  Something in the "
                "300 range",
                std::nullopt, std::nullopt};
        case AltitudeSurface::ParabolicHill:
        case AltitudeSurface::None:
            break;
    }
    return {"how much do you want to shrink your hill vertically by? Recommended: 100-300",
            std::nullopt, std::nullopt};
}

}  // namespace

std::string askDivisorAnswer(AltitudeSurface surface, Dialogs& dialogs) {
    return askDivisorAnswer(surface, dialogs, std::nullopt);
}

std::string askDivisorAnswer(AltitudeSurface surface, Dialogs& dialogs,
                             std::optional<std::string_view> suggested) {
    const DivisorPrompt p = divisorPrompt(surface);
    for (;;) {
        // Only the presence of `suggested` is tested, so an empty text given there still replaces
        // the prompt's own.
        std::string answer =
            dialogs.promptText(p.prompt, p.title, suggested ? suggested : p.defaultText);
        if (isNumeric(answer)) return answer;
    }
}

double surfaceAltitude(AltitudeSurface surface, double x, double y, double divisor, double zSize) {
    // Comes before the divisor test because a run without a surface carries a divisor of 0 and
    // must not fail for it.
    if (surface == AltitudeSurface::None) return 0;
    if (divisor == 0)
        throw DivisionByZeroError("The surface's divisor is 0, and the altitude divides by it.");
    double altitude = 0;
    switch (surface) {
        case AltitudeSurface::Sine:
            altitude = (std::sin(x / divisor) + std::sin(y / divisor)) * zSize;
            break;
        case AltitudeSurface::ParabolicPit:
            // At (30, 40) with divisor 200 this is 2500 / 200 = 12.5; the hill gives -12.5.
            altitude = (x * x + y * y) / divisor;
            break;
        case AltitudeSurface::Cubic: {
            const double a = x / divisor;
            const double b = y / divisor;
            altitude = a * a * a + b * b * b;
            break;
        }
        case AltitudeSurface::ParabolicHill:
            altitude = (x * x + y * y) / -divisor;
            break;
        case AltitudeSurface::None:
            break;
    }
    // Catches NaN as well as infinity: a tiny divisor can make x / divisor infinite, and the sine
    // of that is NaN.
    if (!std::isfinite(altitude))
        throw OverflowError("An altitude of the surface is too large a number (at x " +
                            describeNumber(x) + ", y " + describeNumber(y) + ").");
    return altitude;
}

GroundGradient surfaceGradient(AltitudeSurface surface, double x, double y, double divisor,
                               double zSize) {
    if (surface == AltitudeSurface::None || divisor == 0) return {};
    switch (surface) {
        case AltitudeSurface::Sine:
            // The second division by the divisor comes from the chain rule: at x 0 with divisor
            // 200 and zSize 100 the rise is 1 / 200 * 100 = 0.5.
            return {std::cos(x / divisor) / divisor * zSize,
                    std::cos(y / divisor) / divisor * zSize};
        case AltitudeSurface::ParabolicPit:
            return {2 * x / divisor, 2 * y / divisor};
        case AltitudeSurface::Cubic: {
            const double a = x / divisor;
            const double b = y / divisor;
            return {3 * a * a / divisor, 3 * b * b / divisor};
        }
        case AltitudeSurface::ParabolicHill:
            return {-2 * x / divisor, -2 * y / divisor};
        case AltitudeSurface::None:
            break;
    }
    return {};
}

std::optional<double> altitudeFor(bool useZPlane, bool altitudeCreation, AltitudeSurface surface,
                                  double x, double y, double divisor, double zSize,
                                  double randomValue) {
    if (!useZPlane) return std::nullopt;
    // The random value is drawn by the caller before this choice, so picking a surface does not
    // shift the draws that follow.
    if (!altitudeCreation || surface == AltitudeSurface::None) return randomValue;
    return surfaceAltitude(surface, x, y, divisor, zSize);
}

}  // namespace quillow
