// Pictures kept in the executable as the pixels Qt draws from: made at build time from their
// XPM sources (tools/embed_picture.cpp), so that starting the program decodes no picture; and
// enlarged for the window's device factor.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace EmbeddedImage {

// The layout of an embedded picture: four 32-bit words in the machine's byte order (the
// build's machine is the program's), "PXL1", width, height and Qt's image format, then the
// rows of pixels, 4 bytes each, top row first.
inline constexpr char magic[4] = {'P', 'X', 'L', '1'};
// Premultiplied ARGB: what Qt's raster pixmaps hold, so making a pixmap converts nothing.
inline constexpr QImage::Format format = QImage::Format_ARGB32_Premultiplied;

QByteArray encode(const QImage &image);
// The picture embedded at `path` (":/pictures/flask.image"), or a null image with `error`
// saying why it cannot be read.
QImage read(const QString &path, QString *error);

// A picture enlarged for the primary screen's factor by repeating its pixels, so that the
// classic colours and the one-bit mask stay exact: each pixel becomes a block of whole pixels
// at a whole factor. Between whole factors the blocks differ by one pixel (at 1.5, one and
// two pixels in turn), which keeps every edge sharp where a smooth enlargement would blur each
// line of a 16-colour picture across two pixels of mixed colours. The result's device pixel
// ratio is the factor, so it still measures its design size in the window's own units.
QImage enlargedForScreen(const QImage &picture);
// The same for a given factor, taken into the plausible range: whatever factor Qt ends up
// with, a picture takes at most DeviceScale::HighestFactor squared times its own pixels. A
// factor below the range, or one that is not a number, leaves it as drawn.
QImage enlarged(const QImage &picture, double factor);

} // namespace EmbeddedImage
