// SPDX-License-Identifier: MIT
#include "ui/scenefilesession.h"

#include <QFileInfo>
#include <QSettings>

#include <algorithm>

namespace quillow {
namespace {

constexpr auto kRecentKey = "sceneFile/recent";
constexpr auto kFollowKey = "sceneFile/followTerrain";
constexpr auto kStepKey = "sceneFile/terrainStep";

}  // namespace

SceneFileSession::SceneFileSession() {
    const QSettings settings;
    mRecent = settings.value(QString::fromLatin1(kRecentKey)).toStringList();
    mFollowTerrain = settings.value(QString::fromLatin1(kFollowKey), false).toBool();
    mTerrainStep = std::max(settings.value(QString::fromLatin1(kStepKey), 1).toInt(), 1);
}

void SceneFileSession::open(std::string path, scene::An8Document document, std::string sceneName) {
    mPath = std::move(path);
    mDocument = std::move(document);
    mScene = std::move(sceneName);
    lastResult.clear();
    const QString absolute = QFileInfo(QString::fromStdString(mPath)).absoluteFilePath();
    mRecent.removeAll(absolute);
    mRecent.prepend(absolute);
    while (mRecent.size() > kRecentFiles) mRecent.removeLast();
    QSettings().setValue(QString::fromLatin1(kRecentKey), mRecent);
    emit changed();
}

void SceneFileSession::setScene(std::string sceneName) {
    mScene = std::move(sceneName);
    emit changed();
}

void SceneFileSession::replaceDocument(scene::An8Document document) {
    mDocument = std::move(document);
    emit changed();
}

void SceneFileSession::setFollowTerrain(bool on) {
    if (on == mFollowTerrain) return;
    mFollowTerrain = on;
    QSettings().setValue(QString::fromLatin1(kFollowKey), on);
    emit changed();
}

void SceneFileSession::setTerrainStep(std::int32_t step) {
    if (step == mTerrainStep || step < 1) return;
    mTerrainStep = step;
    QSettings().setValue(QString::fromLatin1(kStepKey), step);
    emit changed();
}

QString SceneFileSession::statusText() const {
    if (!isOpen()) return QStringLiteral("No Scene File Open");
    const QString file = QFileInfo(QString::fromStdString(mPath)).fileName();
    if (mScene.empty()) return QStringLiteral("Scene File: %1 (it has no scene)").arg(file);
    return QStringLiteral("Scene File: %1, scene \"%2\"").arg(file, QString::fromStdString(mScene));
}

}  // namespace quillow
