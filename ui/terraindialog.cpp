// SPDX-License-Identifier: MIT
#include "ui/terraindialog.h"

#include "core/failure.h"
#include "core/placement.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSpinBox>
#include <QVBoxLayout>

#include <vector>

namespace quillow {
namespace {

// Two dialogs that turn options into input fields and read them back when asked; they change no
// map themselves. Small helpers build the fields with their range, value and object name, and the
// buttons that end exec() with accepted or rejected. In the generate dialog, each field change
// runs updatePreview(), which draws from the same options() the caller reads after accepting. The
// erode dialog has no preview and instead enables the fields of the chosen kind. This constant is
// the preview's width and height in pixels.
constexpr int kPreviewSize = 160;

// Range and decimals come before the value because setValue() clamps and rounds to those in force.
// With one decimal, 12.34 is held as 12.3, and that is what value() gives back.
QDoubleSpinBox* number(double low, double high, double value, int decimals, const char* name) {
    auto* box = new QDoubleSpinBox;
    box->setRange(low, high);
    box->setDecimals(decimals);
    box->setValue(value);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QSpinBox* whole(int low, int high, int value, const char* name) {
    auto* box = new QSpinBox;
    // The range goes first: a new QSpinBox ends at 99, so a value of 5000 set before it would be
    // cut to 99.
    box->setRange(low, high);
    box->setValue(value);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// A line of text rather than a spin box, because QSpinBox holds an int and a seed may need all 64
// bits.
QLineEdit* seedBox(std::uint64_t seed) {
    auto* box = new QLineEdit(QString::number(seed));
    box->setObjectName(QStringLiteral("seed"));
    return box;
}

// A seed as typed, 0 when it does not read.
std::uint64_t seedOf(const QLineEdit& box) {
    try {
        // Text that gives no seed and text that makes parseSeed() throw both end as 0, so
        // half-typed input cannot stop the preview or the dialog.
        return parseSeed(box.text().toStdString()).value_or(0);
    } catch (const Failure&) {
        return 0;
    }
}

QDialogButtonBox* buttons(QDialog& dialog) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return box;
}

}  // namespace

GenerateTerrainDialog::GenerateTerrainDialog(const NoiseOptions& start, std::int32_t maxX,
                                             std::int32_t maxY, QWidget* parent)
    : QDialog(parent), mMaxX(maxX), mMaxY(maxY) {
    setWindowTitle(QStringLiteral("Generate Terrain"));
    setObjectName(QStringLiteral("generateTerrain"));
    mKind = new QComboBox;
    mKind->setObjectName(QStringLiteral("kind"));
    mKind->addItems({QStringLiteral("fBm"), QStringLiteral("Ridged"), QStringLiteral("Billow")});
    // The list's order is the enum's order: options() casts the index straight back to NoiseKind.
    // A new kind needs its entry at the matching place, and the clamp to 0..2 on loading saved
    // options widened.
    mKind->setCurrentIndex(static_cast<int>(start.kind));
    mFeatureSize = number(1, 1 << 30, start.featureSize, 1, "featureSize");
    mOctaves = whole(1, 16, start.octaves, "octaves");
    mPersistence = number(0.01, 1, start.persistence, 2, "persistence");
    mLacunarity = number(1, 16, start.lacunarity, 2, "lacunarity");
    mSeed = seedBox(start.seed);
    mLow = number(0, 255, start.low, 2, "low");
    mHigh = number(0, 255, start.high, 2, "high");
    mPreview = new QLabel;
    mPreview->setObjectName(QStringLiteral("preview"));
    mPreview->setFixedSize(kPreviewSize, kPreviewSize);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Noise:"), mKind);
    form->addRow(QStringLiteral("&Feature size (cells):"), mFeatureSize);
    form->addRow(QStringLiteral("&Octaves:"), mOctaves);
    form->addRow(QStringLiteral("&Persistence:"), mPersistence);
    form->addRow(QStringLiteral("&Lacunarity:"), mLacunarity);
    form->addRow(QStringLiteral("&Seed:"), mSeed);
    form->addRow(QStringLiteral("Lowest &height:"), mLow);
    form->addRow(QStringLiteral("H&ighest height:"), mHigh);
    // Setting the layout on the dialog makes it the parent of the widgets created above without
    // one, so they are deleted with it.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(mPreview, 0, Qt::AlignHCenter);
    layout->addWidget(buttons(*this));

    // Connected after the fields have their start values, so filling them does not draw a preview
    // each time; the one call at the end draws the first.
    connect(mKind, &QComboBox::currentIndexChanged, this, &GenerateTerrainDialog::updatePreview);
    for (QDoubleSpinBox* box : {mFeatureSize, mPersistence, mLacunarity, mLow, mHigh})
        connect(box, &QDoubleSpinBox::valueChanged, this, &GenerateTerrainDialog::updatePreview);
    connect(mOctaves, &QSpinBox::valueChanged, this, &GenerateTerrainDialog::updatePreview);
    connect(mSeed, &QLineEdit::textChanged, this, &GenerateTerrainDialog::updatePreview);
    updatePreview();
}

// Gives the values as the fields hold them, clamped and rounded, which may differ slightly from
// the start options.
NoiseOptions GenerateTerrainDialog::options() const {
    NoiseOptions o;
    o.kind = static_cast<NoiseKind>(mKind->currentIndex());
    o.featureSize = mFeatureSize->value();
    o.octaves = mOctaves->value();
    o.persistence = mPersistence->value();
    o.lacunarity = mLacunarity->value();
    o.seed = seedOf(*mSeed);
    o.low = mLow->value();
    o.high = mHigh->value();
    return o;
}

// A null image when the last preview failed, as the label then holds text and no pixmap.
QImage GenerateTerrainDialog::preview() const { return mPreview->pixmap().toImage(); }

void GenerateTerrainDialog::updatePreview() {
    try {
        const std::vector<std::uint8_t> greys =
            noisePreview(options(), mMaxX, mMaxY, kPreviewSize, kPreviewSize);
        // The image only points at the bytes of greys. Grayscale8 takes one byte a pixel, so a
        // line is 160 bytes and the whole picture reads 25600.
        const QImage image(greys.data(), kPreviewSize, kPreviewSize, kPreviewSize,
                           QImage::Format_Grayscale8);
        // copy() gives the image pixels of its own, so that nothing refers to greys once it is
        // destroyed at the end of this block.
        mPreview->setPixmap(QPixmap::fromImage(image.copy()));
        mPreview->setToolTip(QString());
    } catch (const Failure& failure) {
        mPreview->setPixmap(QPixmap());
        // The reason takes the picture's place in the label until a later change draws
        // successfully and sets a pixmap again.
        mPreview->setText(QString::fromStdString(failure.what()));
    }
}

ErodeTerrainDialog::ErodeTerrainDialog(const ErosionChoice& start, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Erode Terrain"));
    setObjectName(QStringLiteral("erodeTerrain"));
    mKind = new QComboBox;
    mKind->setObjectName(QStringLiteral("kind"));
    mKind->addItems({QStringLiteral("Thermal"), QStringLiteral("Hydraulic")});
    mKind->setCurrentIndex(start.hydraulic ? 1 : 0);
    mTalus = number(0.1, 88.9, start.thermal.talus, 1, "talus");
    mIterations = whole(0, 100000, start.thermal.iterations, "iterations");
    // The upper limit of 1000000000 stays below the largest int, 2147483647, which is what a
    // QSpinBox can hold.
    mDroplets = whole(0, 1000000000, static_cast<int>(start.hydraulicOptions.droplets), "droplets");
    mSeed = seedBox(start.hydraulicOptions.seed);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Erosion:"), mKind);
    form->addRow(QStringLiteral("&Talus angle (degrees):"), mTalus);
    form->addRow(QStringLiteral("&Iterations:"), mIterations);
    form->addRow(QStringLiteral("&Droplets:"), mDroplets);
    form->addRow(QStringLiteral("&Seed:"), mSeed);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons(*this));
    // Index 1 is Hydraulic, here as in choice(). The closing call by hand sets the first state,
    // since the index was set before the signal was connected.
    const auto showKind = [this] {
        const bool hydraulic = mKind->currentIndex() == 1;
        mTalus->setEnabled(!hydraulic);
        mIterations->setEnabled(!hydraulic);
        mDroplets->setEnabled(hydraulic);
        mSeed->setEnabled(hydraulic);
    };
    connect(mKind, &QComboBox::currentIndexChanged, this, showKind);
    showKind();
}

// Reads the disabled fields too, so the values of the kind not chosen are kept for the next time.
ErosionChoice ErodeTerrainDialog::choice() const {
    ErosionChoice c;
    c.hydraulic = mKind->currentIndex() == 1;
    c.thermal.talus = mTalus->value();
    c.thermal.iterations = mIterations->value();
    c.hydraulicOptions.droplets = mDroplets->value();
    c.hydraulicOptions.seed = seedOf(*mSeed);
    return c;
}

}  // namespace quillow
