// SPDX-License-Identifier: MIT
#include "ui/placementsettings.h"

#include "core/failure.h"
#include "core/numbers.h"
#include "ui/controlfactory.h"

#include <QSettings>
#include <QStringList>

#include <cmath>

namespace quillow {
namespace {

// Carries the placement options between the values a user edits, the QSettings group of their
// scope and the options a run takes. load() and save() share groupOf and the same key names, so a
// key renamed in one must be renamed in the other. options() applies the scope and drops a seed
// that does not read; describePlacement turns such options into the menu's text.
QString groupOf(PlacementScope scope) {
    return scope == PlacementScope::Field ? QStringLiteral("placement/field")
                                          : QStringLiteral("placement/map");
}

// A missing key, text that is no number and NaN (which fails both comparisons) give 0. A value out
// of range is dropped, not clamped: with a limit of 360, 360 stays and 400 becomes 0.
double readInRange(const QSettings& settings, const QString& key, double high) {
    bool ok = false;
    const double value = settings.value(key, 0).toDouble(&ok);
    return ok && value >= 0 && value <= high ? value : 0;
}

QString number(double value) { return toQString(formatNumber(value)); }

}  // namespace

PlacementOptions PlacementSettings::options(PlacementScope scope) const {
    PlacementOptions o;
    o.rotation = rotation;
    o.tilt = tilt;
    o.spacing = spacing;
    try {
        o.seed = parseSeed(seed.toStdString());
    } catch (const Failure&) {
        o.seed.reset();
    }
    // A Field run gets no band, even when its settings have one turned on.
    if (scope == PlacementScope::Map && bandOn)
        o.band = AltitudeBand{static_cast<double>(bandLow), static_cast<double>(bandHigh)};
    return o;
}

PlacementSettings PlacementSettings::load(PlacementScope scope) {
    QSettings settings;
    settings.beginGroup(groupOf(scope));
    PlacementSettings s;
    s.rotation = readInRange(settings, QStringLiteral("rotation"), 360);
    s.tilt = readInRange(settings, QStringLiteral("tilt"), 90);
    s.spacing = readInRange(settings, QStringLiteral("spacing"), 1e12);
    // Kept as raw text, unchecked; options() and the dialog's accept() parse it.
    s.seed = settings.value(QStringLiteral("seed")).toString();
    s.bandOn = settings.value(QStringLiteral("bandOn"), false).toBool();
    s.bandLow = static_cast<int>(readInRange(settings, QStringLiteral("bandLow"), 255));
    // readInRange gives 0 for a missing key, which would shrink an unset band to height 0, so
    // absence is tested first and means 255.
    s.bandHigh = settings.contains(QStringLiteral("bandHigh"))
                     ? static_cast<int>(readInRange(settings, QStringLiteral("bandHigh"), 255))
                     : 255;
    // Only the switch is cleared. A stored band of 200 to 50 keeps both numbers, so the dialog can
    // show them unticked.
    if (s.bandLow > s.bandHigh) s.bandOn = false;
    return s;
}

void PlacementSettings::save(PlacementScope scope) const {
    QSettings settings;
    settings.beginGroup(groupOf(scope));
    settings.setValue(QStringLiteral("rotation"), rotation);
    settings.setValue(QStringLiteral("tilt"), tilt);
    settings.setValue(QStringLiteral("spacing"), spacing);
    settings.setValue(QStringLiteral("seed"), seed);
    settings.setValue(QStringLiteral("bandOn"), bandOn);
    settings.setValue(QStringLiteral("bandLow"), bandLow);
    settings.setValue(QStringLiteral("bandHigh"), bandHigh);
}

QString describePlacement(const PlacementOptions& o) {
    QStringList on;
    if (o.rotation > 0) on << QStringLiteral("rotation %1°").arg(number(o.rotation));
    if (o.tilt > 0) on << QStringLiteral("tilt %1°").arg(number(o.tilt));
    if (o.spacing > 0) on << QStringLiteral("spacing %1").arg(number(o.spacing));
    if (o.band)
        on << QStringLiteral("heights %1 to %2").arg(number(o.band->low), number(o.band->high));
    // Tested for presence, not for value: seed 0 is listed, while a rotation, tilt or spacing of 0
    // counts as off.
    if (o.seed) on << QStringLiteral("seed %1").arg(QString::number(*o.seed));
    return on.isEmpty() ? QStringLiteral("all off") : on.join(QStringLiteral(", "));
}

}  // namespace quillow
