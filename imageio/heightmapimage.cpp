// SPDX-License-Identifier: MIT
#include "imageio/heightmapimage.h"

#include "core/atomicfile.h"
#include "core/failure.h"
#include "core/fileinput.h"
#include "heightmap/imagegrid.h"
#include "core/memorybudget.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quillow {
namespace {

// Reads image files into height maps and writes height maps as PNG. Import loads the whole file
// into memory, takes the size from the header to check the memory needed, decodes, and hands the
// pixel rows to the grid builder as one of three pixel kinds. When decoding fails, the file is
// walked again chunk by chunk to find a more exact reason. Export checks the grid, opens the
// target, encodes and then commits, so the steps must stay in that order for a failure to leave no
// half-written file.
std::string quotedPath(const std::string& path) {
    return quoteForMessage(path, kShownPathCharacters);
}

std::string sizeText(qint64 width, qint64 height) {
    return std::to_string(width) + " \xC3\x97 " + std::to_string(height);  // ×
}

// Used to estimate memory before decoding. Formats not listed count as four bytes, and one-bit
// images count as a full byte, which errs on the high side.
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

// Each byte is widened before its shift, because a first byte of 0x80 or more shifted by 24 would
// not fit a signed int. The bytes 0, 0, 1, 2 give 258.
std::uint32_t bigEndian(const unsigned char* b) {
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           std::uint32_t{b[3]};
}

// What is wrong with a PNG file that Qt's reader refuses without saying why: a chunk cut
// short or one whose checksum does not match, the first one found; none when every chunk up
// to the end is whole.
std::optional<std::string> pngFault(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    // The length 8 is given explicitly so that the literal's closing zero is left out. For a file
    // that is no PNG nothing is returned, and the caller keeps Qt's own reason.
    if (file.read(8) != QByteArray(kSignature, 8)) return std::nullopt;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        // Taken before the header is read, so that messages name the byte where the chunk begins.
        const qint64 at = file.pos();
        unsigned char head[8];
        const qint64 got = file.read(reinterpret_cast<char*>(head), 8);
        if (got == 0) return "it ends before its IEND chunk; the file is cut short";
        if (got < 8) return "it ends inside a chunk's header at byte " + std::to_string(at);
        // The length counts the chunk's data only, not its type or the checksum after it.
        const std::uint32_t length = bigEndian(head);
        std::string type(reinterpret_cast<const char*>(head + 4), 4);
        // Bytes that are not letters are replaced, since a damaged type could otherwise put
        // control characters or broken UTF-8 into the message.
        for (char& c : type)
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) c = '?';
        const std::string chunk = "its " + type + " chunk at byte " + std::to_string(at);
        if (length > 0x7FFFFFFFu) return chunk + " gives a length of more than 2^31 - 1 bytes";
        // PNG's checksum covers the type and the data but not the length, so it starts from the
        // four type bytes.
        uLong crc = crc32(0L, head + 4, 4);
        // Read in pieces of at most 64 KiB, so a false length in a damaged file costs no large
        // allocation. A chunk of 150000 bytes takes reads of 65536, 65536 and 18928.
        for (std::uint32_t left = length; left > 0;) {
            const auto want = static_cast<qint64>(std::min<std::size_t>(left, buffer.size()));
            const qint64 read = file.read(buffer.data(), want);
            if (read <= 0) return "it ends inside " + chunk + "; the file is cut short";
            crc =
                crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(read));
            left -= static_cast<std::uint32_t>(read);
        }
        unsigned char stored[4];
        if (file.read(reinterpret_cast<char*>(stored), 4) != 4)
            return "it ends inside " + chunk + "; the file is cut short";
        if (bigEndian(stored) != static_cast<std::uint32_t>(crc))
            return chunk + " fails its checksum (CRC), so the file is damaged";
        if (type == "IEND") return std::nullopt;
    }
}

[[noreturn]] void throwUnreadable(const QImageReader& reader, const std::string& path) {
    std::string reason = reader.errorString().toStdString();
    // Qt's PNG reader gives "Unknown error" for every fault of the file's data.
    if (reader.error() == QImageReader::UnknownError ||
        reader.error() == QImageReader::InvalidDataError) {
        // Replaces Qt's text only when a fault is found; otherwise the reader's reason stands.
        if (auto fault = pngFault(QString::fromStdString(path))) reason = std::move(*fault);
    }
    // A missing file or a failing device is an input error; every other reader error means that
    // the content could not be understood as an image.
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

    // Read as every input is, so that a FIFO or a device is refused at once.
    std::string bytes = readInputFile(path, "The height map " + quotedPath(path)).bytes;
    // fromRawData does not copy, so the string must stay alive and unchanged while the reader
    // works. Declared before the array, buffer and reader, it is destroyed after them.
    QByteArray content =
        QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer device(&content);
    device.open(QIODevice::ReadOnly);
    QImageReader reader(&device);
    // The format comes from the content; a misnamed file still reads, and a non-image fails.
    reader.setDecideFormatFromContent(true);
    // Asked for before decoding, so that the memory check can refuse a huge image from its header
    // alone. A format that does not tell its size gives an invalid one; the check is then skipped,
    // and the decoded image is tested for pixels further down.
    const QSize size = reader.size();
    if (!reader.canRead()) throwUnreadable(reader, path);
    if (size.isValid()) {
        if (size.isEmpty())
            throw ConversionError("The image " + quotedPath(path) + " has no pixels.");
        const double pixels = static_cast<double>(size.width()) * size.height();
        // The decoded image and the grid are held at once.
        // A 16-bit image becomes a fine map: a byte and a level a cell.
        const int perCell = reader.imageFormat() == QImage::Format_Grayscale16 ? 3 : 1;
        // A 16-bit grey image of 1000 by 1000 pixels counts two bytes for the image and three for
        // the grid, 5 MB in all; an 8-bit grey one counts 2 MB.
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
    // Judged by the decoded image's format, not by the one the header announced, because the rows
    // passed on must match the pixel kind exactly.
    if (image.format() == QImage::Format_Grayscale8) {
        imported.source = ImageSource::Grey8;
    } else if (image.format() == QImage::Format_Grayscale16) {
        imported.source = ImageSource::Grey16;
        kind = PixelKind::Grey16;
    } else {
        imported.source = ImageSource::Colour;
        kind = PixelKind::Argb32;
        // Brings palettes, transparency and other layouts to the one 32-bit layout that the Argb32
        // kind reads. Moving the image in lets Qt reuse its memory where it can, instead of
        // holding two copies.
        image = std::move(image).convertToFormat(QImage::Format_RGB32);
        if (image.isNull())
            throw TooLargeError("The image " + quotedPath(path) +
                                " would need more memory to convert than is free.");
    }
    // constScanLine gives the rows without making QImage detach its data. The pointers belong to
    // the image, which outlives the call.
    imported.map =
        gridFromRows(image.width(), image.height(), kind,
                     [&image](std::int32_t y) -> const void* { return image.constScanLine(y); });
    return imported;
}

std::string describeImport(const ImportedHeightMap& imported, const std::string& path) {
    // Widened before adding one, so that the largest possible last cell does not overflow.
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
    // QImage takes its sides as int, and the casts below rely on this limit.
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
    // The grid is written directly into the image, a row at a time through scanLine, because
    // QImage pads its rows to four bytes: a byte image 5 wide has rows 8 bytes apart.
    if (fine)
        levelRowsFromGrid(map, [&image](std::int32_t y) {
            return reinterpret_cast<std::uint16_t*>(image.scanLine(y));
        });
    else
        rowsFromGrid(map, [&image](std::int32_t y) { return image.scanLine(y); });

    return encodePng(std::move(image), "height map");
}

std::string encodePng(QImage&& image, std::string_view what) {
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Qt's default is zlib's slowest level: six times the time for a file a tenth smaller.
    writer.setQuality(70);
    if (!writer.write(image))
        throw TooLargeError("The " + std::string(what) + "'s image cannot be encoded: " +
                            writer.errorString().toStdString() + ".");
    // The pixels are released before the encoded bytes are copied into the string, so that the
    // image and two copies of the file are not held together. This is why the image is taken by
    // rvalue reference.
    image = QImage();
    return encoded.toStdString();
}

void exportHeightMap(const HeightMap& map, const std::string& path) {
    // Tested first, so that a map without a grid fails before the target is touched.
    if (!map.hasGrid()) throw IndexError(noGridMessage());
    // The target is checked before the image is encoded; the encoded bytes then go through
    // the program's one writer.
    try {
        AtomicFile file(path);
        const std::string encoded = encodeHeightMap(map);
        file.write(encoded);
        file.commit();
    } catch (const NotSavedError& error) {
        // Only failures to save are reworded with the path; other kinds, such as an image too
        // large for memory, pass through as they are.
        throw IoError("The height map cannot be written to " + quotedPath(path) + ": " +
                      error.reason() + ".");
    }
}

}  // namespace quillow
