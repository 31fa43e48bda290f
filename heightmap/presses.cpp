// SPDX-License-Identifier: MIT
#include "heightmap/presses.h"

#include "core/controls.h"
#include "core/failure.h"
#include "heightmap/circlebrush.h"
#include "heightmap/mapcontrols.h"

#include <stdexcept>

namespace quillow {
namespace {

// The brush's two text boxes, as a press reads them.
class BrushTexts : public Controls {
  public:
    explicit BrushTexts(const CellPress& press) : mPress(press) {}
    std::string text(std::string_view control) const override {
        if (control == mapcontrol::kAltitude) return mPress.altitude;
        if (control == mapcontrol::kRadius) return mPress.radius;
        throw std::logic_error("a press reads no control " + std::string(control));
    }
    CheckState checkState(std::string_view) const override { return CheckState::Unchecked; }
    bool isSelected(std::string_view) const override { return false; }

  private:
    const CellPress& mPress;
};

}  // namespace

float pressTwips(std::int32_t cell) {
    return static_cast<float>(static_cast<double>(cell) * kTwipsPerCell);
}

void applyPresses(std::span<const CellPress> presses, PictureSize picture, std::uint8_t peaksFactor,
                  HeightMap& map) {
    for (std::size_t i = 0; i < presses.size(); ++i) {
        const CellPress& press = presses[i];
        const BrushTexts texts(press);
        inField("press " + std::to_string(i + 1) + " at cell (" + std::to_string(press.cellX) +
                    ", " + std::to_string(press.cellY) + ")",
                [&] {
                    pressPicture(texts, pressTwips(press.cellX), pressTwips(press.cellY), picture,
                                 peaksFactor, map, {});
                });
    }
}

}  // namespace quillow
