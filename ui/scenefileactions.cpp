// SPDX-License-Identifier: MIT
#include "ui/scenefileactions.h"

#include "core/atomicfile.h"
#include "field/altitude.h"
#include "field/surfacename.h"
#include "core/failure.h"
#include "core/numbers.h"
#include "heightmap/mapgenerator.h"
#include "scene/records.h"
#include "scene/scenefiles.h"
#include "scene/sceneedit.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/speciesactions.h"
#include "textbox/longlineedit.h"
#include "textbox/scenetextedit.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QKeySequence>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>

#include <algorithm>
#include <cmath>
#include <new>

namespace quillow {
namespace {

// Adds the scene-file entries to one window's File and Options menus and carries them out: opening
// a file, taking over its object names, inserting a run's records, exporting the ground, and
// planting records and ground together. State sits in a session held by reference, whose changed
// signal drives refresh, which sets the entries anew. An edit gathers the run's data, asks its
// questions, works out the new bytes in memory, writes them, and only then gives the session the
// new document. Failures thrown on the way are caught by a wrapper and shown, so a cancelled or
// failed edit leaves the session's document as it was.
QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// 2nd, 3rd, 4th, 11th, 21st: the step as the menu reads it.
QString ordinal(std::int32_t n) {
    // The teens are tested first because their last digit misleads: 112 gives lastTwo 12 and so
    // "th", although last is 2, while 122 gives lastTwo 22, falls through to last and reads
    // "122nd".
    const std::int32_t lastTwo = n % 100;
    const std::int32_t last = n % 10;
    const char* suffix = (lastTwo >= 11 && lastTwo <= 13) ? "th"
                         : last == 1                      ? "st"
                         : last == 2                      ? "nd"
                         : last == 3                      ? "rd"
                                                          : "th";
    return QString::number(n) + QLatin1String(suffix);
}

// A menu shows "&" as the mark of a shortcut key; a file's own "&" is doubled.
QString menuText(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

std::string fileNameOf(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

// The separator goes in front of each name but the first, and is " and " just before the last one:
// three names read "a", "b" and "c" with one comma, two names have no comma, and an empty list
// gives an empty string.
std::string quotedList(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
        out += quoteForMessage(names[i]);
    }
    return out;
}

// The object the ground is written as.
constexpr std::string_view kTerrainName = scene::kTerrainObjectName;

}  // namespace

// Passes the window in three roles: as the QMainWindow, as mForm1 and as the main window. mForm2
// stays null. Exactly one of mForm1 and mForm2 is set, and the rest of the class relies on it:
// wherever mForm1 is null, mForm2 is dereferenced without a test.
SceneFileActions::SceneFileActions(Form1& window, SceneFileSession& session, ObjectNameList& names)
    : SceneFileActions(window, &window, nullptr, window, session, names) {}

// The main window comes along because the object list, list1, is on it; useFilesObjects has to
// refill that list even when it was started from this window.
SceneFileActions::SceneFileActions(Form2& window, Form1& mainWindow, SceneFileSession& session,
                                   ObjectNameList& names)
    : SceneFileActions(window, nullptr, &window, mainWindow, session, names) {}

// The window becomes the QObject parent and so owns this object. The two raw pointers,
// mSceneDialogs and mFiles, start at the built-in implementations held by the unique_ptrs, and the
// setters can point them elsewhere.
SceneFileActions::SceneFileActions(QMainWindow& window, Form1* form1, Form2* form2,
                                   Form1& mainWindow, SceneFileSession& session,
                                   ObjectNameList& names)
    : QObject(&window),
      mWindow(window),
      mForm1(form1),
      mForm2(form2),
      mMainWindow(mainWindow),
      mSession(session),
      mNames(names),
      mQtSceneDialogs(std::make_unique<QtSceneDialogs>(&window)),
      mSaveFileWriter(std::make_unique<AtomicFileWriter>()),
      mSceneDialogs(mQtSceneDialogs.get()),
      mFiles(mSaveFileWriter.get()) {
    // Must come before refresh, which writes to the actions and menus created here without testing
    // them for null.
    addActions();
    connect(&mSession, &SceneFileSession::changed, this, &SceneFileActions::refresh);
    refresh();
    const auto check = [this] { return checkRunNames(); };
    if (mForm1) mForm1->setRunCheck(check);
    if (mForm2) mForm2->setRunCheck(check);
}

// The window's run check, which calls this, goes with the window's members, before this.
SceneFileActions::~SceneFileActions() = default;

// Stores the pointer without taking ownership, so the caller must keep the object alive while it
// is set. Null goes back to the built-in dialogs, which keeps mSceneDialogs from ever being null;
// setFileWriter works the same way.
void SceneFileActions::setSceneDialogs(SceneDialogs* dialogs) {
    mSceneDialogs = dialogs ? dialogs : mQtSceneDialogs.get();
}

void SceneFileActions::setFileWriter(FileWriter* files) {
    mFiles = files ? files : mSaveFileWriter.get();
}

Dialogs& SceneFileActions::dialogs() const {
    return mForm1 ? mForm1->dialogs() : mForm2->dialogs();
}

// Called once, from the constructor. The entries created with an empty text or title get it from
// refresh, since their wording depends on the session.
void SceneFileActions::addActions() {
    QMenu* file = mForm1 ? mForm1->fileMenu() : mForm2->fileMenu();
    QMenu* options = mForm1 ? mForm1->optionsMenu() : mForm2->optionsMenu();
    mOpen = file->addAction(QStringLiteral("&Open Scene File…"), this,
                            &SceneFileActions::openSceneFile);
    mOpen->setShortcut(QKeySequence::Open);
    mRecent = file->addMenu(QStringLiteral("Open &Recent Scene File"));
    mStatus = file->addAction(QString(), this, &SceneFileActions::chooseScene);
    // Has no slot and is disabled: it is a line of text in the menu that shows the outcome of the
    // last action.
    mResult = file->addAction(QString());
    mResult->setEnabled(false);
    file->addSeparator();
    mUseObjects = file->addAction(QStringLiteral("&Use the File's Objects"), this,
                                  &SceneFileActions::useFilesObjects);
    mInsert = file->addAction(QStringLiteral("&Insert into Scene…"), this,
                              &SceneFileActions::insertIntoScene);
    mExportTerrain =
        file->addAction(QStringLiteral("Export &Terrain…"), this, &SceneFileActions::exportTerrain);
    mPlant = file->addAction(QStringLiteral("&Plant into Scene…"), this,
                             &SceneFileActions::plantIntoScene);
    mBackups = options->addMenu(QString());
    // An action group is exclusive by default, so checking one backup mode clears the others, both
    // on a click and when refresh sets the marks.
    auto* backups = new QActionGroup(mBackups);
    for (const auto& [mode, caption] :
         {std::pair{scene::BackupMode::Simple, QStringLiteral("&Simple: forest.an8.bak")},
          std::pair{scene::BackupMode::Numbered, QStringLiteral("&Numbered: forest.an8.~1~, ~2~…")},
          std::pair{scene::BackupMode::None, QStringLiteral("N&one")}}) {
        QAction* choice = mBackups->addAction(caption);
        choice->setCheckable(true);
        choice->setData(static_cast<int>(mode));
        backups->addAction(choice);
        // Uses triggered, which fires on a user's click but not on setChecked. So refresh can move
        // the check mark without setting the session's mode again.
        connect(choice, &QAction::triggered, this, [this, mode] { mSession.setBackupMode(mode); });
    }
    mFollowTerrain = options->addAction(QStringLiteral("Objects &Follow the Terrain"));
    mFollowTerrain->setCheckable(true);
    // Unlike triggered, toggled also fires when refresh calls setChecked with a different value.
    // That does no more than hand the session the value just read from it, and an unchanged value
    // emits nothing.
    connect(mFollowTerrain, &QAction::toggled, this,
            [this](bool on) { mSession.setFollowTerrain(on); });
    mTerrainStep = options->addAction(QString(), this, &SceneFileActions::chooseTerrainStep);
    mTerrainStep->setObjectName(QStringLiteral("terrainStep"));
}

// The map window and the field window keep separate steps in the session, so each branch offers
// and stores its own. The answer is parsed and then range-checked before anything is stored; a
// failure in either is shown and leaves the old step in place.
void SceneFileActions::chooseTerrainStep() {
    // The failures name the step themselves.
    try {
        const std::string answer =
            mForm2 ? dialogs().promptText(
                         "Keep every how-many-th cell of the map in the exported terrain, and "
                         "under objects that follow it? (1: every cell; the last cell is always "
                         "kept)",
                         "Terrain Step", std::to_string(mSession.terrainStep()))
                   : dialogs().promptText(
                         "Keep every how-many-th point of the field's squares a side in the "
                         "exported terrain? (1: every point; the last point is always kept)",
                         "Terrain Step", std::to_string(mSession.fieldTerrainStep()));
        if (answer.empty()) return;  // Cancel
        const std::int32_t step = checkTerrainStep(
            inField("Terrain Step", [&] { return toInt32(answer); }), "\"Terrain Step\"");
        if (mForm2)
            mSession.setTerrainStep(step);
        else
            mSession.setFieldTerrainStep(step);
    } catch (const Failure& failure) {
        dialogs().showFailure(failure.what());
    }
}

// Rebuilds the state of the entries from the session and keeps nothing of its own, so it can run
// at any time and any number of times. It runs once at construction and then on every changed
// signal; code that alters lastResult directly has to emit that signal to have it shown.
void SceneFileActions::refresh() {
    const bool open = mSession.isOpen();
    mStatus->setText(menuText(mSession.statusText()));
    // Choosing makes sense only with two scenes or more. `open` is tested first so that document()
    // is not asked for while no file is open.
    mStatus->setEnabled(open && mSession.document().scenes().size() > 1);
    mResult->setText(menuText(mSession.lastResult));
    mResult->setVisible(!mSession.lastResult.isEmpty());
    mUseObjects->setEnabled(open);
    mInsert->setEnabled(open);
    mFollowTerrain->setChecked(mSession.followTerrain());
    mPlant->setEnabled(open);
    const scene::BackupMode backup = mSession.backupMode();
    for (QAction* choice : mBackups->actions())
        choice->setChecked(choice->data().toInt() == static_cast<int>(backup));
    mBackups->setTitle(
        backup == scene::BackupMode::Simple     ? QStringLiteral("Scene File &Backups (.bak)")
        : backup == scene::BackupMode::Numbered ? QStringLiteral("Scene File &Backups (numbered)")
                                                : QStringLiteral("Scene File &Backups (none)"));
    // The entry shows the step of the window it belongs to: step 1 reads "every cell", and step 3
    // reads "every 3rd cell" on the map or "every 3rd point" on the field.
    const bool onMap = mForm2 != nullptr;
    const std::int32_t step = onMap ? mSession.terrainStep() : mSession.fieldTerrainStep();
    const QString unit = onMap ? QStringLiteral("cell") : QStringLiteral("point");
    mTerrainStep->setText(
        step == 1 ? QStringLiteral("Terrain &Step\u2026 (every %1)").arg(unit)
                  : QStringLiteral("Terrain &Step\u2026 (every %1 %2)").arg(ordinal(step), unit));
    mRecent->clear();
    const QStringList recent = mSession.recentFiles();
    for (const QString& path : recent) {
        QAction* entry = mRecent->addAction(menuText(path));
        // The path is captured by value, because the list it comes from is local and gone by the
        // time the entry is clicked.
        connect(entry, &QAction::triggered, this, [this, path] {
            guarded("Open Scene File", [&] { openPath(path.toStdString()); });
        });
    }
    mRecent->setEnabled(!recent.isEmpty());
}

// Runs one menu action and turns a Failure or an exhausted memory into a message that starts with
// the action's name. The exception ends the action where it was thrown, so steps placed after a
// risky call, such as updating the session, are skipped. Other exception types are not caught
// here.
template <class Action>
void SceneFileActions::guarded(const char* action, Action&& run) {
    try {
        run();
    } catch (const Failure& failure) {
        dialogs().showFailure(fieldPrefix(action) + failure.what());
    } catch (const std::bad_alloc&) {
        dialogs().showFailure(fieldPrefix(action) +
                              "the scene file does not fit in the memory available.");
    }
}

void SceneFileActions::openSceneFile() {
    guarded("Open Scene File", [&] {
        const QStringList recent = mSession.recentFiles();
        // Starts in the folder of the first recent file; without one the folder is empty and the
        // choice is left to the dialog.
        const std::string folder = recent.isEmpty()
                                       ? std::string()
                                       : QFileInfo(recent.front()).absolutePath().toStdString();
        if (const auto path = mSceneDialogs->openSceneFile(folder)) openPath(*path);
    });
}

// Reads and parses the file before asking anything, and touches the session only on the last line,
// so an unreadable file or a Cancel changes nothing. One scene is taken without a question. A file
// with no scene is opened too, with an empty scene name; insertIntoScene and plantIntoScene test
// for that and refuse.
void SceneFileActions::openPath(const std::string& path) {
    scene::An8Document document = scene::readDocument(path);
    const auto scenes = document.scenes();
    std::string chosen;
    if (scenes.size() == 1) {
        chosen = scenes.front().name;
    } else if (scenes.size() > 1) {
        std::vector<std::string> names;
        for (const auto& s : scenes) names.push_back(s.name);
        const auto at = mSceneDialogs->chooseOne("Open Scene File",
                                                 "Which scene should the runs go into?", names);
        if (!at) return;  // Cancel: the file in use, if any, stays
        chosen = names.at(*at);
    }
    mSession.open(path, std::move(document), std::move(chosen));
}

// Has no guarded around it, unlike the other actions on the file. It works on the document already
// in memory and changes just the session's scene name; Cancel keeps the current one.
void SceneFileActions::chooseScene() {
    if (!mSession.isOpen()) return;
    std::vector<std::string> names;
    for (const auto& s : mSession.document().scenes()) names.push_back(s.name);
    if (names.empty()) return;
    const auto at =
        mSceneDialogs->chooseOne("Scene", "Which scene should the runs go into?", names);
    if (at) mSession.setScene(names[*at]);
}

// Replaces the object list with the names the open file offers. If there are more than the list
// can hold, the user picks which ones; Cancel there returns before mNames is touched, so the old
// list survives.
void SceneFileActions::useFilesObjects() {
    guarded("Use the File's Objects", [&] {
        if (!mSession.isOpen()) return;
        // The ground "Export Terrain…" wrote is what the objects stand on, not one of them.
        bool terrain = false;
        // `terrain` is filled in by the call and is used only to word the error when no name is
        // left.
        std::vector<std::string> names = mSession.placeableObjects(&terrain);
        if (names.empty()) {
            throw IndexError("the scene file " + quoteForMessage(fileNameOf(mSession.path())) +
                             (terrain ? " has no object but its terrain."
                                      : " has no object whose name a record can carry."));
        }
        constexpr auto kMost = static_cast<std::size_t>(ObjectNameList::kCapacity);
        if (names.size() > kMost) {
            const auto chosen = mSceneDialogs->chooseSome(
                "Use the File's Objects",
                "The scene file has " + std::to_string(names.size()) +
                    " objects; the object list holds at most 11. Which should runs use?",
                names, kMost);
            if (!chosen) return;
            std::vector<std::string> picked;
            // chooseSome returns its indices in the order of the items, so the picked names keep
            // the order they have in `names`.
            for (const std::size_t i : *chosen) picked.push_back(names.at(i));
            names = std::move(picked);
        }
        mNames.assignNames(names);
        // As "Add Object to Field" shows a new name: List1 filled again, multiple objects on.
        QListWidget& list = mMainWindow.list1();
        list.clear();
        for (const std::string& name : mNames.names()) list.addItem(toQString(name));
        mMainWindow.check1().setChecked(true);
        // Each window has its own check box for multiple objects, so when this runs from the map
        // window both are switched on.
        if (mForm2) mForm2->check1().setChecked(true);
        mSession.lastResult = QStringLiteral("The object list holds %1 of the file's objects.")
                                  .arg(static_cast<int>(names.size()));
        // lastResult is a plain field, and setting it notifies nobody. The signal makes refresh
        // show the new text.
        emit mSession.changed();
    });
}

// Tells whether a run may go ahead with the names it would write. It is true without a question
// when no file is open or when the file knows each name; otherwise the user's answer decides. The
// names come from the species table if it gives any, else from the object list if its box is
// checked, else from the single default name.
bool SceneFileActions::checkRunNames() {
    if (!mSession.isOpen()) return true;
    const QCheckBox& check = mForm1 ? mForm1->check1() : mForm2->check1();
    // A species table, while on, names the run's objects in place of the list.
    std::vector<std::string> used = mForm1 ? mForm1->species().names() : mForm2->species().names();
    if (used.empty() && check.isChecked())
        used.assign(mNames.names().begin(), mNames.names().end());
    else if (used.empty())
        used.emplace_back("object01");  // the name a run writes without the list
    const auto objects = mSession.document().objects();
    std::vector<std::string> missing;
    for (const std::string& name : used) {
        const bool known = std::any_of(objects.begin(), objects.end(),
                                       [&](const scene::NamedChunk& o) { return o.name == name; });
        // A name used several times is reported once, so a run naming the same unknown object for
        // three species asks about one name.
        if (!known && std::find(missing.begin(), missing.end(), name) == missing.end())
            missing.push_back(name);
    }
    if (missing.empty()) return true;
    return dialogs().askYesNo(
        "The scene file " + quoteForMessage(fileNameOf(mSession.path())) + " has no object " +
        quotedList(missing) +
        ", so the scene would show nothing for those elements. Run with these names anyway?");
}

std::string SceneFileActions::recordsOfWindow() const {
    return mForm1 ? mForm1->sceneText() : mForm2->sceneText();
}

// Puts the records in the window's text into the chosen scene. The text is parsed and the prefix
// checked before the file is read, so bad input is reported without touching the disk. Nothing is
// written until the whole edit has been worked out in memory.
void SceneFileActions::insertIntoScene() {
    guarded("Insert into Scene", [&] {
        if (!mSession.isOpen()) return;
        const std::string path = mSession.path();
        if (mSession.sceneName().empty()) {
            throw IndexError("the scene file " + quoteForMessage(fileNameOf(path)) +
                             " has no scene to insert into.");
        }
        const scene::RecordSet records =
            inField("Text1", [&] { return scene::RecordSet::parse(recordsOfWindow()); });
        const std::string prefix = dialogs().promptText(
            "The identifier prefix of this run's elements (they are numbered after it):",
            "Insert into Scene", mSession.lastPrefix);
        if (prefix.empty()) return;  // Cancel
        scene::checkPrefix(prefix);
        // Read again: the file may have changed since it was opened.
        InputFile read = scene::readForEdit(path);
        // The bytes are moved into the document, so from here on they are reached through
        // file.bytes(). The stamp stays in `read` and is needed for the check at the write.
        const scene::An8Document file =
            scene::An8Document::parse(std::move(read.bytes), scene::sceneFileNamed(path));
        const std::string sceneName = mSession.sceneName();
        const std::size_t replaceable = scene::countReplaced(file, sceneName, prefix);
        // Stays false if nothing matches the prefix, and no question is asked then. It is also
        // false after a No, in which case the existing elements are kept.
        bool replace = false;
        if (replaceable > 0) {
            replace = dialogs().askYesNo(
                "Scene " + quoteForMessage(sceneName) + " already holds " +
                std::to_string(replaceable) + (replaceable == 1 ? " element" : " elements") +
                " named " + quoteForMessage(prefix) +
                " and digits, as an earlier insert leaves them. Remove " +
                (replaceable == 1 ? "it" : "them all") +
                " and put this run in their place? (No keeps them and numbers the run on after "
                "them.)");
        }
        scene::SceneEdit edit =
            scene::insertRecords(file, records, scene::InsertRequest{sceneName, prefix, replace});
        // Not if another program wrote to the file while the question was showing.
        scene::SceneFiles(*mFiles, mSession.backupMode())
            .replaceUnchanged(path, read.stamp, file.bytes(), edit.bytes);
        // Remembered only after the write succeeded. It is the default offered next time, and
        // plantIntoScene uses it without asking.
        mSession.lastPrefix = prefix;
        // With 12 inserted, prefix "tree", first number 5 and 3 removed, this reads "Inserted 12
        // elements (tree5 on), removed 3." With none removed, the last part is left out.
        mSession.lastResult =
            QStringLiteral("Inserted %1 elements (%2%3 on)%4.")
                .arg(static_cast<qulonglong>(edit.inserted))
                .arg(toQString(prefix))
                .arg(edit.firstNumber)
                .arg(edit.removed > 0
                         ? QStringLiteral(", removed %1").arg(static_cast<qulonglong>(edit.removed))
                         : QString());
        // The bytes are moved out last, since the write above still reads them. Parsing them again
        // keeps the session's document equal to what was written.
        mSession.replaceDocument(scene::An8Document::parse(std::move(edit.bytes)));
    });
}

// Asks only if there was a run and its value differs from the one chosen now. Callers pass 0 as
// ranValue when there was no run; it is never compared, because the test for `ran` comes first.
bool SceneFileActions::keepsRunGround(const std::optional<std::string>& ran, double ranValue,
                                      double value) {
    if (!ran || ranValue == value) return true;
    return dialogs().askYesNo("The run used " + *ran +
                              "; the trees will not stand on this ground. Export it with " +
                              describeNumber(value) + " all the same?");
}

// Asks for what the window's ground needs and returns none if the user backs out. For the field
// window the grid is computed here and returned in `field`. For the map window `field` stays empty
// and only the multiplier and step are returned, so exportTerrain builds the points from the
// height map itself.
std::optional<SceneFileActions::WindowGround> SceneFileActions::terrainOfWindow() {
    if (mForm2) {
        // The last run's multiplier is offered: the ground its objects stand on.
        const auto& ran = mForm2->lastRunAnswer();
        const std::int16_t multiplier = askMultiplier(dialogs(), ran);
        // The run's answer is text, so it goes through roundToInt16 to be compared as the same
        // type as the new multiplier.
        if (!keepsRunGround(ran, ran ? roundToInt16(parseNumber(*ran)) : 0, multiplier))
            return std::nullopt;
        if (!mForm2->heightMap().hasGrid()) throw IndexError(noGridMessage());
        return WindowGround{std::nullopt, multiplier, mSession.terrainStep()};
    }
    const FieldInputs in = mForm1->fieldInputs();
    // The ground a run's altitudes come from: the selected surface when they follow one,
    // else flat.
    const AltitudeSurface surface =
        in.useZPlane && in.altitudeCreation ? in.surface : AltitudeSurface::None;
    double divisor = 0;
    double zSize = 0;
    if (surface != AltitudeSurface::None) {
        const std::optional<std::string> ran = isNumeric(mForm1->lastRunAnswer().value_or(""))
                                                   ? mForm1->lastRunAnswer()
                                                   : std::nullopt;
        divisor = toDouble(askDivisorAnswer(surface, dialogs(), ran));
        if (!keepsRunGround(ran, ran ? toDouble(*ran) : 0, divisor)) return std::nullopt;
        // The Z size is read for the sine surface alone, so unreadable text in that box does not
        // stop the export of another surface.
        if (surface == AltitudeSurface::Sine)
            zSize = inField(FieldInputs::kZSizeLabel, [&] { return parseNumber(in.zSize); });
    }
    const double fieldX =
        inField(FieldInputs::kFieldXLabel, [&] { return parseNumber(in.fieldX); });
    const double fieldY =
        inField(FieldInputs::kFieldYLabel, [&] { return parseNumber(in.fieldY); });
    const std::string answer =
        dialogs().promptText("How many squares a side should the ground have? (1 to " +
                                 std::to_string(scene::kMaxResolution) + ")",
                             "Export Terrain", "100");
    if (answer.empty()) return std::nullopt;  // Cancel
    const double squares = inField("Squares a side", [&] { return parseNumber(answer); });
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
    // The test uses the same rounding as the cast below: 0.6 rounds to 1 and passes, 0.4 rounds to
    // 0 and is refused. It has to come before the cast, which is undefined for values that do not
    // fit.
    if (!(std::nearbyint(squares) >= 1 &&
          std::nearbyint(squares) <= static_cast<double>(scene::kMaxResolution))) {
        throw ConversionError("\"Squares a side\": " + quoteForMessage(answer) +
                              " is outside 1 to " + std::to_string(scene::kMaxResolution) + ".");
    }
    return WindowGround{scene::surfaceTerrain(surface, divisor, zSize, fieldX, fieldY,
                                              static_cast<std::int64_t>(std::nearbyint(squares)),
                                              mSession.fieldTerrainStep())};
}

// Writes the ground either into the open scene file as an object or to a separate .obj file. The
// ground is settled first, because both ways need it and a Cancel there ends the action before the
// destination is asked for.
void SceneFileActions::exportTerrain() {
    guarded("Export Terrain", [&] {
        auto ground = terrainOfWindow();
        if (!ground) return;
        // The question is asked only if a file is open and has a scene chosen. Otherwise the terms
        // before it make this false and the .obj dialog comes up directly.
        const bool intoFile =
            mSession.isOpen() && !mSession.sceneName().empty() &&
            dialogs().askYesNo("Put the terrain into " +
                               quoteForMessage(fileNameOf(mSession.path())) + " as the object " +
                               quoteForMessage(kTerrainName) + ", with an element of it in scene " +
                               quoteForMessage(mSession.sceneName()) +
                               "? (No saves it as a Wavefront .obj file instead.)");
        if (!intoFile) {
            const QStringList recent = mSession.recentFiles();
            const std::string suggested =
                (recent.isEmpty()
                     ? QStringLiteral("terrain.obj")
                     : QFileInfo(recent.front()).absolutePath() + QStringLiteral("/terrain.obj"))
                    .toStdString();
            const auto path = mSceneDialogs->saveObjFile(suggested);
            if (!path) return;
            // Written as it is worked out, through the writer: the text is never held whole.
            mFiles->writeFileInPieces(*path, [&](const auto& sink) {
                if (ground->field)
                    scene::writeObj(*ground->field, kTerrainName, sink);
                else
                    scene::writeMapObj(mForm2->heightMap(), ground->multiplier, ground->step,
                                       kTerrainName, sink);
            });
            // The text was streamed and not kept, so the number of points is taken from the grid,
            // or worked out from the map and the step.
            const std::size_t points =
                ground->field ? ground->field->pointCount()
                              : scene::mapTerrainPoints(mForm2->heightMap(), ground->step);
            mSession.lastResult = QStringLiteral("Terrain of %1 points saved as %2.")
                                      .arg(static_cast<qulonglong>(points))
                                      .arg(QFileInfo(QString::fromStdString(*path)).fileName());
            emit mSession.changed();
            return;
        }
        // The edit needs a whole grid, unlike the .obj way, so a map's grid is built here.
        // ground->field is moved from and must not be read after this.
        const std::optional<scene::TerrainGrid> grid =
            ground->field
                ? std::move(ground->field)
                : scene::mapTerrain(mForm2->heightMap(), ground->multiplier, ground->step);
        const std::string path = mSession.path();
        InputFile read = scene::readForEdit(path);
        const scene::An8Document file =
            scene::An8Document::parse(std::move(read.bytes), scene::sceneFileNamed(path));
        bool replace = false;
        if (scene::hasObject(file, kTerrainName)) {
            replace = dialogs().askYesNo("The scene file already has an object " +
                                         quoteForMessage(kTerrainName) + ". Replace it?");
            // No ends the action here, unlike in insertIntoScene, where No keeps the old elements
            // and numbers on: the object has one fixed name.
            if (!replace) return;
        }
        scene::SceneEdit edit = scene::addTerrain(
            file, *grid,
            scene::TerrainRequest{mSession.sceneName(), std::string(kTerrainName), replace});
        scene::SceneFiles(*mFiles, mSession.backupMode())
            .replaceUnchanged(path, read.stamp, file.bytes(), edit.bytes);
        mSession.lastResult = QStringLiteral("Terrain of %1 points put into the file.")
                                  .arg(static_cast<qulonglong>(grid->pointCount()));
        mSession.replaceDocument(scene::An8Document::parse(std::move(edit.bytes)));
    });
}

// Works out the ground of the last run without asking anything, and puts a phrase for the
// confirming question into `described`. None means there is no usable answer from a run. A flat
// field needs no answer, so it gives a grid even if no run has left one.
std::optional<scene::TerrainGrid> SceneFileActions::groundOfLastRun(std::string& described) {
    if (mForm2) {
        const auto& ran = mForm2->lastRunAnswer();
        if (!ran) return std::nullopt;
        const std::int16_t multiplier = roundToInt16(parseNumber(*ran));
        described = "the painted map × " + formatNumber(multiplier);
        // The step chosen for exports is not passed on here, so it does not take part in planting.
        return scene::mapTerrain(mForm2->heightMap(), multiplier);
    }
    const FieldInputs in = mForm1->fieldInputs();
    const AltitudeSurface surface =
        in.useZPlane && in.altitudeCreation ? in.surface : AltitudeSurface::None;
    double divisor = 0;
    double zSize = 0;
    described = "the flat field";
    if (surface != AltitudeSurface::None) {
        const auto& ran = mForm1->lastRunAnswer();
        if (!ran || !isNumeric(*ran)) return std::nullopt;
        divisor = toDouble(*ran);
        if (surface == AltitudeSurface::Sine)
            zSize = inField(FieldInputs::kZSizeLabel, [&] { return parseNumber(in.zSize); });
        // Uses the answer as it was typed, so a run with "20" ends in "over 20".
        described = "the field's " + std::string(surfaceName(surface).caption) + " over " + *ran;
    }
    const double fieldX =
        inField(FieldInputs::kFieldXLabel, [&] { return parseNumber(in.fieldX); });
    const double fieldY =
        inField(FieldInputs::kFieldYLabel, [&] { return parseNumber(in.fieldY); });
    // The number of squares a side is a constant here, where terrainOfWindow asks for it.
    return scene::surfaceTerrain(surface, divisor, zSize, fieldX, fieldY, kPlantResolution);
}

// Writes the last run's ground and its records into the scene file in one go. The steps that can
// fail on the window's contents come first, then one question names everything that will be added
// and replaced, and only a Yes reaches the write.
void SceneFileActions::plantIntoScene() {
    guarded("Plant into Scene", [&] {
        const std::string path = mSession.path();
        const std::string sceneName = mSession.sceneName();
        if (sceneName.empty()) {
            throw IndexError("the scene file " + quoteForMessage(fileNameOf(path)) +
                             " has no scene to plant into.");
        }
        std::string described;
        const auto grid = groundOfLastRun(described);
        if (!grid) {
            throw IndexError(std::string("There is no run to plant: press \"") +
                             (mForm2 ? "Generate Code!" : "Generate Field") + "\" first.");
        }
        const scene::RecordSet records =
            inField("Text1", [&] { return scene::RecordSet::parse(recordsOfWindow()); });
        // Every object stands on the ground written with it, whatever the run followed.
        const scene::RecordSet planted =
            scene::RecordSet::parse(scene::recordsOnGround(records, *grid));
        // This reading serves the question only: it finds what would be replaced. plantIntoFile is
        // given the path, not this document.
        const scene::An8Document file = scene::An8Document::parse(scene::readFile(path));
        const std::string prefix = mSession.lastPrefix;
        const std::size_t replaceable = scene::countReplaced(file, sceneName, prefix);
        const bool hasGround = scene::hasObject(file, kTerrainName);
        // Each part starts with its own space, to follow "in place of". With the ground present
        // and 3 old elements it names the file's object, then "and the scene's 3 elements". It
        // stays empty if nothing is replaced, and the question then leaves the phrase out.
        std::string replacing;
        if (hasGround) replacing += " the file's object " + quoteForMessage(kTerrainName);
        if (replaceable > 0) {
            replacing += std::string(hasGround ? " and" : "") + " the scene's " +
                         std::to_string(replaceable) +
                         (replaceable == 1 ? " element" : " elements") + " named " +
                         quoteForMessage(prefix) + " and digits";
        }
        const std::size_t count = planted.size();
        if (!dialogs().askYesNo(
                "Plant " + std::to_string(count) + (count == 1 ? " element" : " elements") +
                " named " + quoteForMessage(prefix) + " and digits into scene " +
                quoteForMessage(sceneName) + " of " + quoteForMessage(fileNameOf(path)) +
                ", standing on the ground " + quoteForMessage(kTerrainName) + " (" + described +
                ", " + std::to_string(grid->pointCount()) + " points)" +
                (replacing.empty() ? std::string() : ", in place of" + replacing) + "?"))
            return;
        // The replace flags are the very facts named in the question, so Yes agrees to both
        // replacements; there is no choice to keep the old elements, as insertIntoScene has.
        scene::PlantEdit edit = scene::plantIntoFile(
            path, *grid, scene::TerrainRequest{sceneName, std::string(kTerrainName), hasGround},
            planted, scene::InsertRequest{sceneName, prefix, replaceable > 0}, *mFiles,
            mSession.backupMode());
        mSession.lastResult = QStringLiteral("Planted %1 elements (%2%3 on) on the terrain.")
                                  .arg(static_cast<qulonglong>(edit.records.inserted))
                                  .arg(toQString(prefix))
                                  .arg(edit.records.firstNumber);
        mSession.replaceDocument(scene::An8Document::parse(std::move(edit.records.bytes)));
    });
}

}  // namespace quillow
