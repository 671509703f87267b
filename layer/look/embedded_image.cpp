/*
 * Turns an image into a self-describing block of bytes and back, and enlarges the result by whole
 * repeated pixels. The writing and reading halves share one 16-byte header and one pixel format,
 * so a change to either must be made in both and the stored pictures made again. Reading checks
 * the header against the resource's size before it copies a pixel. Enlarging is a separate step on
 * the image already read.
 */
#include "embedded_image.h"

#include "device_scale.h"

#include <QGuiApplication>
#include <QResource>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct Header {
    char magic[4];
    quint32 width, height, format;
};
// The struct is copied to and from the bytes as it stands, so padding would shift the pixels that
// follow it.
static_assert(sizeof(Header) == 16);

// Far beyond any picture of the program; it keeps width * height * 4 well inside an int.
constexpr quint32 largestSide = 4096;

} // namespace

QByteArray EmbeddedImage::encode(const QImage &image)
{
    const QImage pixels = image.convertToFormat(format);
    Header header{};
    std::memcpy(header.magic, magic, sizeof magic);
    header.width = quint32(pixels.width());
    header.height = quint32(pixels.height());
    header.format = quint32(format);
    QByteArray out(reinterpret_cast<const char *>(&header), sizeof header);
    // Row by row, so that no padding at a row's end could get in; a null image gives a header
    // alone, which read() refuses for its zero sides.
    for (int y = 0; y < pixels.height(); ++y)
        out.append(reinterpret_cast<const char *>(pixels.constScanLine(y)), qsizetype(pixels.width()) * 4);
    return out;
}

// `error` must point to a string; it is written only on the failures found here.
QImage EmbeddedImage::read(const QString &path, QString *error)
{
    const QResource resource(path);
    if (!resource.isValid()) {
        *error = QStringLiteral("no such picture");
        return {};
    }
    // Stored uncompressed (the build says so); a compressed one would need a copy first.
    if (resource.compressionAlgorithm() != QResource::NoCompression) {
        *error = QStringLiteral("stored compressed");
        return {};
    }
    const qint64 size = resource.size();
    Header header{};
    if (size < qint64(sizeof header)) {
        *error = QStringLiteral("too short for a picture");
        return {};
    }
    // Copied out, not cast in place, as the data may not be aligned for the 32-bit fields.
    std::memcpy(&header, resource.data(), sizeof header);
    if (std::memcmp(header.magic, magic, sizeof magic) != 0 || header.format != quint32(format)) {
        *error = QStringLiteral("not a picture made by the build");
        return {};
    }
    // The size must match exactly: 32 x 32 pixels need 16 + 4096 = 4112 bytes. The sides are
    // checked first, and the product is taken in 64 bits.
    if (header.width == 0 || header.height == 0 || header.width > largestSide || header.height > largestSide
        || size != qint64(sizeof header) + qint64(header.width) * header.height * 4) {
        *error = QStringLiteral("its size does not match its pixels");
        return {};
    }
    // One copy into an image of Qt's own (resource data need not be aligned as a QImage's
    // rows must be); nothing is decoded.
    QImage image(int(header.width), int(header.height), format);
    const uchar *rows = resource.data() + sizeof header;
    const qsizetype rowBytes = qsizetype(header.width) * 4;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), rows + y * rowBytes, std::size_t(rowBytes));
    return image;
}

QImage EmbeddedImage::enlarged(const QImage &picture, double factor)
{
    // Written as a negation so that NaN, for which every comparison is false, also returns here.
    if (picture.isNull() || !(factor > DeviceScale::LowestFactor))
        return picture;
    factor = std::min(factor, DeviceScale::HighestFactor);
    // At 1.5, 32 pixels become 48, which at a ratio of 1.5 measure 32 units again.
    const QSize size(int(std::lround(picture.width() * factor)), int(std::lround(picture.height() * factor)));
    QImage out = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    out.setDevicePixelRatio(factor);
    return out;
}

QImage EmbeddedImage::enlargedForScreen(const QImage &picture)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return enlarged(picture, screen ? screen->devicePixelRatio() : 1.0);
}
