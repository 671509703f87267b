// Pictures kept in the executable as the pixels Qt draws from: made at build time from their
// XPM sources (tools/embed_picture.cpp), so that starting the program decodes no picture.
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

} // namespace EmbeddedImage
