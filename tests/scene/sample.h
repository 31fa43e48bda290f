// SPDX-License-Identifier: MIT
// A small scene file as the modeller writes one: two objects, two scenes (both ways of
// naming them), elements of three kinds, a comment, escapes and a wide string.
#pragma once

#include <string>

namespace quillow::testing {

inline const std::string kSampleFile = R"(header {
  version { "1.00" }
  build { "2017.5.29" }
}
description {
  "A \"forest\" \\ test\0d\0a"
}
environment {
  grid { 1 10 50 50 }
  framerate { 30 }
  limitplayback { }
}
object { "tree"
  mesh {
    name { "mesh01" }
    base {
      origin { (0 -5 -15) }
      orientation { (-0.70711 0 0 0.70711) }
    }
    material { " -- default --" }
    smoothangle { 45 }
    /* 3 points, 1 faces, 3 uvCoords */
    materiallist {
      materialname { " -- default --" }
    }
    points {
      (-1 0 0) (1 0 0) (0 2.5e+1 .5)
    }
    texcoords {
      (0 0) (1 0) (0.5 1)
    }
    faces {
      3 4 0 -1 ( (0 0) (1 1) (2 2) )
    }
  }
}
object {
  name { "rock \"big\"" }
  textcom {
    name { "label" }
    string { L"\020254 Euro" }
  }
}
scene { "scene01"
  frames { 120 }
  groundgrid { 1 }
  shadowbias { 0.00010 }
  objectelement { "tree01" "tree"
    loc { (10 0 -5) }
    orientation { (0 0 0 1) }
    scale { 1 }
    locked { 0 }
  }
  objectelement { "eobject3" "tree"
    loc { (1 2 3) }
    objectelement { "eobject9" "rock \"big\""
      loc { (0 1 0) }
    }
  }
  camera { "camera01"
    loc { (0 50 300) }
    orientation { (-0.087156 0 0 0.99619) }
    fov { 45 }
    locked { 0 }
  }
}
scene {
  name { "second" }
  frames { 1 }
}
)";

inline std::string withCrLf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace quillow::testing
