// SPDX-License-Identifier: MIT
#include "ui/maphistory.h"

#include "ui/picturebox.h"

#include <QLineEdit>

#include <memory>
#include <vector>

namespace quillow {

// One undoable change. Its first redo comes while the change is already made, and is skipped.
class MapHistory::Step : public QUndoCommand {
  public:
    explicit Step(const QString& text) : QUndoCommand(text) {}
    virtual std::size_t bytes() const = 0;
    // Exchanges what the step keeps with what the window holds: undo and redo alike.
    virtual void swap(bool undoing) = 0;
    // A copy holding this step's kept state, whose first redo is skipped; this step is left
    // empty.
    virtual Step* takeOver() = 0;

    void undo() override { swap(true); }
    void redo() override {
        if (mDone) {
            mDone = false;
            return;
        }
        swap(false);
    }

  protected:
    bool mDone = true;
};

namespace {

class PressStep : public MapHistory::Step {
  public:
    PressStep(HeightMap& map, PictureCanvas& canvas, CellPatch cells, PictureCanvas::Patch pixels)
        : Step(QStringLiteral("Press")),
          mMap(map),
          mCanvas(canvas),
          mCells(std::move(cells)),
          mPixels(std::move(pixels)) {}

    std::size_t bytes() const override { return sizeof(*this) + mCells.bytes() + mPixels.bytes(); }
    void swap(bool) override {
        mCells.swap(mMap);
        mCanvas.swap(mPixels);
    }
    Step* takeOver() override {
        return new PressStep(mMap, mCanvas, std::move(mCells), std::move(mPixels));
    }

  private:
    HeightMap& mMap;
    PictureCanvas& mCanvas;
    CellPatch mCells;
    PictureCanvas::Patch mPixels;
};

// The window's whole map: the grid (unless only the drawing changes), the picture's size and
// visibility, the drawing, and the field size texts where an import set them: those before
// it for undo, its own for redo.
struct WholeMap {
    std::optional<HeightMap> grid;
    PictureSize size;
    bool shown = false;
    PictureCanvas::State drawing;
    std::optional<std::pair<QString, QString>> textsBefore;
    std::optional<std::pair<QString, QString>> textsAfter;
};

class WholeStep : public MapHistory::Step {
  public:
    using Swap = std::function<void(WholeMap&, bool undoing)>;
    WholeStep(const QString& text, WholeMap kept, Swap swap)
        : Step(text), mKept(std::move(kept)), mSwap(std::move(swap)) {}

    std::size_t bytes() const override {
        std::size_t total = sizeof(*this) + mKept.drawing.bytes();
        if (mKept.grid && mKept.grid->hasGrid())
            total += (static_cast<std::size_t>(mKept.grid->maxX()) + 1) *
                         (static_cast<std::size_t>(mKept.grid->maxY()) + 1) +
                     mKept.grid->density().bytes();
        return total;
    }
    void swap(bool undoing) override { mSwap(mKept, undoing); }
    Step* takeOver() override { return new WholeStep(text(), std::move(mKept), mSwap); }

  private:
    WholeMap mKept;
    Swap mSwap;
};

class ChangeStep : public MapHistory::Step {
  public:
    using Swap = std::function<void(bool undoing)>;
    ChangeStep(const QString& text, std::size_t bytes, Swap swap)
        : Step(text), mBytes(bytes), mSwap(std::move(swap)) {}

    std::size_t bytes() const override { return sizeof(*this) + mBytes; }
    void swap(bool undoing) override { mSwap(undoing); }
    Step* takeOver() override { return new ChangeStep(text(), mBytes, std::move(mSwap)); }

  private:
    std::size_t mBytes;
    Swap mSwap;
};

}  // namespace

MapHistory::MapHistory(HeightMap& map, PictureSize& pictureSize, PictureBox& picture,
                       QLineEdit& fieldX, QLineEdit& fieldY, QObject* parent)
    : QObject(parent),
      mMap(map),
      mPictureSize(pictureSize),
      mPicture(picture),
      mFieldX(fieldX),
      mFieldY(fieldY) {}

MapHistory::~MapHistory() = default;

void MapHistory::setByteLimit(std::size_t bytes) { mByteLimit = bytes; }

std::size_t MapHistory::bytes() const {
    std::size_t total = 0;
    for (int i = 0; i < mStack.count(); ++i)
        total += static_cast<const Step*>(mStack.command(i))->bytes();
    return total;
}

void MapHistory::push(Step* step) {
    if (step->bytes() > mByteLimit) {
        // Older steps cannot be undone past a change that is not kept.
        delete step;
        mStack.clear();
        return;
    }
    mStack.push(step);
    trim();
}

void MapHistory::trim() {
    std::size_t total = bytes();
    if (total <= mByteLimit) return;
    // QUndoStack drops old commands by count only, and only while empty: the steps that stay
    // are moved into fresh commands on a cleared stack, their first redo skipped. Right after
    // a push every step is done, so all of them go back as done.
    std::vector<std::unique_ptr<Step>> kept;
    int first = 0;
    while (first < mStack.count() && total > mByteLimit)
        total -= static_cast<const Step*>(mStack.command(first++))->bytes();
    for (int i = first; i < mStack.count(); ++i)
        kept.emplace_back(
            static_cast<Step*>(const_cast<QUndoCommand*>(mStack.command(i)))->takeOver());
    mStack.clear();
    for (auto& step : kept) mStack.push(step.release());
}

void MapHistory::drawDisc(const BrushDisc& disc) {
    PictureCanvas& canvas = mPicture.canvas();
    const double tx = mPicture.twipsPerPixelX();
    const double ty = mPicture.twipsPerPixelY();
    if (mInPress && !mDiscPatch) mDiscPatch = canvas.save(canvas.discBounds(disc, tx, ty));
    canvas.drawDisc(disc, tx, ty);
}

void MapHistory::press(float x, float y, std::string_view radiusText,
                       const std::function<void()>& press) {
    const CellBox box = pressBox(x, y, radiusText, mPictureSize, mMap);
    mDiscPatch.reset();
    mInPress = true;
    const auto finish = [&](CellPatch cells) {
        mInPress = false;
        PictureCanvas::Patch pixels = mDiscPatch ? std::move(*mDiscPatch) : PictureCanvas::Patch{};
        mDiscPatch.reset();
        if (cells.changedCells() == 0 && pixels.isEmpty()) return;
        push(new PressStep(mMap, mPicture.canvas(), std::move(cells), std::move(pixels)));
    };
    // The box's old heights are held while the press runs, and the changed ones after.
    const double held = 2.0 * static_cast<double>(box.cells());
    if (box.cells() > mByteLimit || !MemoryBudget::freeNow().allows(held)) {
        // Its old cells could not be kept: the press is made, and the history begins again.
        mInPress = false;
        mStack.clear();
        press();
        return;
    }
    CellPatch cells;
    try {
        cells = CellPatch::record(mMap, box, press);
    } catch (...) {
        finish({});
        throw;
    }
    finish(std::move(cells));
}

MemoryBudget MapHistory::budgetForNewMap() const {
    const MemoryBudget free = MemoryBudget::freeNow();
    if (!mMap.hasGrid()) return free;
    const std::uint64_t cells = (static_cast<std::uint64_t>(mMap.maxX()) + 1) *
                                (static_cast<std::uint64_t>(mMap.maxY()) + 1);
    if (cells <= mByteLimit) return free;
    return free.releasing(mMap.residentBytes(), "the old map");
}

void MapHistory::replaceMap(const QString& name, HeightMap map, PictureSize size,
                            std::optional<std::pair<QString, QString>> fieldTexts,
                            bool clearDrawing) {
    WholeMap next;
    next.grid = std::move(map);
    next.size = size;
    next.shown = true;
    if (fieldTexts) {
        next.textsBefore = std::pair{mFieldX.text(), mFieldY.text()};
        next.textsAfter = std::move(fieldTexts);
    }
    // The new drawing: the old one cut or grown to the new size, or a clear one. Tiles are
    // shared until drawn on, so the copy costs little.
    {
        PictureCanvas scratch(mPicture.canvas().tileSize());
        if (!clearDrawing) {
            PictureCanvas::State old = mPicture.canvas().state();
            scratch.swap(old);
        }
        scratch.resize(mPicture.pixelSizeOf(size));
        next.drawing = scratch.state();
    }
    const auto swap = [this](WholeMap& kept, bool undoing) {
        if (kept.grid) std::swap(mMap, *kept.grid);
        std::swap(mPictureSize, kept.size);
        const bool shown = !mPicture.isHidden();
        mPicture.canvas().swap(kept.drawing);
        mPicture.setTwipsSize(mPictureSize);
        mPicture.setVisible(kept.shown);
        kept.shown = shown;
        if (kept.textsAfter) {
            const auto& texts = undoing ? *kept.textsBefore : *kept.textsAfter;
            mFieldX.setText(texts.first);
            mFieldY.setText(texts.second);
        }
    };
    swap(next, false);
    push(new WholeStep(name, std::move(next), swap));
}

void MapHistory::changeDrawing(const QString& name, const std::function<void()>& draw) {
    WholeMap kept;
    kept.size = mPictureSize;
    kept.shown = !mPicture.isHidden();
    kept.drawing = mPicture.canvas().state();
    if (kept.drawing.bytes() > mByteLimit) {
        // Too large to keep: let go of it before drawing, so that no tile is copied on the
        // way, and the history begins again.
        kept = {};
        mStack.clear();
        draw();
        return;
    }
    draw();
    const auto swap = [this](WholeMap& state, bool) { mPicture.canvas().swap(state.drawing); };
    push(new WholeStep(name, std::move(kept), swap));
}

void MapHistory::pushChange(const QString& name, std::size_t bytes,
                            std::function<void(bool undoing)> swap) {
    push(new ChangeStep(name, bytes, std::move(swap)));
}

}  // namespace quillow
