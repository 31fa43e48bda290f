// SPDX-License-Identifier: MIT
#include "ui/placementsettings.h"

#include "core/failure.h"
#include "core/numbers.h"
#include "core/storedsettings.h"
#include "ui/controlfactory.h"

#include <QSettings>
#include <QStringList>

#include <cmath>

namespace quillow {
namespace {

// Carries placement values between QSettings, a run and the menu text. load() and save() share one
// group per scope, so the two windows do not overwrite each other. options() then drops what a
// switch or the scope rules out, and describePlacement() words that result, so it tells what a run
// gets and not everything stored. options() leaves the density mask unset; it is described only if
// the caller has added it.
QString groupOf(PlacementScope scope) {
    return scope == PlacementScope::Field ? QStringLiteral("placement/field")
                                          : QStringLiteral("placement/map");
}

QString number(double value) { return toQString(formatNumber(value)); }

}  // namespace

PlacementOptions PlacementSettings::options(PlacementScope scope) const {
    PlacementOptions o;
    o.rotation = rotation;
    o.tilt = tilt;
    o.spacing = spacing;
    try {
        o.seed = parseSeed(seed);
    } catch (const Failure&) {
        // The failure is swallowed here, so a caller that must report a bad seed has to call
        // parseSeed() itself, as PlacementDialog::accept() does.
        o.seed.reset();
    }
    // The band needs both the map scope and its switch; the slope range below needs only its
    // switch. The order of low and high is not checked here.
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
    const StoredPlacement stored =
        readStoredPlacement([&](std::string_view key) -> std::optional<std::string> {
            // The size is passed along because a string_view need not end in a null character.
            // Returning nullopt for an absent key keeps it distinct from a stored empty text.
            const QString name =
                QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
            if (!settings.contains(name)) return std::nullopt;
            return settings.value(name).toString().toStdString();
        });
    PlacementSettings s;
    // PlacementSettings adds no fields to its base, so assigning the base part fills the whole
    // object.
    static_cast<StoredPlacement&>(s) = stored;
    return s;
}

// Writes values of switched-off options too, so they return when switched on again. The key names
// must match those readStoredPlacement() asks for in load().
void PlacementSettings::save(PlacementScope scope) const {
    QSettings settings;
    settings.beginGroup(groupOf(scope));
    settings.setValue(QStringLiteral("rotation"), rotation);
    settings.setValue(QStringLiteral("tilt"), tilt);
    settings.setValue(QStringLiteral("spacing"), spacing);
    settings.setValue(QStringLiteral("seed"), toQString(seed));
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
    settings.setValue(QStringLiteral("densityPath"), toQString(densityPath));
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
        // The limit is named only where it restricts: align 0.5 with a limit of 30 gives "align
        // 0.5 (at most 30°)", with 90 just "align 0.5". Clumps treat a contrast of 1 the same way.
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
