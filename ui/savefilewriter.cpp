// SPDX-License-Identifier: MIT
#include "ui/savefilewriter.h"

#include "core/failure.h"

#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quillow {
namespace {

[[noreturn]] void throwNotSaved(const std::string& path, const QString& reason) {
    throw IoError("The file " + quoteForMessage(path, kShownPathCharacters) +
                  " could not be saved: " + reason.toStdString() + ".");
}

// A line break in a path is a pasted line's end, not part of a name the user meant, and the
// system would cut a path at a NUL and write to another file.
void requireNoControlCharacters(const std::string& path) {
    for (const char c : path) {
        if (c == '\n' || c == '\r')
            throwNotSaved(path, QStringLiteral("the path holds a line break"));
    }
    for (const char c : path) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code == 0x7f)
            throwNotSaved(path, QStringLiteral("the path holds a control character"));
    }
}

}  // namespace

void SaveFileWriter::writeFile(const std::string& path, std::string_view bytes) {
    // Cancel at the path prompt gives the empty text.
    if (path.empty()) throwNotSaved(path, QStringLiteral("no path was given"));
    requireNoControlCharacters(path);
    QSaveFile file(QString::fromStdString(path));
    // Unbuffered, so that a short write shows in write()'s count: with the buffer, Qt 6.4's
    // commit() can report success for a file its final flush left short.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throwNotSaved(path, file.errorString());
    const auto size = static_cast<qint64>(bytes.size());
    errno = 0;
    const qint64 written = file.write(bytes.data(), size);
    if (written != size) {
        // A full disk or a size limit ends the write short with no error of QFileDevice's
        // own, and commit() would then keep the shortened file; the reason is in errno.
        const int cause = errno;
        QString reason = file.errorString();
        if (file.error() == QFileDevice::NoError) {
            reason = cause != 0 ? QString::fromLocal8Bit(std::strerror(cause))
                                : QStringLiteral("only %1 of %2 bytes could be written")
                                      .arg(std::max<qint64>(written, 0))
                                      .arg(size);
        }
        file.cancelWriting();
        throwNotSaved(path, reason);
    }
    if (!file.commit()) throwNotSaved(path, file.errorString());
}

}  // namespace quillow
