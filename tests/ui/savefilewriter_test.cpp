// SPDX-License-Identifier: MIT
#include "ui/savefilewriter.h"

#include "core/failure.h"
#include "filesizelimit.h"
#include "support/expectfailure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace quillow {
namespace {

// An unreadable file gives "<missing>", so a file that a save removed differs from one that a save
// left empty.
std::string contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll().toStdString();
}

// Saves twice to one path, first bytes that any conversion would alter, then nothing, and reads
// the file back after each save.
TEST(SaveFileWriter, WritesTheBytesUnchangedAtAUtf8Path) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QString::fromUtf8("\xC3\xA9rable.txt"));  // érable.txt
    // CR LF pairs and a two-byte letter: translating line ends or re-encoding the text would show
    // up in the comparison below.
    const std::string bytes = "\"a\xC3\xA9\"\r\n\"\"\r\n";
    SaveFileWriter writer;
    writer.writeFile(path.toStdString(), bytes);
    EXPECT_EQ(contents(path), bytes);
    // An empty save has to leave an empty file; if it removed the file instead, contents() would
    // answer "<missing>".
    writer.writeFile(path.toStdString(), "");
    EXPECT_EQ(contents(path), "");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(SaveFileWriter, FailureNamesThePathAndLeavesNoTrace) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Neither "no" nor "such" exists, so the system's own error text has to reach the message.
    const std::string path = dir.filePath("no/such/folder.txt").toStdString();
    SaveFileWriter writer;
    EXPECT_THROW_MSG(
        writer.writeFile(path, "x"), IoError,
        "The file " + quoteForMessage(path) + " could not be saved: No such file or directory.");
    // Fails if the writer makes the missing parent folder "no" on its way to the error.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// Makes the write itself fail partway and checks that the 7 old bytes survive, which rules out
// truncating the old file in place before the new bytes are complete.
TEST(SaveFileWriter, ShortWriteKeepsTheOldFileWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("scene.txt");
    {
        // The inner block closes the file, which flushes the old bytes to disk before the limit
        // and the saves come into play.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("\"old\"\r\n");
    }
    SaveFileWriter writer;
    // Both below and above the size the toolkit would otherwise buffer.
    for (const std::size_t size : {std::size_t{1000}, std::size_t{100000}}) {
        SCOPED_TRACE(size);
        // 100 bytes is less than either size but more than the 7 bytes of the old file. The limit
        // lives for one pass of the loop, and the next size sets it again.
        const testing::FileSizeLimit limit(100);
        // Without a working limit the save would succeed and the checks below would fail for a
        // misleading reason.
        ASSERT_TRUE(limit.active());
        EXPECT_THROW_MSG(writer.writeFile(path.toStdString(), std::string(size, 'x')), IoError,
                         "The file " + quoteForMessage(path.toStdString()) +
                             " could not be saved: File too large.");
        EXPECT_EQ(contents(path), "\"old\"\r\n");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"scene.txt"});
    }
}

// Saves through a link and checks three things: the target has the new bytes, it keeps its
// permissions, and the link is still a link.
TEST(SaveFileWriter, ASymlinkReplacesItsTarget) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath("real.txt");
    const QString link = dir.filePath("link.txt");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // 0640 is neither the 0600 usual for temporary files nor the 0644 usual for new ones, so
    // finding it after the save shows that the mode was carried over.
    ASSERT_EQ(::chmod(target.toLocal8Bit().constData(), 0640), 0);
    // The link text is relative, and the system resolves it against the link's own folder, not the
    // working directory of the test.
    ASSERT_EQ(::symlink("real.txt", link.toLocal8Bit().constData()), 0);
    SaveFileWriter writer;
    writer.writeFile(link.toStdString(), "new");
    EXPECT_EQ(contents(target), "new");
    struct stat status {};
    ASSERT_EQ(::stat(target.toLocal8Bit().constData(), &status), 0);
    // The mask drops the file type bits from st_mode and keeps the permission, setuid, setgid and
    // sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // A rename onto the link's own path would have put a regular file here and left real.txt with
    // its old bytes.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QDir(dir.path())
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              (QStringList{"link.txt", "real.txt"}));
}

// A save killed after its file got a name, before that name replaced the old file, leaves
// the whole new file beside the old one. The next save to that path removes it; a save in
// progress (its file locked) and the user's own files stay.
TEST(SaveFileWriter, TheNextSaveRemovesWhatAKilledSaveLeft) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // All four files get the same bytes, so only the name and the lock can decide which of them
    // the save removes.
    const auto place = [&](const char* name) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\"left\"\r\n");
    };
    // The one file that must go: it carries the name of scene.txt with the save marker, and nobody
    // holds a lock on it.
    place(".scene.txt.quillow-Ab12Cd");
    // Same name pattern as the one above, but locked below, as during a running save.
    place(".scene.txt.quillow-InUse1");
    // Left by a save of other.txt, so a save of scene.txt has to leave it alone.
    place(".other.txt.quillow-Ab12Cd");
    // No leading dot and no marker: this could be a file of the user's own.
    place("scene.txt.Ab12Cd");
    // An flock lock belongs to the open file description, not the process. A separate open of the
    // same file therefore conflicts with this one, even though the writer runs in the same
    // process.
    const int inUse = ::open(dir.filePath(".scene.txt.quillow-InUse1").toLocal8Bit().constData(),
                             O_RDONLY | O_CLOEXEC);
    ASSERT_GE(inUse, 0);
    // LOCK_NB makes the test fail at once instead of hanging if the lock is taken. The lock has to
    // last until writeFile returns, so the descriptor is closed only after that.
    ASSERT_EQ(::flock(inUse, LOCK_EX | LOCK_NB), 0);
    SaveFileWriter writer;
    writer.writeFile(dir.filePath("scene.txt").toStdString(), "new");
    ::close(inUse);
    EXPECT_EQ(contents(dir.filePath("scene.txt")), "new");
    // Hidden files are listed too, since the leftovers start with a dot. Of the four placed files
    // only the unlocked one for scene.txt is gone.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString(),
              ".other.txt.quillow-Ab12Cd .scene.txt.quillow-InUse1 scene.txt scene.txt.Ab12Cd");
}

// ---- Saves that cannot succeed ----

// A file system mounted for one test, as root only; unmounted when the test ends.
class ScopedMount {
  public:
    // A tmpfs of `size` ("64k") at `target`.
    static std::unique_ptr<ScopedMount> tmpfs(const QString& target, const char* size) {
        const std::string options = std::string("size=") + size;
        // Mounting needs privileges. A null result tells the caller to fall back to another way of
        // making the save fail.
        if (::mount("tmpfs", target.toLocal8Bit().constData(), "tmpfs", 0, options.c_str()) != 0)
            return nullptr;
        // The constructor is private, so std::make_unique could not call it.
        return std::unique_ptr<ScopedMount>(new ScopedMount(target));
    }
    // `source` again at `target`, read-only.
    static std::unique_ptr<ScopedMount> readOnlyBind(const QString& source, const QString& target) {
        const QByteArray to = target.toLocal8Bit();
        // Linux ignores MS_RDONLY while it creates a bind mount, so the mount is made first and
        // turned read-only by a second call.
        if (::mount(source.toLocal8Bit().constData(), to.constData(), nullptr, MS_BIND, nullptr) !=
            0)
            return nullptr;
        // Owned before the second call: if the remount fails, the early return destroys the
        // object, and that undoes the first mount.
        auto mounted = std::unique_ptr<ScopedMount>(new ScopedMount(target));
        if (::mount(nullptr, to.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) !=
            0)
            return nullptr;
        return mounted;
    }
    // MNT_DETACH takes the mount out of the folder tree even while something in it is still open,
    // so the temporary folder below can be deleted.
    ~ScopedMount() { ::umount2(mTarget.constData(), MNT_DETACH); }
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

  private:
    explicit ScopedMount(const QString& target) : mTarget(target.toLocal8Bit()) {}
    QByteArray mTarget;
};

// ASSERT_TRUE needs a function that returns void, and it ends only this function. The test goes on
// and notices a missing old file through its own check of the contents.
void writeOld(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// One folder with a file in it that no failed save may touch.
struct SaveScene {
    // Declared first so that it is destroyed last: members go in reverse order, so the mounts are
    // undone before the folder that holds them is deleted.
    QTemporaryDir dir;
    QString folder;                                   // where the old file lies
    std::string old = "\" objectelement { } \"\r\n";  // its bytes
    std::string reason;                               // when not the row's own
    std::vector<std::unique_ptr<ScopedMount>> mounts;
    // Held here so that it outlasts setUp and still applies during the save; the test resets it
    // before its checks.
    std::unique_ptr<testing::FileSizeLimit> sizeLimit;
    std::string skipped;  // why the row cannot be set up here
    QString special;      // a FIFO or device node that must stay what it is

    // Built from `folder` on each call, so a row that moves `folder` also moves the checks.
    QString oldFile() const { return folder + "/scene.txt"; }
    // The test calls this for the temporary folder before setUp; a row may call it again for a
    // subfolder, which then becomes the place that is checked.
    void placeOld(const QString& in) {
        folder = in;
        QDir().mkpath(in);
        writeOld(oldFile(), old);
    }
    // Hidden brings in dot files such as a leftover of a save, and System brings in FIFOs and
    // device nodes, which a plain listing would leave out.
    QStringList entries() const {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                      QDir::System);
    }
};

struct FailedSaveRow {
    const char* name;
    // Prepares `scene` and gives the path to save at.
    std::function<std::string(SaveScene& scene)> setUp;
    const char* reason;
    std::size_t bytes = 100;
};

// GoogleTest finds this by argument-dependent lookup; without it, a failure would print the row as
// raw bytes.
void PrintTo(const FailedSaveRow& row, std::ostream* out) { *out << row.name; }

class FailedSaveRows : public ::testing::TestWithParam<FailedSaveRow> {};

// Runs each row the same way: place the old file, let setUp build the obstacle and give the path,
// save, then compare message, old bytes and folder listing. A row may move the folder, replace the
// reason or ask to be skipped.
TEST_P(FailedSaveRows, NameThePathAndReasonAndLeaveTheOldFile) {
    SaveScene scene;
    ASSERT_TRUE(scene.dir.isValid());
    scene.placeOld(scene.dir.path());
    const std::string path = GetParam().setUp(scene);
    if (!scene.skipped.empty()) GTEST_SKIP() << scene.skipped;
    // Checks the setup itself, so that a later mismatch can be blamed on the save.
    ASSERT_EQ(contents(scene.oldFile()), scene.old);
    // Taken after setUp, so the pipes, links and subfolders of the row count as present before the
    // save.
    const QStringList entriesBefore = scene.entries();
    // The scene's reason wins when set: "OnAFullDisk" without a mount expects "File too large"
    // instead of the row's "No space left on device".
    const std::string reason = scene.reason.empty() ? GetParam().reason : scene.reason;

    SaveFileWriter writer;
    EXPECT_THROW_MSG(writer.writeFile(path, std::string(GetParam().bytes, 'x')), IoError,
                     "The file " + quoteForMessage(path, kShownPathCharacters) +
                         " could not be saved: " + reason + ".");
    scene.sizeLimit.reset();
    if (!scene.special.isEmpty()) {
        struct stat status {};
        // lstat neither follows a link nor opens the node. Opening a FIFO for reading could block,
        // since nobody writes to it.
        ASSERT_EQ(::lstat(scene.special.toLocal8Bit().constData(), &status), 0);
        EXPECT_FALSE(S_ISREG(status.st_mode));
    }
    EXPECT_EQ(contents(scene.oldFile()), scene.old);
    EXPECT_EQ(scene.entries(), entriesBefore);
}

// Decides how two rows get their failure: root can mount file systems, others depend on
// permissions or a size limit.
const bool kRoot = ::geteuid() == 0;

INSTANTIATE_TEST_SUITE_P(
    Paths, FailedSaveRows,
    ::testing::Values(
        FailedSaveRow{"IsAFolder", [](SaveScene& s) { return s.folder.toStdString(); },
                      "Filename refers to a directory"},
        FailedSaveRow{"IsAFifo",
                      [](SaveScene& s) {
                          s.special = s.folder + "/pipe";
                          ::mkfifo(s.special.toLocal8Bit().constData(), 0644);
                          return s.special.toStdString();
                      },
                      "it is a named pipe (FIFO), not a regular file"},
        FailedSaveRow{"IsASymlinkToAFifo",
                      [](SaveScene& s) {
                          // `special` names the pipe while the path to save is the link, so the
                          // message has to describe what the link leads to.
                          s.special = s.folder + "/pipe";
                          ::mkfifo(s.special.toLocal8Bit().constData(), 0644);
                          ::symlink("pipe", (s.folder + "/link").toLocal8Bit().constData());
                          return (s.folder + "/link").toStdString();
                      },
                      "it is a named pipe (FIFO), not a regular file"},
        // The node of /dev/null, made where no other test can suffer from its loss.
        FailedSaveRow{"IsACharacterDevice",
                      [](SaveScene& s) {
                          s.special = s.folder + "/null";
                          // Making a device node usually takes root, so a refusal skips the row
                          // instead of failing it.
                          if (::mknod(s.special.toLocal8Bit().constData(), S_IFCHR | 0666,
                                      makedev(1, 3)) != 0)
                              s.skipped = "no device node can be made here";
                          return s.special.toStdString();
                      },
                      "it is a character device, not a regular file"},
        FailedSaveRow{"InAMissingFolder",
                      [](SaveScene& s) { return (s.folder + "/missing/scene.txt").toStdString(); },
                      "No such file or directory"},
        // Root passes every permission check; a read-only mount refuses root too.
        FailedSaveRow{"WithoutPermission",
                      [](SaveScene& s) {
                          const QString locked = s.folder + "/locked";
                          if (!kRoot) {
                              // Before the chmod, because mode 0555 then stops this user from
                              // creating files in the folder.
                              s.placeOld(locked);
                              ::chmod(locked.toLocal8Bit().constData(), 0555);
                              return (locked + "/scene.txt").toStdString();
                          }
                          // As root, the temporary folder is mounted onto its own subfolder, so
                          // locked/scene.txt and scene.txt are one file reached by two paths.
                          QDir().mkdir(locked);
                          auto mount = ScopedMount::readOnlyBind(s.folder, locked);
                          if (!mount) s.skipped = "no read-only bind mount, though root";
                          // Keeps the mount alive after setUp returns. It may be null here, but
                          // then the row is skipped before the save.
                          s.mounts.push_back(std::move(mount));
                          s.folder = locked;  // the same old file, seen through the mount
                          s.reason = "Existing file " + (locked + "/scene.txt").toStdString() +
                                     " is not writable";
                          return (locked + "/scene.txt").toStdString();
                      },
                      "Permission denied"},
        FailedSaveRow{
            "WithALineBreak",
            [](SaveScene& s) { return (s.folder + "/scene.txt\nother.txt").toStdString(); },
            "the path holds a line break"},
        FailedSaveRow{"WithACarriageReturn",
                      [](SaveScene& s) { return (s.folder + "/scene.txt\r").toStdString(); },
                      "the path holds a line break"},
        FailedSaveRow{"WithANul",
                      [](SaveScene& s) {
                          // Passed on as a C string, this path would end at the NUL and name the
                          // real scene.txt, so the writer has to refuse it and not cut it. The NUL
                          // is built by count because it would end a literal.
                          return (s.folder + "/scene.txt").toStdString() + std::string(1, '\0') +
                                 "x";
                      },
                      "the path holds a control character"},
        FailedSaveRow{"VeryLongName",
                      [](SaveScene& s) {
                          // Far above the 255 bytes that common Linux file systems allow for one
                          // name.
                          return (s.folder + "/" + QString(5000, QLatin1Char('a'))).toStdString();
                      },
                      "File name too long"},
        FailedSaveRow{"VeryLongPath",
                      [](SaveScene& s) {
                          // Each part is 99 characters plus a slash, so no single name is too
                          // long; only the whole path, at 5000 or more, passes Linux's limit of
                          // 4096. The folders are not created.
                          QString path = s.folder;
                          while (path.size() < 5000) path += "/" + QString(99, QLatin1Char('d'));
                          return (path + "/scene.txt").toStdString();
                      },
                      "File name too long"},
        // A 64 KB file system as root; elsewhere a file size limit does the same to the write.
        FailedSaveRow{"OnAFullDisk",
                      [](SaveScene& s) {
                          const QString small = s.folder + "/small";
                          QDir().mkdir(small);
                          // Null both without root and when the mount is refused, and either case
                          // takes the size limit below.
                          auto mount = kRoot ? ScopedMount::tmpfs(small, "64k") : nullptr;
                          // After the mount, which would otherwise hide the old file beneath it.
                          s.placeOld(small);
                          if (mount) {
                              s.mounts.push_back(std::move(mount));
                          } else {
                              // 64 * 1024 is 65536 bytes and the row saves 200 * 1024, or 204800,
                              // so the write runs into the limit here just as it fills the small
                              // file system.
                              s.sizeLimit = std::make_unique<testing::FileSizeLimit>(64 * 1024);
                              s.reason = "File too large";
                          }
                          return (small + "/scene.txt").toStdString();
                      },
                      "No space left on device", 200 * 1024}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillow
