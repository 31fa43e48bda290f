// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace quillow {

// Serves a box's characters that the clipboard or the X11 selection holds to other programs on
// X11 from the held bytes, a piece at a time (ICCCM's INCR transfer), where Qt's clipboard
// would first make the whole text as one array and then serve that. It answers requests for
// text only (UTF8_STRING, text/plain and text/plain;charset=utf-8 as UTF-8, STRING and TEXT as
// Latin-1, as Qt answers them) of a LazyMimeData that holds more than one piece of a box's
// characters; Qt answers every other request, and every request on other platforms.
class X11Selection {
  public:
    // The most bytes a piece holds, unless the X server takes fewer in one request.
    static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

    // Starts serving where the platform is xcb, once per application.
    static void serve();
    // Whether this application serves.
    static bool serving();
    // For tests: the most bytes a piece holds (0: kPieceBytes).
    static void setPieceBytes(std::size_t bytes);
};

}  // namespace quillow
