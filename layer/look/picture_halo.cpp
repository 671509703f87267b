/*
 * Decides when pictures need a white halo and builds it from the picture's own alpha, keeping
 * results in Qt's pixmap cache so that redrawing can skip the pixel loops.
 */
#include "picture_halo.h"

#include "desktop_colors.h"

#include <QImage>
#include <QPainter>
#include <QPixmapCache>

#include <cmath>

namespace PictureHalo {

bool wanted(const QColor &background)
{
    return DesktopColors::highContrast() &&
           DesktopColors::contrast(background, Qt::white) > DesktopColors::contrast(background, Qt::black);
}

QPixmap withHalo(const QPixmap &picture)
{
    if (picture.isNull())
        return picture;
    const QString key = QStringLiteral("halo:%1").arg(picture.cacheKey());
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    const double factor = picture.devicePixelRatio();
    // At least one device pixel; a factor of 1.5 rounds to 2.
    const int r = std::max(1, int(std::lround(Width * factor)));
    const QImage source = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The picture's cover grown by r pixels every way, in white, the picture over it.
    QImage halo(source.width() + 2 * r, source.height() + 2 * r, QImage::Format_ARGB32_Premultiplied);
    halo.fill(Qt::transparent);
    for (int y = 0; y < halo.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(halo.scanLine(y));
        for (int x = 0; x < halo.width(); ++x) {
            int alpha = 0;
            // Halo pixel x lies over source pixel x - r, so its neighbours within r are x - 2r to
            // x: with r = 1, x = 5 reads 3 to 5.
            for (int sy = std::max(0, y - 2 * r); sy <= std::min(source.height() - 1, y) && alpha < 255; ++sy) {
                const auto *from = reinterpret_cast<const QRgb *>(source.constScanLine(sy));
                for (int sx = std::max(0, x - 2 * r); sx <= std::min(source.width() - 1, x); ++sx)
                    alpha = std::max(alpha, qAlpha(from[sx]));
            }
            // Premultiplied white: the colour channels equal the alpha.
            row[x] = qRgba(alpha, alpha, alpha, alpha);
        }
    }
    {
        QPainter p(&halo);
        p.drawImage(r, r, source);
    }
    // Set only after painting, so that the offset r above counts device pixels.
    halo.setDevicePixelRatio(factor);
    QPixmap result = QPixmap::fromImage(halo);
    QPixmapCache::insert(key, result);
    return result;
}

} // namespace PictureHalo
