// SPDX-License-Identifier: MIT
#include "imageio/heightmapimage.h"

#include "core/failure.h"
#include "heightmap/imagegrid.h"
#include "core/memorybudget.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

namespace quillow {
namespace {

std::string quotedPath(const std::string& path) {
    return quoteForMessage(path, kShownPathCharacters);
}

std::string sizeText(qint64 width, qint64 height) {
    return std::to_string(width) + " \xC3\x97 " + std::to_string(height);  // ×
}

int bytesPerPixel(QImage::Format format) {
    switch (format) {
        case QImage::Format_Grayscale8:
        case QImage::Format_Indexed8:
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
        case QImage::Format_Alpha8:
            return 1;
        case QImage::Format_Grayscale16:
            return 2;
        case QImage::Format_RGBX64:
        case QImage::Format_RGBA64:
        case QImage::Format_RGBA64_Premultiplied:
            return 8;
        default:
            return 4;
    }
}

[[noreturn]] void throwUnreadable(const QImageReader& reader, const std::string& path) {
    const std::string reason = reader.errorString().toStdString();
    switch (reader.error()) {
        case QImageReader::FileNotFoundError:
        case QImageReader::DeviceError:
            throw IoError("The height map " + quotedPath(path) + " cannot be read: " + reason +
                          ".");
        default:
            throw ConversionError("The file " + quotedPath(path) +
                                  " is not an image Quillow can read: " + reason + ".");
    }
}

}  // namespace

ImportedHeightMap importHeightMap(const std::string& path) {
    const QString file = QString::fromStdString(path);
    const QFileInfo info(file);
    if (!info.exists())
        throw IoError("The height map " + quotedPath(path) +
                      " cannot be read: there is no such file.");
    if (info.isDir())
        throw IoError("The height map " + quotedPath(path) + " cannot be read: it is a folder.");

    QImageReader reader(file);
    // The format comes from the content; a misnamed file still reads, and a non-image fails.
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!reader.canRead()) throwUnreadable(reader, path);
    if (size.isValid()) {
        if (size.isEmpty())
            throw ConversionError("The image " + quotedPath(path) + " has no pixels.");
        const double pixels = static_cast<double>(size.width()) * size.height();
        // The decoded image and the grid are held at once.
        // A 16-bit image becomes a fine map: a byte and a level a cell.
        const int perCell = reader.imageFormat() == QImage::Format_Grayscale16 ? 3 : 1;
        requireMemory(pixels * (bytesPerPixel(reader.imageFormat()) + perCell),
                      "The image " + quotedPath(path) + " of " +
                          sizeText(size.width(), size.height()) + " pixels");
    }
    // Qt's own cap on a decoded image is lower than what a large map needs; memory was checked.
    reader.setAllocationLimit(0);
    QImage image;
    if (!reader.read(&image)) throwUnreadable(reader, path);
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        throw ConversionError("The image " + quotedPath(path) + " has no pixels.");

    ImportedHeightMap imported;
    PixelKind kind = PixelKind::Grey8;
    if (image.format() == QImage::Format_Grayscale8) {
        imported.source = ImageSource::Grey8;
    } else if (image.format() == QImage::Format_Grayscale16) {
        imported.source = ImageSource::Grey16;
        kind = PixelKind::Grey16;
    } else {
        imported.source = ImageSource::Colour;
        kind = PixelKind::Argb32;
        image = std::move(image).convertToFormat(QImage::Format_RGB32);
        if (image.isNull())
            throw TooLargeError("The image " + quotedPath(path) +
                                " would need more memory to convert than is free.");
    }
    imported.map =
        gridFromRows(image.width(), image.height(), kind,
                     [&image](std::int32_t y) -> const void* { return image.constScanLine(y); });
    return imported;
}

std::string describeImport(const ImportedHeightMap& imported, const std::string& path) {
    const qint64 width = static_cast<qint64>(imported.map.maxX()) + 1;
    const qint64 height = static_cast<qint64>(imported.map.maxY()) + 1;
    std::string message =
        "Imported " + quotedPath(path) + ": " + sizeText(width, height) + " cells, ";
    switch (imported.source) {
        case ImageSource::Grey8:
            message += "8-bit greyscale, each grey level taken as the height.";
            break;
        case ImageSource::Grey16:
            message +=
                "16-bit greyscale, scaled from 0\xE2\x80\x93"
                "65535 to heights 0\xE2\x80\x93"
                "255, every level kept.";
            break;
        case ImageSource::Colour:
            message +=
                "not a greyscale image: each pixel's luminance (0.299 red + 0.587 green + "
                "0.114 blue) taken as the height.";
            break;
    }
    return message;
}

std::string encodeHeightMap(const HeightMap& map) {
    if (!map.hasGrid()) throw IndexError(noGridMessage());
    const qint64 width = static_cast<qint64>(map.maxX()) + 1;
    const qint64 height = static_cast<qint64>(map.maxY()) + 1;
    if (width > 0x7fffffff || height > 0x7fffffff)
        throw TooLargeError("A height map of " + sizeText(width, height) +
                            " cells is too large for an image.");
    const bool fine = map.isFine();
    // The image, and the encoded file beside it at most as large.
    requireMemory(static_cast<double>(width) * static_cast<double>(height) * (fine ? 4 : 2),
                  "An image of " + sizeText(width, height) + " pixels");
    QImage image(static_cast<int>(width), static_cast<int>(height),
                 fine ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
    if (image.isNull())
        throw TooLargeError("An image of " + sizeText(width, height) +
                            " pixels does not fit in memory.");
    if (fine)
        levelRowsFromGrid(map, [&image](std::int32_t y) {
            return reinterpret_cast<std::uint16_t*>(image.scanLine(y));
        });
    else
        rowsFromGrid(map, [&image](std::int32_t y) { return image.scanLine(y); });

    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Qt's default is zlib's slowest level: six times the time for a file a tenth smaller.
    writer.setQuality(70);
    if (!writer.write(image))
        throw TooLargeError("The height map's image cannot be encoded: " +
                            writer.errorString().toStdString() + ".");
    image = QImage();
    return encoded.toStdString();
}

void exportHeightMap(const HeightMap& map, const std::string& path) {
    const std::string encoded = encodeHeightMap(map);
    QSaveFile file(QString::fromStdString(path));
    const auto fail = [&](const QString& reason) {
        throw IoError("The height map cannot be written to " + quotedPath(path) + ": " +
                      reason.toStdString() + ".");
    };
    if (!file.open(QIODevice::WriteOnly)) fail(file.errorString());
    if (file.write(encoded.data(), static_cast<qint64>(encoded.size())) !=
        static_cast<qint64>(encoded.size())) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(reason);
    }
    if (!file.commit()) fail(file.errorString());
}

}  // namespace quillow
