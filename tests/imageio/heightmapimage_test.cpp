// SPDX-License-Identifier: MIT
#include "imageio/heightmapimage.h"

#include "core/failure.h"
#include "heightmap/imagegrid.h"
#include "support/expectfailure.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace quillow {
namespace {

using ::testing::HasSubstr;

// Writes image files into a temporary folder, imports them as height maps and checks the heights,
// the kind of source and the messages; then exports maps and reads them back. An image column is a
// map column and an image row a map row, so a width of 5 gives maxX 4. Failures are told apart by
// kind: Io when the path itself is at fault, Conversion when the content is. The export tests also
// look at what lies on disk afterwards, since a refused export must leave it alone. Each test has
// its own folder, which goes away with the fixture.
class HeightMapImage : public ::testing::Test {
  protected:
    std::string path(const char* name) const {
        return dir.filePath(QLatin1String(name)).toStdString();
    }
    // The format is given outright, so the file is a PNG whatever its name says. The path is
    // returned so that a call can be nested in an import.
    std::string save(const QImage& image, const char* name) const {
        const std::string file = path(name);
        EXPECT_TRUE(image.save(QString::fromStdString(file), "PNG"));
        return file;
    }

    QTemporaryDir dir;
};

// A 5 × 3 image whose pixel (x, y) is `level(x, y)`.
template <class Level>
QImage imageOf(QImage::Format format, Level level) {
    // Qt leaves the pixels of a new image unset, so `level` has to write every one it is called
    // for.
    QImage image(5, 3, format);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) level(image, x, y);
    return image;
}

TEST_F(HeightMapImage, ReadsEachKindOfPixelAsHeights) {
    struct Row {
        const char* name;
        QImage image;
        ImageSource source;
        std::uint8_t at40;  // the height of cell (4, 0)
        std::uint8_t at12;  // and of cell (1, 2)
        const char* said;
    };
    // Index 0 is blue and index 1 white, and only pixel (4, 0) is white. The expected 255 and 29
    // are therefore luminances of the colours; reading the raw indexes would give 1 and 0.
    QImage palette(5, 3, QImage::Format_Indexed8);
    palette.setColorCount(2);
    palette.setColor(0, qRgb(0, 0, 255));
    palette.setColor(1, qRgb(255, 255, 255));
    palette.fill(0);
    palette.setPixel(4, 0, 1);
    // The grey pixels hold 10 * x + y, which is 40 at (4, 0) and 12 at (1, 2). Swapped axes would
    // show, since (2, 1) holds 21.
    const Row rows[] = {
        {"8-bit grey",
         imageOf(
             QImage::Format_Grayscale8,
             [](QImage& i, int x, int y) { i.scanLine(y)[x] = static_cast<uchar>(10 * x + y); }),
         ImageSource::Grey8, 40, 12, "8-bit greyscale"},
        {"16-bit grey",
         imageOf(QImage::Format_Grayscale16,
                 [](QImage& i, int x, int y) {
                     // scanLine gives bytes, so the cast makes `x` count 16-bit pixels.
                     // Multiplying by 257 stretches a byte exactly over 16 bits: 40 becomes 10280
                     // and 255 would become 65535.
                     reinterpret_cast<quint16*>(i.scanLine(y))[x] =
                         static_cast<quint16>(257 * (10 * x + y));
                 }),
         ImageSource::Grey16, 40, 12, "16-bit greyscale, scaled"},
        {"colour",
         imageOf(QImage::Format_RGB32,
                 [](QImage& i, int x, int y) {
                     // Red only in column 4 and blue only in row 2, so (4, 0) is pure red and (1,
                     // 2) pure blue. With the usual luminance weights, 0.299 * 255 rounds to 76
                     // and 0.114 * 255 to 29.
                     i.setPixel(x, y, qRgb(255 * (x == 4), 0, 255 * (y == 2)));
                 }),
         ImageSource::Colour, 76, 29, "luminance"},
        {"palette", palette, ImageSource::Colour, 255, 29, "luminance"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = save(row.image, "kind.png");
        const ImportedHeightMap imported = importHeightMap(file);
        EXPECT_EQ(imported.source, row.source);
        // Asserted, not expected: the cells read next exist only if the size is right.
        ASSERT_EQ(imported.map.maxX(), 4);
        ASSERT_EQ(imported.map.maxY(), 2);
        EXPECT_EQ(imported.map.heightAt(4, 0), row.at40);
        EXPECT_EQ(imported.map.heightAt(1, 2), row.at12);
        EXPECT_THAT(describeImport(imported, file), HasSubstr(row.said));
        // The two escaped bytes are the multiplication sign in UTF-8.
        EXPECT_THAT(describeImport(imported, file), HasSubstr("5 \xC3\x97 3 cells"));
    }
}

TEST_F(HeightMapImage, OnePixelIsOneCell) {
    QImage image(1, 1, QImage::Format_Grayscale8);
    image.fill(200);
    const ImportedHeightMap imported = importHeightMap(save(image, "one.png"));
    EXPECT_EQ(imported.map.maxX(), 0);
    EXPECT_EQ(imported.map.maxY(), 0);
    EXPECT_EQ(imported.map.heightAt(0, 0), 200);
}

TEST_F(HeightMapImage, RefusesWhatIsNoWholeImage) {
    QImage image(300, 200, QImage::Format_Grayscale8);
    // Random pixels hardly compress, so the file stays large and a cut at half its length falls
    // within the pixel data. The fixed seed makes it the same file every time.
    std::mt19937 random(1);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.scanLine(y)[x] = static_cast<uchar>(random());
    QFile whole(QString::fromStdString(save(image, "whole.png")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // The file is closed when the lambda returns, so its bytes are on disk before the import opens
    // it.
    const auto write = [&](const char* name, const QByteArray& data) {
        QFile file(QString::fromStdString(path(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path(name);
    };
    struct Row {
        const char* name;
        std::string file;
        Failure::Kind kind;
        const char* says;
    };
    // The signature takes 8 bytes and the IHDR chunk 25, so 40 bytes hold the full header and
    // break off in the head of the next chunk. The last two rows write no file and expect Io,
    // because there is no content to judge.
    const Row rows[] = {
        {"truncated", write("cut.png", bytes.left(bytes.size() / 2)), Failure::Kind::Conversion,
         "not an image Quillow can read"},
        {"header only", write("head.png", bytes.left(40)), Failure::Kind::Conversion,
         "not an image Quillow can read"},
        {"text", write("notes.png", "just some words\n"), Failure::Kind::Conversion,
         "not an image Quillow can read"},
        {"empty", write("empty.png", {}), Failure::Kind::Conversion, "not an image"},
        {"missing", path("missing.png"), Failure::Kind::Io, "no such file"},
        {"a folder", dir.path().toStdString(), Failure::Kind::Io, "folder"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The message must also name the file. The part after the last slash is compared; for the
        // folder that is the name of the temporary folder itself.
        EXPECT_FAILURE_MSG(importHeightMap(row.file), row.kind,
                           ::testing::AllOf(HasSubstr(row.says),
                                            HasSubstr(row.file.substr(row.file.rfind('/') + 1))));
    }
}

// Qt's reader says only "Unknown error." of a damaged PNG; the message says what is wrong.
TEST_F(HeightMapImage, ADamagedPngSaysWhatIsWrong) {
    QImage image(300, 200, QImage::Format_Grayscale8);
    std::mt19937 random(2);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.scanLine(y)[x] = static_cast<uchar>(random());
    QFile whole(QString::fromStdString(save(image, "whole.png")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    // A PNG chunk starts with a 4-byte length and its type comes after, so the chunk begins 4
    // bytes before the name. Were the name not found, -1 - 4 = -5 would fail the assertion below.
    const qsizetype idat = bytes.indexOf("IDAT") - 4;
    ASSERT_GT(idat, 8);
    const auto write = [&](const char* name, QByteArray data) {
        QFile file(QString::fromStdString(path(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path(name);
    };
    // Flips one bit in a copy and leaves the stored checksum as it was, so the two no longer
    // agree. `bytes` stays whole for the next row.
    const auto flipped = [&](qsizetype at) {
        QByteArray data = bytes;
        data[at] = static_cast<char>(data[at] ^ 0x40);
        return data;
    };
    // Offsets count from the chunk's start: 8 bytes of length and type, then the data. 8 + 8 + 2 =
    // 18 lies within the width in IHDR, which begins at byte 16. idat + 30 keeps the chunk's head
    // and 22 bytes of its data, so the file ends inside the chunk.
    const struct {
        const char* name;
        std::string file;
        std::string says;
    } rows[] = {
        {"header's checksum", write("ihdr.png", flipped(8 + 8 + 2)),
         "its IHDR chunk at byte 8 fails its checksum (CRC), so the file is damaged."},
        {"data's checksum", write("idat.png", flipped(idat + 8 + 20)),
         "its IDAT chunk at byte " + std::to_string(idat) +
             " fails its checksum (CRC), so the file is damaged."},
        {"cut in its data", write("cut.png", bytes.left(idat + 30)),
         "it ends inside its IDAT chunk at byte " + std::to_string(idat) +
             "; the file is cut short."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FAILURE_MSG(importHeightMap(row.file), Failure::Kind::Conversion,
                           ::testing::EndsWith("\" is not an image Quillow can read: " + row.says));
    }
}

TEST_F(HeightMapImage, ExportImportsBackByteForByte) {
    HeightMap map;
    // 2001 by 2001 cells, as both ends count. Random bytes make it all but certain that a shifted
    // or swapped cell is noticed.
    map.recreate(2000, 2000);
    std::mt19937 random(5);
    for (const std::int32_t x : map.columns())
        for (std::uint8_t& h : map.column(x)) h = static_cast<std::uint8_t>(random());
    const std::string file = path("map.png");
    exportHeightMap(map, file);
    const QImage written(QString::fromStdString(file));
    EXPECT_EQ(written.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(written.width(), 2001);
    // x to the right, y down.
    EXPECT_EQ(written.constScanLine(7)[1999], map.heightAt(1999, 7));
    const ImportedHeightMap back = importHeightMap(file);
    EXPECT_EQ(back.source, ImageSource::Grey8);
    ASSERT_EQ(back.map.maxX(), 2000);
    ASSERT_EQ(back.map.maxY(), 2000);
    // Stops at the first column that differs and names it, instead of reporting thousands of
    // cells.
    for (const std::int32_t x : map.columns())
        ASSERT_TRUE(
            std::equal(map.column(x).begin(), map.column(x).end(), back.map.column(x).begin()))
            << "column " << x;
}

TEST_F(HeightMapImage, ExportFailsWholeAndLeavesAnExistingFile) {
    // Never given a size, so there is no cell to write. The export has to throw before it creates
    // a file, which the next check confirms.
    HeightMap none;
    EXPECT_THROW(exportHeightMap(none, path("none.png")), IndexError);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("none.png"))));
    HeightMap map;
    map.recreate(3, 3);
    EXPECT_THROW_MSG(exportHeightMap(map, path("no/such/folder/map.png")), IoError,
                     HasSubstr("no/such/folder/map.png"));
    EXPECT_TRUE(dir.isValid());
}

// The map window's "Export Height Map…" and the command line both write through this: the
// file at the end of a link is written, a dangling link's file created, the links kept; a
// FIFO, a device node (made here, as root only), a read-only or hard-linked file is refused
// and stays as it was.
TEST_F(HeightMapImage, ExportWritesThroughLinksAndRefusesWhatItMustNotReplace) {
    namespace fs = std::filesystem;
    HeightMap map;
    map.recreate(3, 3);
    const fs::path root = dir.path().toStdString();
    // The folder starts empty and the link targets are relative to the folder holding the links.
    // The first export through link.png therefore creates real/a.png, and chain.png, which leads
    // there by way of link.png, overwrites it. The steps below need that file.
    fs::create_directory(root / "real");
    ::symlink("real/a.png", (root / "link.png").c_str());
    ::symlink("link.png", (root / "chain.png").c_str());
    ::symlink("real/new.png", (root / "dangling.png").c_str());
    for (const char* name : {"link.png", "chain.png", "dangling.png"}) {
        SCOPED_TRACE(name);
        exportHeightMap(map, (root / name).string());
        // is_symlink looks at the entry itself. Had the export put a new file in the link's place,
        // the entry would be a regular file.
        EXPECT_TRUE(fs::is_symlink(root / name));
    }
    EXPECT_EQ(importHeightMap((root / "real" / "a.png").string()).map.maxX(), 3);
    EXPECT_EQ(importHeightMap((root / "real" / "new.png").string()).map.maxX(), 3);

    ::mkfifo((root / "pipe").c_str(), 0644);
    // A copy, so that taking away its write permission leaves a.png as it is. twice.png is instead
    // a second name for a.png, which raises the link count of that file to 2.
    QFile::copy(QString::fromStdString((root / "real" / "a.png").string()),
                QString::fromStdString((root / "locked.png").string()));
    ::chmod((root / "locked.png").c_str(), 0444);
    ::link((root / "real" / "a.png").c_str(), (root / "twice.png").c_str());
    struct Row {
        std::string path;
        std::string reason;
    };
    std::vector<Row> rows = {
        {(root / "pipe").string(), "it is a named pipe (FIFO), not a regular file"},
        {(root / "locked.png").string(),
         "Existing file " + (root / "locked.png").string() + " is not writable"},
        {(root / "twice.png").string(),
         "it has 2 names (hard links), and a new file in its place would part them"},
    };
    // Making a device node needs privileges and can fail even for root, for example in a
    // container. The row is added only if the node really exists.
    if (::geteuid() == 0 && ::mknod((root / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        rows.push_back({(root / "null").string(), "it is a character device, not a regular file"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        // lstat describes the entry at the path without following a link. The same inode
        // afterwards shows that no new file was moved into its place, and the same mode that its
        // type and permissions were kept.
        struct stat before {};
        ASSERT_EQ(::lstat(row.path.c_str(), &before), 0);
        EXPECT_THROW_MSG(
            exportHeightMap(map, row.path), IoError,
            "The height map cannot be written to \"" + row.path + "\": " + row.reason + ".");
        struct stat after {};
        ASSERT_EQ(::lstat(row.path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
    }
}

// A FIFO would block the reader until something wrote to it: it is refused at once.
TEST_F(HeightMapImage, ImportRefusesAFifoAtOnce) {
    // The name ends as an image's would, and the full message is compared, so the refusal has to
    // come from the type of the file. Nothing ever opens the pipe for writing, so an import that
    // tried to read it would hang the test instead of failing it.
    const std::string pipe = path("pipe.png");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    EXPECT_THROW_MSG(importHeightMap(pipe), IoError,
                     "The height map \"" + pipe +
                         "\" cannot be read: it is a named pipe (FIFO), not a regular file.");
}

}  // namespace
}  // namespace quillow
