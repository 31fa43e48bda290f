// SPDX-License-Identifier: MIT
#pragma once

#include "core/memorybudget.h"
#include "heightmap/cellpatch.h"
#include "heightmap/circlebrush.h"
#include "heightmap/heightmap.h"
#include "heightmap/picture.h"
#include "ui/picturecanvas.h"

#include <QObject>
#include <QString>
#include <QUndoStack>

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

class QLineEdit;

namespace quillow {

class PictureBox;

// The map window's undo and redo: every change to the grid or the picture's drawing goes
// through here as a step on a QUndoStack, and undoing one puts the grid back byte for byte
// and the drawing pixel for pixel. A press keeps only the cells it changed and the pixels
// under its disc. The steps together stay within a byte limit: the oldest go first, and a
// step larger than the limit clears the history instead of being kept.
class MapHistory : public QObject {
    Q_OBJECT

  public:
    static constexpr std::size_t kDefaultByteLimit = std::size_t{256} << 20;

    // The window's grid, its picture's size in twips, the picture, and the field size boxes.
    MapHistory(HeightMap& map, PictureSize& pictureSize, PictureBox& picture, QLineEdit& fieldX,
               QLineEdit& fieldY, QObject* parent = nullptr);
    ~MapHistory() override;

    QUndoStack& stack() { return mStack; }
    // Holds from the next step on.
    void setByteLimit(std::size_t bytes);
    std::size_t byteLimit() const { return mByteLimit; }
    // The bytes the kept steps hold.
    std::size_t bytes() const;

    // A press at (x, y) twips with the brush's radius text: runs `press`, which draws its disc
    // through drawDisc and then stamps the grid, and keeps what changed. A failure inside
    // `press` goes on after what it changed is kept.
    void press(float x, float y, std::string_view radiusText, const std::function<void()>& press);
    // Draws the press's disc on the picture, keeping the pixels beneath it for the step.
    void drawDisc(const BrushDisc& disc);

    // The memory a new grid may take: what is free, and what the old grid gives back when it
    // is too large to keep for undo.
    MemoryBudget budgetForNewMap() const;

    // "Update Map" or an import: the grid becomes `map` and the picture `size`, shown. With
    // field texts, the field size boxes take them (an import).
    void replaceMap(const QString& name, HeightMap map, PictureSize size,
                    std::optional<std::pair<QString, QString>> fieldTexts = std::nullopt,
                    bool clearDrawing = false);
    // "Show Heights": runs `draw`, which changes the drawing only, as one step.
    void changeDrawing(const QString& name, const std::function<void()>& draw);
    // A change already made (a density stroke or import) as one step: `swap` takes it back
    // and does it again (its argument true when undoing); what it keeps holds `bytes`.
    void pushChange(const QString& name, std::size_t bytes, std::function<void(bool undoing)> swap);

    class Step;

  private:
    // Pushes a step whose change is already made; then drops the oldest steps over the limit.
    void push(Step* step);
    void trim();

    HeightMap& mMap;
    PictureSize& mPictureSize;
    PictureBox& mPicture;
    QLineEdit& mFieldX;
    QLineEdit& mFieldY;
    QUndoStack mStack;
    std::size_t mByteLimit = kDefaultByteLimit;
    std::optional<PictureCanvas::Patch> mDiscPatch;
    bool mInPress = false;
};

}  // namespace quillow
