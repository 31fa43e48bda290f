// SPDX-License-Identifier: MIT
#include "ui/placementdialog.h"

#include "core/failure.h"
#include "heightmap/altitudeband.h"
#include "ui/controlfactory.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

namespace quillow {
namespace {

// Turns a PlacementSettings into form controls and reads them back on request; the caller's
// settings are never touched. The constructor fills each control, then connects the change signals
// and calls updateGrowth() and, on the map window, updateBandCount() once to bring the enabled
// states in line. The band controls exist only for PlacementScope::Map, so a null mBandOn marks
// the other scope for settings() and allOff(). OK goes through accept(), which closes the dialog
// only after the seed and the resulting options have passed their checks.
QDoubleSpinBox* makeSpinBox(const char* name, double high, int decimals, const QString& suffix,
                            double value) {
    auto* box = new QDoubleSpinBox;
    box->setObjectName(QLatin1String(name));
    // Range and decimals have to be set before the value, since a spin box clamps and rounds what
    // it is given. With the default range ending at 99.99 and two decimals, a rotation of 360
    // would become 99.99 and a spacing of 1.125 would lose its third decimal.
    box->setRange(0, high);
    box->setDecimals(decimals);
    box->setSuffix(suffix);
    // At 0 the option is off, and the box says so.
    box->setSpecialValueText(QStringLiteral("off"));
    box->setValue(value);
    return box;
}

// The width a line edit `width` wide gives its text, as QLineEdit lays it out: the style's
// contents rectangle less the text margins and the edit's own 2 pixels on each side.
int textRoom(const QLineEdit& box, int width) {
    // The style option is filled by hand because QLineEdit::initStyleOption() is protected. Only
    // the width of the result matters; the height just completes the rectangle the style is asked
    // about.
    QStyleOptionFrame option;
    option.initFrom(&box);
    option.rect = QRect(0, 0, width, box.sizeHint().height());
    option.lineWidth = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box);
    const QRect contents = box.style()->subElementRect(QStyle::SE_LineEditContents, &option, &box);
    const QMargins margins = box.textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * 2;
}

}  // namespace

// Keeps references to `dialogs` and `map`, so both must outlive the dialog. `map` may be null,
// which updateBandCount() reports as having no height map.
PlacementDialog::PlacementDialog(PlacementScope scope, const PlacementSettings& s, Dialogs& dialogs,
                                 const HeightMap* map, QWidget* parent)
    : QDialog(parent), mScope(scope), mDialogs(dialogs), mMap(map) {
    setObjectName(QStringLiteral("PlacementDialog"));
    setWindowTitle(QStringLiteral("Placement"));

    auto* form = new QFormLayout;
    mRotation = makeSpinBox("rotation", 360, 1, QStringLiteral("°"), s.rotation);
    mRotation->setToolTip(
        QStringLiteral("Headings spread evenly over this many degrees; 360 gives any heading."));
    form->addRow(QStringLiteral("&Rotation:"), mRotation);
    mTilt = makeSpinBox("tilt", 90, 1, QStringLiteral("°"), s.tilt);
    mTilt->setToolTip(QStringLiteral("The largest lean from upright, in any direction."));
    form->addRow(QStringLiteral("&Tilt:"), mTilt);
    mSpacing = makeSpinBox("spacing", 1e9, 3, QString(), s.spacing);
    mSpacing->setToolTip(QStringLiteral("No two objects stand closer than this on the ground."));
    form->addRow(QStringLiteral("&Spacing:"), mSpacing);

    mSeed = new QLineEdit(toQString(s.seed));
    mSeed->setObjectName(QStringLiteral("seed"));
    mSeed->setPlaceholderText(QStringLiteral("none: every run differs"));
    // Limits typing to at most 20 digits, with blanks around them that settings() trims: " 42 "
    // becomes "42". Zero digits match too, so an empty seed is acceptable input. Whether the
    // digits form a usable seed is left to parseSeed() in accept().
    mSeed->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\s*[0-9]{0,20}\\s*")), mSeed));
    auto* newSeed = new QPushButton(QStringLiteral("&New Seed"));
    newSeed->setObjectName(QStringLiteral("newSeed"));
    connect(newSeed, &QPushButton::clicked, this, &PlacementDialog::newSeed);
    auto* seedRow = new QHBoxLayout;
    seedRow->addWidget(mSeed);
    seedRow->addWidget(newSeed);
    form->addRow(QStringLiteral("S&eed:"), seedRow);

    mSlopeOn = new QCheckBox(QStringLiteral("Only on s&lopes from"));
    mSlopeOn->setObjectName(QStringLiteral("slopeOn"));
    mSlopeOn->setChecked(s.slopeOn);
    mSlopeLow = makeSpinBox("slopeLow", 90, 1, QStringLiteral("°"), s.slopeLow);
    // 0° is an ordinary bound here, as in a range of 0° to 30°, so the "off" text from
    // makeSpinBox() is removed. The slope check box does the switching instead. The other limits
    // below drop the text for the same reason.
    mSlopeLow->setSpecialValueText(QString());
    mSlopeHigh = makeSpinBox("slopeHigh", 90, 1, QStringLiteral("°"), s.slopeHigh);
    mSlopeHigh->setSpecialValueText(QString());
    auto* slopeRow = new QHBoxLayout;
    slopeRow->addWidget(mSlopeOn);
    slopeRow->addWidget(mSlopeLow);
    slopeRow->addWidget(new QLabel(QStringLiteral("to")));
    slopeRow->addWidget(mSlopeHigh);
    form->addRow(QStringLiteral("Slope range:"), slopeRow);
    mSlopeOn->setToolTip(
        QStringLiteral("Objects only where the ground's slope lies in this range."));

    mAlign = makeSpinBox("align", 1, 2, QString(), s.align);
    mAlign->setSingleStep(0.1);
    mAlign->setToolTip(
        QStringLiteral("0 stands objects upright, 1 along the ground's slope, between blends."));
    mAlignMax = makeSpinBox("alignMax", 90, 1, QStringLiteral("°"), s.alignMax);
    mAlignMax->setSpecialValueText(QString());
    mAlignMax->setToolTip(QStringLiteral("Never lean an object more than this toward the ground."));
    auto* alignRow = new QHBoxLayout;
    alignRow->addWidget(mAlign);
    alignRow->addWidget(new QLabel(QStringLiteral("at most")));
    alignRow->addWidget(mAlignMax);
    form->addRow(QStringLiteral("Stand on the &ground:"), alignRow);
    // On the other scope mAlignNote stays null, which updateGrowth() tests before showing or
    // hiding it.
    if (scope == PlacementScope::Map) {
        mAlignNote = new QLabel(QStringLiteral(
            "Standing on the ground turns on Options → Objects Follow the Terrain."));
        mAlignNote->setObjectName(QStringLiteral("alignNote"));
        form->addRow(QString(), mAlignNote);
    }

    mClumpSize = makeSpinBox("clumpSize", 1e9, 2, QString(), s.clumpSize);
    mClumpSize->setToolTip(QStringLiteral("Gather objects in groves about this wide."));
    mClumpContrast = makeSpinBox("clumpContrast", 1, 2, QString(), s.clumpContrast);
    mClumpContrast->setSpecialValueText(QString());
    mClumpContrast->setSingleStep(0.1);
    mClumpContrast->setToolTip(QStringLiteral("0: no groves; 1: nothing between them."));
    auto* clumpRow = new QHBoxLayout;
    clumpRow->addWidget(mClumpSize);
    clumpRow->addWidget(new QLabel(QStringLiteral("contrast")));
    clumpRow->addWidget(mClumpContrast);
    form->addRow(QStringLiteral("&Clumps:"), clumpRow);
    // Connected only after the controls have their starting values, so nothing fires while the
    // form is half built. updateGrowth() uses the slope, align and clump controls without null
    // checks, so they must all exist by now, and the direct call below sets the first state.
    connect(mSlopeOn, &QCheckBox::toggled, this, &PlacementDialog::updateGrowth);
    connect(mAlign, &QDoubleSpinBox::valueChanged, this, &PlacementDialog::updateGrowth);
    connect(mClumpSize, &QDoubleSpinBox::valueChanged, this, &PlacementDialog::updateGrowth);
    updateGrowth();

    if (scope == PlacementScope::Map) {
        mBandOn = new QCheckBox(QStringLiteral("Only on &heights from"));
        mBandOn->setObjectName(QStringLiteral("bandOn"));
        mBandOn->setChecked(s.bandOn);
        mBandLow = new QSpinBox;
        mBandLow->setObjectName(QStringLiteral("bandLow"));
        // The range comes before the value: a QSpinBox starts with 0 to 99 and would cut a stored
        // height of 200 down to 99.
        mBandLow->setRange(0, 255);
        mBandLow->setValue(s.bandLow);
        mBandHigh = new QSpinBox;
        mBandHigh->setObjectName(QStringLiteral("bandHigh"));
        mBandHigh->setRange(0, 255);
        mBandHigh->setValue(s.bandHigh);
        auto* bandRow = new QHBoxLayout;
        bandRow->addWidget(mBandOn);
        bandRow->addWidget(mBandLow);
        bandRow->addWidget(new QLabel(QStringLiteral("to")));
        bandRow->addWidget(mBandHigh);
        form->addRow(QStringLiteral("Altitude band:"), bandRow);
        mBandCells = new QLabel;
        mBandCells->setObjectName(QStringLiteral("bandCells"));
        form->addRow(QString(), mBandCells);
        connect(mBandOn, &QCheckBox::toggled, this, &PlacementDialog::updateBandCount);
        connect(mBandLow, &QSpinBox::valueChanged, this, &PlacementDialog::updateBandCount);
        connect(mBandHigh, &QSpinBox::valueChanged, this, &PlacementDialog::updateBandCount);
        updateBandCount();
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         QDialogButtonBox::RestoreDefaults);
    // RestoreDefaults has the reset role, so pressing it emits neither accepted nor rejected. It
    // needs its own connection, and the dialog stays open afterwards.
    buttons->button(QDialogButtonBox::RestoreDefaults)->setText(QStringLiteral("&All Off"));
    buttons->button(QDialogButtonBox::RestoreDefaults)->setObjectName(QStringLiteral("allOff"));
    connect(buttons, &QDialogButtonBox::accepted, this, &PlacementDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PlacementDialog::reject);
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            &PlacementDialog::allOff);

    // Adding the form to the dialog's layout makes the dialog the parent of the form's widgets.
    // That has to come before the measuring below, because the seed box inherits its font from its
    // parent.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The hint says what an empty box means, so it shows whole (the box has the dialog's
    // font and style only once polished).
    mSeed->ensurePolished();
    const QFontMetrics metrics = mSeed->fontMetrics();
    const QString placeholder = mSeed->placeholderText();
    // The same test QLineEdit makes before it cuts the hint with "…".
    int needed = metrics.horizontalAdvance(placeholder);
    while (metrics.elidedText(placeholder, Qt::ElideRight, needed) != placeholder) ++needed;
    const int hint = mSeed->sizeHint().width();
    // The hint width less its text room is what frame and margins take up. With a hint of 140 and
    // room for 130 that is 10, so a needed width of 152 gives a minimum of 162.
    mSeed->setMinimumWidth(hint - textRoom(*mSeed, hint) + needed);
}

// Reads the controls as they stand, disabled ones included, so a limit survives while its option
// is off. What has no control here keeps its default: densityPath, and the band when its controls
// were not made.
PlacementSettings PlacementDialog::settings() const {
    PlacementSettings s;
    s.rotation = mRotation->value();
    s.tilt = mTilt->value();
    s.spacing = mSpacing->value();
    s.seed = mSeed->text().trimmed().toStdString();
    if (mBandOn) {
        s.bandOn = mBandOn->isChecked();
        s.bandLow = mBandLow->value();
        s.bandHigh = mBandHigh->value();
    }
    s.slopeOn = mSlopeOn->isChecked();
    s.slopeLow = mSlopeLow->value();
    s.slopeHigh = mSlopeHigh->value();
    s.align = mAlign->value();
    s.alignMax = mAlignMax->value();
    s.clumpSize = mClumpSize->value();
    s.clumpContrast = mClumpContrast->value();
    return s;
}

void PlacementDialog::accept() {
    const PlacementSettings s = settings();
    try {
        // Called only for the exception it may throw. options() turns an unreadable seed into no
        // seed, so checkPlacement() alone would not notice it. Either failure returns before
        // QDialog::accept(), which leaves the dialog open with its values.
        parseSeed(s.seed);
        checkPlacement(s.options(mScope));
    } catch (const Failure& failure) {
        mDialogs.showFailure(failure.what());
        return;
    }
    QDialog::accept();
}

void PlacementDialog::newSeed() {
    // The upper bound is exclusive, so the seed runs from 1 to 999999999. That is nine digits at
    // most, which fits the validator.
    mSeed->setText(QString::number(QRandomGenerator::global()->bounded(1u, 1000000000u)));
}

// Changes the controls only; Cancel still discards it. The value changes also trigger
// updateGrowth() and updateBandCount() through their signals. The band is unticked but its two
// heights stay, ready for ticking it again.
void PlacementDialog::allOff() {
    mRotation->setValue(0);
    mTilt->setValue(0);
    mSpacing->setValue(0);
    mSeed->clear();
    if (mBandOn) mBandOn->setChecked(false);
    mSlopeOn->setChecked(false);
    mSlopeLow->setValue(0);
    // The limits go to the end where they restrict nothing: 90° for the slope and the lean, and 1
    // for the contrast. describePlacement() leaves out the last two at these values.
    mSlopeHigh->setValue(90);
    mAlign->setValue(0);
    mAlignMax->setValue(90);
    mClumpSize->setValue(0);
    mClumpContrast->setValue(1);
}

// Follows the switch or main value of each group: a lean limit counts only with align above 0, a
// contrast only with a clump size above 0. Disabling a box does not change its value.
void PlacementDialog::updateGrowth() {
    mSlopeLow->setEnabled(mSlopeOn->isChecked());
    mSlopeHigh->setEnabled(mSlopeOn->isChecked());
    mAlignMax->setEnabled(mAlign->value() > 0);
    if (mAlignNote) mAlignNote->setVisible(mAlign->value() > 0);
    mClumpContrast->setEnabled(mClumpSize->value() > 0);
}

// Needs the band controls, so it may run only on the map window. It runs on each change of the
// check box or either height.
void PlacementDialog::updateBandCount() {
    const bool on = mBandOn->isChecked();
    mBandLow->setEnabled(on);
    mBandHigh->setEnabled(on);
    if (!on) {
        mBandCells->setText(QStringLiteral("Off: every cell may receive objects."));
        return;
    }
    // The casts are required: braces do not allow an int variable to narrow to double.
    const AltitudeBand band{static_cast<double>(mBandLow->value()),
                            static_cast<double>(mBandHigh->value())};
    // A reversed range is reported first, whether or not there is a map: 120 to 80 stops here.
    // Equal heights such as 80 to 80 go on to be counted.
    if (band.low > band.high) {
        mBandCells->setText(QStringLiteral("The low height lies above the high one."));
    } else if (mMap == nullptr || !mMap->hasGrid()) {
        mBandCells->setText(QStringLiteral("No height map yet: press \"Update Map\" first."));
    } else {
        mBandCells->setText(toQString(describeBand(*mMap, band)));
    }
}

}  // namespace quillow
