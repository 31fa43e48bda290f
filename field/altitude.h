// SPDX-License-Identifier: MIT
#pragma once

#include "core/dialogs.h"
#include "core/groundslope.h"
#include "core/randomsource.h"

#include <optional>
#include <string>
#include <string_view>

namespace quillow {

enum class AltitudeSurface { None, Sine, ParabolicPit, Cubic, ParabolicHill };

// Asks for the surface's divisor until the answer is a number, and gives the answer as it
// was typed, for messages about it. Not for None.
std::string askDivisorAnswer(AltitudeSurface surface, Dialogs& dialogs);
// The same, `suggested` in place of the prompt's own start text.
std::string askDivisorAnswer(AltitudeSurface surface, Dialogs& dialogs,
                             std::optional<std::string_view> suggested);

// One draw r, giving r * zSize; from the program's source or a stream of it.
template <class Random>
double randomAltitude(Random& random, double zSize) {
    return static_cast<double>(random.nextRandom()) * zSize;
}

// The surface's altitude at (x, y). DivisionByZeroError for a divisor of 0, OverflowError for
// a result that is not finite.
double surfaceAltitude(AltitudeSurface surface, double x, double y, double divisor, double zSize);

// The surface's rise per unit along x and along y at (x, y), exactly; (0, 0) for None and for a
// divisor of 0, whose altitude fails on its own.
GroundGradient surfaceGradient(AltitudeSurface surface, double x, double y, double divisor,
                               double zSize);

// The record's altitude; none for a flat record.
std::optional<double> altitudeFor(bool useZPlane, bool altitudeCreation, AltitudeSurface surface,
                                  double x, double y, double divisor, double zSize,
                                  double randomValue);

}  // namespace quillow
