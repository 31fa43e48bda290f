// SPDX-License-Identifier: MIT
#include "ui/scenefilesession.h"

#include "core/failure.h"
#include "core/objectnamelist.h"
#include "core/storedsettings.h"

#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <string>
#include <vector>

namespace quillow {
namespace {

// Holds the scene file in use and the stored options, and emits changed() so that whatever shows
// them can read them again. The constructor loads the options from QSettings and replaces values
// it can't use; after that the members are what the getters answer from, and each change is
// written through to QSettings. The setters store first and emit last, so a slot reading the
// session sees the finished state. The document and its scene name are held in memory only.
constexpr auto kRecentKey = "sceneFile/recent";
constexpr auto kFollowKey = "sceneFile/followTerrain";
constexpr auto kBackupKey = "sceneFile/backup";
constexpr auto kStepKey = "sceneFile/terrainStep";
constexpr auto kFieldStepKey = "sceneFile/fieldTerrainStep";

}  // namespace

SceneFileSession::SceneFileSession() {
    QSettings settings;
    const QStringList stored = settings.value(QString::fromLatin1(kRecentKey)).toStringList();
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(stored.size()));
    for (const QString& path : stored) paths.push_back(path.toStdString());
    for (const std::string& path : readRecentFiles(paths, static_cast<std::size_t>(kRecentFiles)))
        mRecent.push_back(QString::fromStdString(path));
    // A longer or faulty list was written by hand or by another program: keep it clean.
    if (mRecent != stored) settings.setValue(QString::fromLatin1(kRecentKey), mRecent);
    mFollowTerrain = settings.value(QString::fromLatin1(kFollowKey), false).toBool();
    // Anything but a known word (an old or edited file) is the default.
    const QString backup = settings.value(QString::fromLatin1(kBackupKey)).toString();
    if (backup == QLatin1String("numbered")) mBackupMode = scene::BackupMode::Numbered;
    if (backup == QLatin1String("none")) mBackupMode = scene::BackupMode::None;
    // toInt() gives 0 for text that is no number, so "abc", 0 and -3 all become 1 and the step
    // stays at least 1.
    mTerrainStep = std::max(settings.value(QString::fromLatin1(kStepKey), 1).toInt(), 1);
    mFieldTerrainStep = std::max(settings.value(QString::fromLatin1(kFieldStepKey), 1).toInt(), 1);
}

void SceneFileSession::open(std::string path, scene::An8Document document, std::string sceneName) {
    mPath = std::move(path);
    mDocument = std::move(document);
    mScene = std::move(sceneName);
    // Cleared before changed() goes out, so the last file's result is not shown under the new one.
    lastResult.clear();
    const QString absolute = QFileInfo(QString::fromStdString(mPath)).absoluteFilePath();
    // Taking the path out first moves a reopened file to the front instead of listing it twice: a,
    // b, c becomes b, a, c when b is opened. The absolute form lets a relative and a full spelling
    // match.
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

// The path, scene name and lastResult stay as they are, so a caller whose edit changes the scene
// in use must also call setScene(). Expects a file to be open already.
void SceneFileSession::replaceDocument(scene::An8Document document) {
    mDocument = std::move(document);
    emit changed();
}

void SceneFileSession::setFollowTerrain(bool on) {
    // Without this return, a slot of changed() that hands the same value back would set off
    // another round of signals.
    if (on == mFollowTerrain) return;
    mFollowTerrain = on;
    QSettings().setValue(QString::fromLatin1(kFollowKey), on);
    emit changed();
}

void SceneFileSession::setBackupMode(scene::BackupMode mode) {
    if (mode == mBackupMode) return;
    mBackupMode = mode;
    // The constructor has no test for "simple": it falls through to the member's default, which is
    // the same mode.
    QSettings().setValue(QString::fromLatin1(kBackupKey),
                         mode == scene::BackupMode::Numbered ? QStringLiteral("numbered")
                         : mode == scene::BackupMode::None   ? QStringLiteral("none")
                                                             : QStringLiteral("simple"));
    emit changed();
}

void SceneFileSession::setTerrainStep(std::int32_t step) {
    // A step below 1 is ignored without a signal, keeping the lower bound the constructor set.
    if (step == mTerrainStep || step < 1) return;
    mTerrainStep = step;
    QSettings().setValue(QString::fromLatin1(kStepKey), step);
    emit changed();
}

void SceneFileSession::setFieldTerrainStep(std::int32_t step) {
    if (step == mFieldTerrainStep || step < 1) return;
    mFieldTerrainStep = step;
    QSettings().setValue(QString::fromLatin1(kFieldStepKey), step);
    emit changed();
}

QString SceneFileSession::statusText() const {
    if (!isOpen()) return QStringLiteral("No Scene File Open");
    const QString file = QFileInfo(QString::fromStdString(mPath)).fileName();
    if (mScene.empty()) return QStringLiteral("Scene File: %1 (it has no scene)").arg(file);
    // Both values go in with one arg() call, so a "%2" inside the file name is not taken for a
    // place to fill.
    return QStringLiteral("Scene File: %1, scene \"%2\"").arg(file, QString::fromStdString(mScene));
}

std::vector<std::string> SceneFileSession::placeableObjects(bool* terrain) const {
    std::vector<std::string> names;
    // Set before the early return, so the caller gets an answer even with no file open.
    if (terrain) *terrain = false;
    if (!isOpen()) return names;
    for (const auto& object : mDocument->objects()) {
        if (object.name == scene::kTerrainObjectName) {
            if (terrain) *terrain = true;
            continue;
        }
        try {
            // Used as a test: a Failure means only that this name is skipped.
            checkObjectName(object.name);
        } catch (const Failure&) {
            continue;
        }
        // Keeps the order of first appearance: tree, rock, tree gives tree, rock.
        if (std::find(names.begin(), names.end(), object.name) == names.end())
            names.push_back(object.name);
    }
    return names;
}

}  // namespace quillow
