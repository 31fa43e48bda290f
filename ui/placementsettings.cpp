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
        o.seed = parseSeed(seed.toStdString());
    } catch (const Failure&) {
        o.seed.reset();
    }
    if (scope == PlacementScope::Map && bandOn)
        o.band = AltitudeBand{static_cast<double>(bandLow), static_cast<double>(bandHigh)};
    return o;
}

PlacementSettings PlacementSettings::load(PlacementScope scope) {
    QSettings settings;
    settings.beginGroup(groupOf(scope));
    const StoredPlacement stored =
        readStoredPlacement([&](std::string_view key) -> std::optional<std::string> {
            const QString name =
                QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
            if (!settings.contains(name)) return std::nullopt;
            return settings.value(name).toString().toStdString();
        });
    PlacementSettings s;
    s.rotation = stored.rotation;
    s.tilt = stored.tilt;
    s.spacing = stored.spacing;
    s.seed = toQString(stored.seed);
    s.bandOn = stored.bandOn;
    s.bandLow = stored.bandLow;
    s.bandHigh = stored.bandHigh;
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
    if (o.seed) on << QStringLiteral("seed %1").arg(QString::number(*o.seed));
    return on.isEmpty() ? QStringLiteral("all off") : on.join(QStringLiteral(", "));
}

}  // namespace quillow
