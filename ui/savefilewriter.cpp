// SPDX-License-Identifier: MIT
#include "ui/savefilewriter.h"

#include "core/failure.h"

#include <QSaveFile>

namespace quillow {
namespace {

[[noreturn]] void throwNotSaved(const std::string& path, const QString& reason) {
    throw IoError("The file " + quoteForMessage(path) +
                  " could not be saved: " + reason.toStdString() + ".");
}

}  // namespace

void SaveFileWriter::writeFile(const std::string& path, std::string_view bytes) {
    // Cancel at the path prompt gives the empty text.
    if (path.empty()) throwNotSaved(path, QStringLiteral("no path was given"));
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) throwNotSaved(path, file.errorString());
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(bytes.data(), size) != size) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throwNotSaved(path, reason);
    }
    if (!file.commit()) throwNotSaved(path, file.errorString());
}

}  // namespace quillow
