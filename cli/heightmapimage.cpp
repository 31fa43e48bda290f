// SPDX-License-Identifier: MIT
#include "cli/heightmapimage.h"

#include "core/failure.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

namespace quillow::cli {

// Reads an image file through Qt and makes each pixel's grey value, 0 to 255, the height of one
// map point.
void readHeightMapImage(const std::string& path, HeightMap& map) {
    const QString name = QString::fromStdString(path);
    const std::string shown = quoteForMessage(path, kShownPathCharacters);
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw IoError("The file " + shown +
                      " could not be read: " + file.errorString().toStdString() + ".");
    // The reader uses the file opened above, so failing to open it and failing to decode it give
    // different errors.
    QImageReader reader(&file);
    QImage image = reader.read();
    if (image.isNull())
        throw ConversionError("The file " + shown + " is not an image that can be read: " +
                              reader.errorString().toStdString() + ".");
    if (image.format() != QImage::Format_Grayscale8)
        image = image.convertToFormat(QImage::Format_Grayscale8);
    HeightMap read;
    // Takes the highest indices, not counts: 65 pixels across give x from 0 to 64.
    read.recreate(image.width() - 1, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) read.setHeight(x, y, row[x]);
    }
    // Filled apart and moved in last, so a failure leaves the caller's map as it was.
    map = std::move(read);
}

}  // namespace quillow::cli
