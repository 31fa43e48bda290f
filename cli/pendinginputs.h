// SPDX-License-Identifier: MIT
// The windows' texts and states as the generators read them today, by control name.
#pragma once

#include "core/altitude.h"
#include "core/controls.h"

#include <stdexcept>
#include <string>

namespace quillow::cli {

// Holds the input texts and switches of two windows and serves them through the Controls
// interface, so that code asking for a control by name needs no window. A caller fills FieldTexts
// or MapTexts and wraps it in FieldControls or MapControls, which look the name up at each call.
// The wrappers keep a reference and no copy: the struct must outlive its wrapper, and a later
// change to it shows in the next read.
struct FieldTexts {
    std::string count = "5";
    std::string lowSize = "0.5";
    std::string highSize = "2";
    std::string fieldX = "500";
    std::string fieldY = "500";
    std::string zSize = "Text7";
    bool multipleObjects = false;
    bool castShadows = false;
    bool receiveShadows = false;
    bool useZPlane = false;
    bool altitudeCreation = false;
    AltitudeSurface surface = AltitudeSurface::None;
};

struct MapTexts {
    std::string fieldX = "500";
    std::string fieldY = "500";
    // The one text here without a starting value: "txtMax" reads as empty until it is set.
    std::string objectCount;
    std::string highSize = "2";
    std::string lowSize = "0.5";
    bool multipleObjects = false;
    bool castShadows = false;
    bool receiveShadows = false;
};

class FieldControls : public Controls {
  public:
    explicit FieldControls(const FieldTexts& t) : mT(t) {}
    std::string text(std::string_view c) const override {
        if (c == "Text2") return mT.count;
        if (c == "Text3") return mT.lowSize;
        if (c == "Text4") return mT.highSize;
        if (c == "Text5") return mT.fieldX;
        if (c == "Text6") return mT.fieldY;
        if (c == "txtZ") return mT.zSize;
        // An unknown name is a mistake in the program, not in the user's input. As a logic_error
        // it is no Failure, so inField does not catch it and put a field's name before it.
        throw std::logic_error("no text " + std::string(c));
    }
    // Unlike text(), an unknown name does not throw here but reads as Unchecked. Grayed is never
    // returned.
    CheckState checkState(std::string_view c) const override {
        bool on = false;
        if (c == "Check1") on = mT.multipleObjects;
        if (c == "Check2") on = mT.castShadows;
        if (c == "Check3") on = mT.receiveShadows;
        if (c == "Check4") on = mT.useZPlane;
        if (c == "chkAltitude") on = mT.altitudeCreation;
        return on ? CheckState::Checked : CheckState::Unchecked;
    }
    // At most one button is selected, as in a group of option buttons: with Sine, "optSine" is
    // true and "optx3" false. With None all are false. The comparison is case-sensitive, and
    // "OptPara" has a capital O.
    bool isSelected(std::string_view c) const override {
        switch (mT.surface) {
            case AltitudeSurface::Sine:
                return c == "optSine";
            case AltitudeSurface::ParabolicPit:
                return c == "OptPara";
            case AltitudeSurface::Cubic:
                return c == "optx3";
            case AltitudeSurface::ParabolicHill:
                return c == "optParaHill";
            case AltitudeSurface::None:
                break;
        }
        return false;
    }

  private:
    const FieldTexts& mT;
};

// Shares the names Text3 to Text6 and Check1 to Check3 with FieldControls, with the same meanings;
// "Text2" and "txtZ" throw here.
class MapControls : public Controls {
  public:
    explicit MapControls(const MapTexts& t) : mT(t) {}
    std::string text(std::string_view c) const override {
        if (c == "Text5") return mT.fieldX;
        if (c == "Text6") return mT.fieldY;
        if (c == "txtMax") return mT.objectCount;
        if (c == "Text4") return mT.highSize;
        if (c == "Text3") return mT.lowSize;
        throw std::logic_error("no text " + std::string(c));
    }
    CheckState checkState(std::string_view c) const override {
        bool on = false;
        if (c == "Check1") on = mT.multipleObjects;
        if (c == "Check2") on = mT.castShadows;
        if (c == "Check3") on = mT.receiveShadows;
        return on ? CheckState::Checked : CheckState::Unchecked;
    }
    // MapTexts has no surface, so no option button is ever selected.
    bool isSelected(std::string_view) const override { return false; }

  private:
    const MapTexts& mT;
};

}  // namespace quillow::cli
