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

QString groupOf(PlacementScope scope) {
    return scope == PlacementScope::Field ? QStringLiteral("placement/field")
                                          : QStringLiteral("placement/map");
}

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
    if (scope == PlacementScope::Map && bandOn)
        o.band = AltitudeBand{static_cast<double>(bandLow), static_cast<double>(bandHigh)};
    if (slopeOn) o.slope = SlopeRange{slopeLow, slopeHigh};
    o.align = align;
    o.alignMax = alignMax;
    o.clumpSize = clumpSize;
    o.clumpContrast = clumpContrast;
    return o;
}

PlacementSettings PlacementSettings::load(PlacementScope scope) {
    QSettings settings;
    settings.beginGroup(groupOf(scope));
    PlacementSettings s;
    s.rotation = readInRange(settings, QStringLiteral("rotation"), 360);
    s.tilt = readInRange(settings, QStringLiteral("tilt"), 90);
    s.spacing = readInRange(settings, QStringLiteral("spacing"), 1e12);
    s.seed = settings.value(QStringLiteral("seed")).toString();
    s.bandOn = settings.value(QStringLiteral("bandOn"), false).toBool();
    s.bandLow = static_cast<int>(readInRange(settings, QStringLiteral("bandLow"), 255));
    s.bandHigh = settings.contains(QStringLiteral("bandHigh"))
                     ? static_cast<int>(readInRange(settings, QStringLiteral("bandHigh"), 255))
                     : 255;
    if (s.bandLow > s.bandHigh) s.bandOn = false;
    s.slopeOn = settings.value(QStringLiteral("slopeOn"), false).toBool();
    s.slopeLow = readInRange(settings, QStringLiteral("slopeLow"), 90);
    s.slopeHigh = settings.contains(QStringLiteral("slopeHigh"))
                      ? readInRange(settings, QStringLiteral("slopeHigh"), 90)
                      : 90;
    if (s.slopeLow > s.slopeHigh) s.slopeOn = false;
    s.align = readInRange(settings, QStringLiteral("align"), 1);
    s.alignMax = settings.contains(QStringLiteral("alignMax"))
                     ? readInRange(settings, QStringLiteral("alignMax"), 90)
                     : 90;
    s.clumpSize = readInRange(settings, QStringLiteral("clumpSize"), 1e12);
    s.clumpContrast = settings.contains(QStringLiteral("clumpContrast"))
                          ? readInRange(settings, QStringLiteral("clumpContrast"), 1)
                          : 1;
    s.densityPath = settings.value(QStringLiteral("densityPath")).toString();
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
    settings.setValue(QStringLiteral("slopeOn"), slopeOn);
    settings.setValue(QStringLiteral("slopeLow"), slopeLow);
    settings.setValue(QStringLiteral("slopeHigh"), slopeHigh);
    settings.setValue(QStringLiteral("align"), align);
    settings.setValue(QStringLiteral("alignMax"), alignMax);
    settings.setValue(QStringLiteral("clumpSize"), clumpSize);
    settings.setValue(QStringLiteral("clumpContrast"), clumpContrast);
    settings.setValue(QStringLiteral("densityPath"), densityPath);
}

QString describePlacement(const PlacementOptions& o) {
    QStringList on;
    if (o.rotation > 0) on << QStringLiteral("rotation %1°").arg(number(o.rotation));
    if (o.tilt > 0) on << QStringLiteral("tilt %1°").arg(number(o.tilt));
    if (o.spacing > 0) on << QStringLiteral("spacing %1").arg(number(o.spacing));
    if (o.band)
        on << QStringLiteral("heights %1 to %2").arg(number(o.band->low), number(o.band->high));
    if (o.slope)
        on << QStringLiteral("slopes %1° to %2°").arg(number(o.slope->low), number(o.slope->high));
    if (o.aligns()) {
        on << (o.alignMax < 90 ? QStringLiteral("align %1 (at most %2°)")
                                     .arg(number(o.align), number(o.alignMax))
                               : QStringLiteral("align %1").arg(number(o.align)));
    }
    if (o.clumps()) {
        on << (o.clumpContrast < 1 ? QStringLiteral("clumps %1 (contrast %2)")
                                         .arg(number(o.clumpSize), number(o.clumpContrast))
                                   : QStringLiteral("clumps %1").arg(number(o.clumpSize)));
    }
    if (o.density) on << QStringLiteral("density map");
    if (o.seed) on << QStringLiteral("seed %1").arg(QString::number(*o.seed));
    return on.isEmpty() ? QStringLiteral("all off") : on.join(QStringLiteral(", "));
}

}  // namespace quillow
