// SPDX-License-Identifier: MIT
// The four surfaces of the main window's Altitudes frame, in one table for the window, the
// field run's messages and the command line: the option's caption, the flag's word, and how
// the window holds Field Z Size while the option is selected.
#pragma once

#include "field/altitude.h"

#include <string_view>

namespace quillow {

// When the window puts Field Z Size back to 1 after it changes.
enum class ZSizeHold {
    Never,       // the surface reads the box as typed
    Always,      // whenever the option is selected
    WhileShown,  // only while the Altitudes frame is shown
};

struct SurfaceName {
    AltitudeSurface surface;
    std::string_view flag;     // the command line's word for it
    std::string_view caption;  // the option's caption in the window
    ZSizeHold zSizeHold;
};

inline constexpr SurfaceName kSurfaceNames[] = {
    {AltitudeSurface::Sine, "sine", "Sine/Cosine (rolling)", ZSizeHold::Always},
    {AltitudeSurface::ParabolicPit, "pit", "Parabolic Pit", ZSizeHold::Always},
    {AltitudeSurface::Cubic, "cubic", "x^3 Style", ZSizeHold::WhileShown},
    {AltitudeSurface::ParabolicHill, "hill", "Parabolic Hill", ZSizeHold::Never},
};

// The entry of a surface other than None.
constexpr const SurfaceName& surfaceName(AltitudeSurface surface) {
    for (const SurfaceName& s : kSurfaceNames)
        if (s.surface == surface) return s;
    return kSurfaceNames[0];
}

// The entry whose flag word is `flag`; none for any other word.
constexpr const SurfaceName* surfaceNamed(std::string_view flag) {
    for (const SurfaceName& s : kSurfaceNames)
        if (s.flag == flag) return &s;
    return nullptr;
}

// Whether the window keeps Field Z Size at 1 with `surface` selected.
constexpr bool holdsZSizeAtOne(AltitudeSurface surface, bool frameShown) {
    if (surface == AltitudeSurface::None) return false;
    const ZSizeHold hold = surfaceName(surface).zSizeHold;
    return hold == ZSizeHold::Always || (hold == ZSizeHold::WhileShown && frameShown);
}

}  // namespace quillow
