// SPDX-License-Identifier: MIT
#include "ui/savefilewriter.h"

#include "core/failure.h"
#include "filesizelimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quillow {
namespace {

std::string contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll().toStdString();
}

TEST(SaveFileWriter, WritesTheBytesUnchangedAtAUtf8Path) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QString::fromUtf8("\xC3\xA9rable.txt"));  // érable.txt
    const std::string bytes = "\"a\xC3\xA9\"\r\n\"\"\r\n";
    SaveFileWriter writer;
    writer.writeFile(path.toStdString(), bytes);
    EXPECT_EQ(contents(path), bytes);
    writer.writeFile(path.toStdString(), "");
    EXPECT_EQ(contents(path), "");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(SaveFileWriter, FailureNamesThePathAndLeavesNoTrace) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("no/such/folder.txt").toStdString();
    SaveFileWriter writer;
    try {
        writer.writeFile(path, "x");
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const IoError& failure) {
        EXPECT_EQ(failure.what(), "The file " + quoteForMessage(path) +
                                      " could not be saved: No such file or directory.");
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(SaveFileWriter, ShortWriteKeepsTheOldFileWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("scene.txt");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("\"old\"\r\n");
    }
    SaveFileWriter writer;
    // Both below and above the size the toolkit would otherwise buffer.
    for (const std::size_t size : {std::size_t{1000}, std::size_t{100000}}) {
        SCOPED_TRACE(size);
        const testing::FileSizeLimit limit(100);
        ASSERT_TRUE(limit.active());
        try {
            writer.writeFile(path.toStdString(), std::string(size, 'x'));
            ADD_FAILURE() << "a short file was taken as saved";
        } catch (const IoError& failure) {
            EXPECT_EQ(failure.what(), "The file " + quoteForMessage(path.toStdString()) +
                                          " could not be saved: File too large.");
        }
        EXPECT_EQ(contents(path), "\"old\"\r\n");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"scene.txt"});
    }
}

}  // namespace
}  // namespace quillow
