/*
 * Turns a list of picture names into pixmaps of one size that are fetched by index. While the
 * component is loading, the setters only store their values, so their order does not matter, and
 * loaded() then reads all the pictures through load(). Out of loading, each setter goes through
 * reload(), which runs the same load() and then calls changed(). load() works on local variables
 * and throws EReadError at the first picture that fails, so the members change only once all the
 * checks have passed.
 */
#include "image_list.h"

#include "embedded_image.h"
#include "exceptions.h"

#include <QColor>
#include <QImage>

#include <algorithm>

const PropertyTable &TImageList::classProperties()
{
    static const PropertyTable table = Properties<TImageList>()
        .integer("Width", &TImageList::width, &TImageList::setWidth)
        .integer("Height", &TImageList::height, &TImageList::setHeight)
        .strings("Pictures", &TImageList::pictureNames, &TImageList::setPictures)
        .table();
    return table;
}

namespace {

// The sixteen colours that every screen of the classic palette shows without dithering.
constexpr QRgb classicColours[] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// What is wrong with a picture's pixels, or an empty text: each pixel is either masked or
// of one of the classic colours, and some are masked, since the mask alone gives the
// picture its transparent background.
QString pixelProblem(const QImage &picture)
{
    // One 32-bit layout without premultiplied colour, so alpha and colour compare the same way
    // whatever format the picture was read in.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    bool masked = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 0) {
                masked = true;
                continue;
            }
            // The table's entries carry no alpha, so it is removed first: 0xFF800000 becomes
            // 0x800000, which is found.
            const QRgb colour = pixel & 0xFFFFFF;
            // Half-transparent pixels are refused even in a classic colour: 0x80FF0000 is reported
            // with its alpha, as #80FF0000.
            if (qAlpha(pixel) != 255 || std::find(std::begin(classicColours), std::end(classicColours), colour) == std::end(classicColours))
                return QStringLiteral("pixel %1, %2 has the colour %3, not one of the 16 classic colours")
                    .arg(x).arg(y).arg(QColor::fromRgba(pixel).name(qAlpha(pixel) == 255 ? QColor::HexRgb : QColor::HexArgb).toUpper());
        }
    }
    if (!masked)
        return QStringLiteral("has no transparent pixel: a picture needs its mask");
    return {};
}

} // namespace

QPixmap TImageList::picture(int index) const
{
    // The bound is the number of loaded pixmaps, not of names, so names stored during loading give
    // null pixmaps until load() has run.
    if (index < 0 || index >= count())
        return {};
    return m_images[std::size_t(index)];
}

void TImageList::setWidth(int w)
{
    if (isLoading())
        m_width = w;
    else
        reload(w, m_height, m_names, "Width");
}

void TImageList::setHeight(int h)
{
    if (isLoading())
        m_height = h;
    else
        reload(m_width, h, m_names, "Height");
}

void TImageList::setPictures(const QStringList &names)
{
    if (isLoading())
        m_names = names;
    else
        reload(m_width, m_height, names);
}

void TImageList::loaded()
{
    TComponent::loaded();
    load(m_width, m_height, m_names);
}

void TImageList::load(int width, int height, const QStringList &names, const char *resized)
{
    std::vector<QPixmap> images;
    const QString owner = this->owner() ? this->owner()->name() + QLatin1Char('.') : QString();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &name = names[i];
        const QString where = QStringLiteral("Error reading %1%2.Pictures[%3] \"%4\": ").arg(owner, this->name()).arg(i).arg(name);
        // all_of() is true for an empty name, hence the separate test. With only ASCII letters,
        // digits, - and _ allowed, a name cannot bring a slash or a dot into the resource path
        // below.
        const bool plainName = !name.isEmpty() && std::all_of(name.begin(), name.end(), [](QChar c) {
            const char16_t u = c.unicode();
            return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
        });
        if (!plainName)
            throw EReadError(where + QStringLiteral("not a picture name (letters, digits, - and _ only)"));
        QString error;
        const QImage image = EmbeddedImage::read(QStringLiteral(":/pictures/%1.image").arg(name), &error);
        if (image.isNull())
            throw EReadError(where + QStringLiteral("cannot be read: ") + error);
        // With 16 x 16 pictures, setting Width to 24 ends here with "the pictures are 16 x 16, not
        // 24 x 16". An empty list never enters the loop and takes any size.
        if (image.width() != width || image.height() != height) {
            // A new size that its pictures do not have is refused as that size.
            if (resized)
                throw EReadError(QStringLiteral("Error reading %1%2.%3: the pictures are %4 x %5, not %6 x %7")
                                     .arg(owner, this->name(), QLatin1String(resized))
                                     .arg(image.width()).arg(image.height()).arg(width).arg(height));
            throw EReadError(where + QStringLiteral("is %1 x %2, not %3 x %4")
                                         .arg(image.width()).arg(image.height()).arg(width).arg(height));
        }
        if (const QString problem = pixelProblem(image); !problem.isEmpty())
            throw EReadError(where + problem);
        // Enlarged only after the size and colour checks, which apply to the picture's own pixels.
        images.push_back(QPixmap::fromImage(EmbeddedImage::enlargedForScreen(image)));
    }
    m_width = width;
    m_height = height;
    // From loaded() and screenFactorChanged(), `names` is m_names itself; assigning it to itself
    // leaves it unchanged.
    m_names = names;
    m_images = std::move(images);
}

void TImageList::reload(int width, int height, const QStringList &names, const char *resized)
{
    // If this throws, changed() is not reached, so nobody is told of a change that was not made.
    load(width, height, names, resized);
    changed();
}
