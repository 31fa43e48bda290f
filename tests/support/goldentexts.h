// SPDX-License-Identifier: MIT
// Golden runs: the text of a first run after the start, with the settings each name says,
// byte for byte. The core's tests and the command line's compare with them.
#pragma once

namespace quillow::testing::golden {

// Three records for a count of 2, numbered 0 to 2. Each raw literal begins and ends with a space,
// so joined records are two spaces apart, and a flat record has two spaces after its 0 where one
// with an altitude has one. Changing any of these spaces breaks the byte for byte comparison.
inline constexpr const char* kFlatDefaultCountOf2 =
    R"( objectelement { "eobject0" "object01"    loc { ( -127.114295959473 0  125.129610300064 ) }  scale {  1.31898367404938 }  } )"
    R"( objectelement { "eobject1" "object01"    loc { ( 62.2767210006714 0  -136.344820261002 ) }  scale {  1.32052850723267 }  } )"
    R"( objectelement { "eobject2" "object01"    loc { ( 177.300006151199 0  194.135874509811 ) }  scale {  1.48890590667725 }  } )";

// Position and scale equal those of the flat run's first two records; just the altitude differs,
// here between 0 and 10.
inline constexpr const char* kRandomAltitudeWithZSize10 =
    R"( objectelement { "eobject0" "object01"    loc { ( -127.114295959473 6.77239298820496 125.129610300064 ) }  scale {  1.31898367404938 }  } )"
    R"( objectelement { "eobject1" "object01"    loc { ( 62.2767210006714 9.15471851825714 -136.344820261002 ) }  scale {  1.32052850723267 }  } )";

// The 0 is followed by a single space, so this is an altitude that happens to be 0 and not the
// flat form. readBody in recordreader.h tells the two apart by that space alone.
inline constexpr const char* kZPlaneWithTheInitialText7WritesAltitude0 =
    R"( objectelement { "eobject0" "object01"    loc { ( -127.114295959473 0 125.129610300064 ) }  scale {  1.31898367404938 }  } )";

// The altitudes fit sin(x / 200) + sin(y / 200) in radians: for the first record sin(-0.63557) +
// sin(0.62565) is about -0.0080.
inline constexpr const char* kSineWithFrequency200 =
    R"( objectelement { "eobject0" "object01"    loc { ( -127.114295959473 -0.00801480376995212 125.129610300064 ) }  scale {  1.31898367404938 }  } )"
    R"( objectelement { "eobject1" "object01"    loc { ( 62.2767210006714 -0.323756705423295 -136.344820261002 ) }  scale {  1.32052850723267 }  } )";

// The altitudes fit (x² + y²) / 200: the first record has 16158.04 + 15657.42 = 31815.46, which
// gives 159.077.
inline constexpr const char* kParabolicPitOver200 =
    R"( objectelement { "eobject0" "object01"    loc { ( -127.114295959473 159.077318055592 125.129610300064 ) }  scale {  1.31898367404938 }  } )"
    R"( objectelement { "eobject1" "object01"    loc { ( 62.2767210006714 112.341499953001 -136.344820261002 ) }  scale {  1.32052850723267 }  } )";

// The altitudes fit (x / 300)³ + (y / 300)³, so the divisor is cubed too: for the first record
// -94711.6 / 27000000 is about -0.003508. The signs of x and y count here, unlike in the parabolic
// runs.
inline constexpr const char* kCubicOver300 =
    R"( objectelement { "eobject0" "object01"    loc { ( -127.114295959473 -0.00350783824995871 125.129610300064 ) }  scale {  1.31898367404938 }  } )"
    R"( objectelement { "eobject1" "object01"    loc { ( 62.2767210006714 -0.084929797356526 -136.344820261002 ) }  scale {  1.32052850723267 }  } )";

// The altitudes fit -(x² + y²) / 100, so each is minus twice the one in kParabolicPitOver200:
// -318.15 against 159.08.
inline constexpr const char* kParabolicHillOver100 =
    R"( objectelement { "eobject0" "object01"    loc { ( -127.114295959473 -318.154636111183 125.129610300064 ) }  scale {  1.31898367404938 }  } )"
    R"( objectelement { "eobject1" "object01"    loc { ( 62.2767210006714 -224.682999906003 -136.344820261002 ) }  scale {  1.32052850723267 }  } )";

// The flags stand in this order with no space between them, as readBody expects; without flags the
// same place holds just the two spaces before the last brace.
inline constexpr const char* kBothShadowFlags =
    R"( objectelement { "eobject0" "object01"    loc { ( -127.114295959473 0  125.129610300064 ) }  scale {  1.31898367404938 } castshadow { }receiveshadows { } } )"
    R"( objectelement { "eobject1" "object01"    loc { ( 62.2767210006714 0  -136.344820261002 ) }  scale {  1.32052850723267 } castshadow { }receiveshadows { } } )";

inline constexpr const char* kCastShadowOnly =
    R"( objectelement { "eobject0" "object01"    loc { ( -127.114295959473 0  125.129610300064 ) }  scale {  1.31898367404938 } castshadow { } } )";

// Numbers 0 and 1 do not exceed 1.5 and 2 does, which agrees with a count of 2 giving three
// records. Both records equal the first two of kFlatDefaultCountOf2.
inline constexpr const char* kFractionalCount1Point5GivesTwoRecords =
    R"( objectelement { "eobject0" "object01"    loc { ( -127.114295959473 0  125.129610300064 ) }  scale {  1.31898367404938 }  } )"
    R"( objectelement { "eobject1" "object01"    loc { ( 62.2767210006714 0  -136.344820261002 ) }  scale {  1.32052850723267 }  } )";

inline constexpr const char* kNegativeCountMinus0Point4GivesNothing = "";

inline constexpr const char* kNegativeCountMinus1GivesNothing = "";

// The map window's: cells (x, y) of a 4 x 3 map at height 10x + y, "# of Objects" 3, the
// multiplier 5 and "These Objects Cast Shadows".
inline constexpr const char* kMapSmallSeededRun =
    R"( objectelement { "eobject0" "object01"    loc { ( 0.6772393 5 1.409492 ) }  scale {  1.7491068840027 } castshadow { } } )"
    R"( objectelement { "eobject1" "object01"    loc { ( 0.4102643 10 2.8546 ) }  scale {  2.2765434980392 } castshadow { } } )"
    R"( objectelement { "eobject2" "object01"    loc { ( 1.836311 50 0.04359967 ) }  scale {  1.4257472753525 } castshadow { } } )";

}  // namespace quillow::testing::golden
