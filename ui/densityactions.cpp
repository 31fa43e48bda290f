// SPDX-License-Identifier: MIT
#include "ui/densityactions.h"

#include "core/failure.h"
#include "core/memorybudget.h"
#include "core/numbers.h"
#include "heightmap/densitybrush.h"
#include "imageio/densityimage.h"
#include "ui/guardedaction.h"
#include "ui/mapactions.h"
#include "ui/maphistory.h"
#include "ui/mapview.h"
#include "ui/picturebox.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <new>

namespace quillow {
namespace {

// Lets the user paint, import, export and see the density kept per cell beside a map's heights. An
// edit changes the layer first and then gives the history a closure that swaps the other state
// back in, so the same closure serves undo and redo. Edits, history steps and the two toggles end
// in refresh, which rebuilds an image of one pixel a cell; the overlay on the picture and on the
// map view draws from that image, not from the layer. The brush value and the toggles are read
// from QSettings at construction and written back as they change.
constexpr const char* kValueLabel = "Density value";

QString key(const char* name) { return QStringLiteral("density/") + QLatin1String(name); }

}  // namespace

// The window is the QObject parent and so deletes this object. The form, map, history, actions,
// picture and radius box are kept as references and must stay valid for as long as an action or a
// press can arrive.
DensityActions::DensityActions(QMainWindow& window, MapWindow& form, HeightMap& map,
                               QMenu& fileMenu, MapHistory& history, MapActions& actions,
                               PictureBox& picture, const QLineEdit& radius)
    : QObject(&window),
      mForm(form),
      mMap(map),
      mHistory(history),
      mActions(actions),
      mPicture(picture),
      mRadius(radius) {
    QSettings settings;
    const int stored = settings.value(key("value"), 0).toInt();
    // Clamped before the narrowing cast: a stored 300 becomes 255, where the cast alone would wrap
    // it to 44.
    mValue = static_cast<std::uint8_t>(std::clamp(stored, 0, 255));

    mImport = fileMenu.addAction(QStringLiteral("Import &Density Map\u2026"), this,
                                 &DensityActions::importDensityMap);
    mImport->setObjectName(QStringLiteral("importDensityMap"));
    mExport = fileMenu.addAction(QStringLiteral("Export Densit&y Map\u2026"), this,
                                 &DensityActions::exportDensityMap);
    mExport->setObjectName(QStringLiteral("exportDensityMap"));

    mMenu = window.menuBar()->addMenu(QStringLiteral("&Density"));
    mMenu->setObjectName(QStringLiteral("densityMenu"));
    mPaint = mMenu->addAction(QStringLiteral("&Paint Density"));
    mPaint->setObjectName(QStringLiteral("paintDensity"));
    mPaint->setCheckable(true);
    mPaint->setChecked(settings.value(key("paint"), false).toBool());
    mPaint->setStatusTip(QStringLiteral("Presses set the density under the brush, not heights"));
    // Made without a caption; showState writes it, since it carries the current value.
    mValueAction = mMenu->addAction(QString(), this, &DensityActions::askValue);
    mValueAction->setObjectName(QStringLiteral("densityValue"));
    mShow = mMenu->addAction(QStringLiteral("&Show Density"));
    mShow->setObjectName(QStringLiteral("showDensity"));
    mShow->setCheckable(true);
    mShow->setChecked(settings.value(key("show"), false).toBool());
    mMenu->addSeparator();
    mState = mMenu->addAction(QString());
    mState->setObjectName(QStringLiteral("densityState"));
    mState->setEnabled(false);
    // Connected only after both marks are restored: setChecked on mPaint would otherwise run
    // onToggled while mShow is still null.
    connect(mPaint, &QAction::toggled, this, &DensityActions::onToggled);
    connect(mShow, &QAction::toggled, this, &DensityActions::onToggled);

    // Every change of the layer (a stroke, an import, a new map, undo and redo) is a step.
    connect(&history.stack(), &QUndoStack::indexChanged, this, &DensityActions::refresh);
    // The views may paint once the actions are gone (the window closing): then nothing.
    const auto tint = [self = QPointer<DensityActions>(this)](QPainter& painter,
                                                              const QRect& area) {
        if (self) self->paintTint(painter, area);
    };
    picture.addOverlay(tint);
    // The picture exists already, but a map view is made later, so it gets its own copy of the
    // overlay when the signal reports it.
    connect(&actions, &MapActions::mapViewMade, this,
            [tint](MapView& view) { view.area().addOverlay(tint); });
    refresh();
}

DensityActions::~DensityActions() = default;

bool DensityActions::painting() const { return mPaint->isChecked(); }

// Painting implies showing, so that strokes can be seen as they are made; clearing Show Density
// hides nothing while Paint Density is on.
bool DensityActions::showing() const { return mShow->isChecked() || mPaint->isChecked(); }

void DensityActions::onToggled() {
    QSettings settings;
    settings.setValue(key("paint"), mPaint->isChecked());
    settings.setValue(key("show"), mShow->isChecked());
    refresh();
}

// The radius is passed on as typed, and inside the guard, so a failure over it is shown like one
// from the painting itself.
void DensityActions::press(float x, float y) {
    guardedAction(mForm.dialogs(), "Picture1", [&] {
        const std::string radius = mRadius.text().toStdString();
        const PictureSize picture = mForm.pictureSize();
        const CellBox box = pressBox(x, y, radius, picture, mMap);
        auto patch = std::make_shared<DensityPatch>(DensityPatch::record(
            mMap.density(), box, [&] { paintDensity(x, y, radius, picture, mValue, mMap); }));
        // A press that changed no cell leaves no empty step in the history.
        if (patch->empty()) return;
        // The layer is already painted when the step is pushed, so the closure must first run at
        // an undo. It can ignore its direction argument because a swap is its own inverse, and the
        // shared pointer keeps the patch alive as long as the closure.
        mHistory.pushChange(QStringLiteral("Paint Density"), patch->bytes(), [this, patch](bool) {
            patch->swap(mMap.density());
            refresh();
        });
        refresh();
    });
}

void DensityActions::askValue() {
    Dialogs& dialogs = mForm.dialogs();
    const std::string current = std::to_string(mValue);
    const std::string answer = dialogs.promptText(
        "The density the brush paints, from 0 (nothing grows) to 255 (no thinning):",
        "Density Value", current);
    // Cancel, or an empty answer, keeps the value.
    if (answer.empty()) return;
    guardedAction(dialogs, kValueLabel, [&] {
        // If toByte throws, the assignment does not happen, and the value, the setting and the
        // caption all stay as they were.
        mValue = inField(kValueLabel, [&] { return toByte(answer); });
        QSettings().setValue(key("value"), int{mValue});
        // The tint depends on the layer and not on the brush, so the captions are all that needs
        // renewing.
        showState();
    });
}

void DensityActions::importDensityMap() {
    const auto path = mActions.fileDialogs().openPath("Import Density Map");
    if (!path) return;
    guardedAction(mForm.dialogs(), "Import Density Map", [&] {
        // The file is read into a layer of its own first, so a failed import leaves the map's
        // density untouched. After the swap `kept` holds the old layer, ready for undo.
        auto kept = std::make_shared<DensityLayer>(importDensityLayer(*path, mMap));
        std::swap(mMap.density(), *kept);
        mHistory.pushChange(QStringLiteral("Import Density Map"),
                            kept->bytes() + mMap.density().bytes(), [this, kept](bool) {
                                std::swap(mMap.density(), *kept);
                                refresh();
                            });
        refresh();
        const DensityLayer& layer = mMap.density();
        mActions.fileDialogs().showMessage(
            "The density map " + quoteForMessage(*path, kShownPathCharacters) + " of " +
            describeSize(layer.columns(), layer.rows()) + " pixels is the map's density now; " +
            std::to_string(layer.thinnedCells()) + " cells are below 255.");
    });
}

void DensityActions::exportDensityMap() {
    const auto path = mActions.fileDialogs().savePath("Export Density Map");
    if (!path) return;
    guardedAction(mForm.dialogs(), "Export Density Map",
                  [&] { exportDensityLayer(mMap.density(), *path); });
}

// Takes the options by value, so the caller's own stay without the painted layer; the layer is
// read as it stands at the call.
PlacementOptions DensityActions::runOptions(PlacementOptions options) const {
    options.density = withPaintedDensity(std::move(options.density), mMap.density());
    return options;
}

void DensityActions::refresh() {
    const DensityLayer& layer = mMap.density();
    // The old tint is let go before the free memory is measured for the new one.
    mTint = QImage();
    mTintTooLarge = false;
    if (showing() && layer.isPainted()) {
        // Four bytes a pixel, reckoned in double so that a huge grid cannot overflow: 2000 x 1500
        // cells give 12,000,000 bytes, and the budget is asked for twice that.
        const double bytes = static_cast<double>(layer.columns()) * layer.rows() * 4;
        // The tint is one pixel a cell; past what the screen's image can hold it is not shown.
        if (layer.columns() <= 32767 && layer.rows() <= 32767 &&
            MemoryBudget::freeNow().allows(bytes * 2))
            mTint = QImage(static_cast<int>(layer.columns()), static_cast<int>(layer.rows()),
                           QImage::Format_ARGB32_Premultiplied);
        // Null either because a check above refused the image or because QImage could not allocate
        // it; both are reported in the menu's state line.
        if (mTint.isNull()) {
            mTintTooLarge = true;
        } else {
            // The box's corners are inclusive, hence the -1: 500 columns run from 0 to 499. It
            // covers the whole layer because a new QImage starts with undefined pixels.
            const CellBox all{0, 0, static_cast<std::int32_t>(layer.columns() - 1),
                              static_cast<std::int32_t>(layer.rows() - 1)};
            tintDensity(layer, all, reinterpret_cast<std::uint32_t*>(mTint.bits()),
                        static_cast<std::size_t>(mTint.bytesPerLine() / 4));
        }
    }
    showState();
    mPicture.update();
    // A scroll area paints on its viewport, so that is the widget to update.
    if (MapView* view = mActions.mapView()) view->area().viewport()->update();
}

void DensityActions::showState() {
    mValueAction->setText(QStringLiteral("Density &Value\u2026 (%1)").arg(mValue));
    const DensityLayer& layer = mMap.density();
    QString state =
        layer.isPainted()
            ? QStringLiteral("%1 cells painted below 255: runs use them").arg(layer.thinnedCells())
            : QStringLiteral("Nothing painted: runs keep every place");
    if (mTintTooLarge) state += QStringLiteral(" (too large to show)");
    mState->setText(state);
}

void DensityActions::paintTint(QPainter& painter, const QRect& area) const {
    if (mTint.isNull()) return;
    // Canvas pixels a cell; cell (x, y) is centred on its point at 10x, 10y twips.
    const double sx = kTwipsPerCell / mPicture.twipsPerPixelX();
    const double sy = kTwipsPerCell / mPicture.twipsPerPixelY();
    const QRect shown = area & mPicture.canvas().rect();
    if (shown.isEmpty()) return;
    // Cell i spans (i - 0.5) to (i + 0.5) times the scale, and the range found has a spare cell at
    // either end. With scale 2, pixels 10 to 20 give cells 4 to 11, though 5 to 10 would cover
    // them; the clip below cuts the excess.
    const auto cells = [](double from, double to, double scale, int count) {
        const int first = std::max(0, static_cast<int>(std::floor(from / scale - 0.5)));
        const int last = std::min(count - 1, static_cast<int>(std::ceil(to / scale + 0.5)));
        return std::pair{first, last};
    };
    // QRect::right() is the last pixel inside, so 1 is added to reach the far edge.
    const auto [x0, x1] = cells(shown.left(), shown.right() + 1.0, sx, mTint.width());
    const auto [y0, y1] = cells(shown.top(), shown.bottom() + 1.0, sy, mTint.height());
    // The shown area can lie wholly past the layer's last cell.
    if (x0 > x1 || y0 > y1) return;
    painter.save();
    painter.setClipRect(shown, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Whole cells are drawn, half a cell before the first centre to half a cell after the last:
    // cells 4 to 11 at scale 2 start at 7 and are 16 wide.
    const QRectF target((x0 - 0.5) * sx, (y0 - 0.5) * sy, (x1 - x0 + 1) * sx, (y1 - y0 + 1) * sy);
    painter.drawImage(target, mTint, QRectF(x0, y0, x1 - x0 + 1, y1 - y0 + 1));
    painter.restore();
}

}  // namespace quillow
