// icon_enlarge: makes the theme icons from the program's small icon, and checks them.
//
//   icon_enlarge make  SOURCE OUT.png SIZE   writes SOURCE as a SIZE x SIZE PNG
//   icon_enlarge check SOURCE IMAGE.png SIZE checks that IMAGE is that PNG
//
// The icon is drawn pixel by pixel, so it is only ever enlarged by a whole factor,
// every source pixel becoming a square block of equal pixels: no smoothing, no blur.
// "check" compares every pixel of IMAGE with the source pixel it must come from.

#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <QString>

#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "icon_enlarge: %s\n", qUtf8Printable(message));
    return 1;
}

bool readImage(const QString &path, QImage &image, QString &error)
{
    QImageReader reader(path);
    image = reader.read();
    if (image.isNull()) {
        error = QStringLiteral("cannot read %1: %2").arg(path, reader.errorString());
        return false;
    }
    image = image.convertToFormat(QImage::Format_ARGB32);
    return true;
}

// The whole factor that takes the square source to size, or 0 if there is none.
int factorFor(const QImage &source, int size)
{
    if (source.width() != source.height() || size <= 0 || size % source.width() != 0)
        return 0;
    return size / source.width();
}

// Pixels that are fully transparent are equal whatever colour they carry.
bool samePixel(QRgb a, QRgb b)
{
    if (qAlpha(a) == 0 && qAlpha(b) == 0)
        return true;
    return a == b;
}

int make(const QImage &source, const QString &out, int size)
{
    const int factor = factorFor(source, size);
    if (factor == 0)
        return fail(QStringLiteral("%1x%2 cannot be enlarged to %3x%3 by a whole factor")
                        .arg(source.width()).arg(source.height()).arg(size));
    const QImage enlarged = source.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1: %2").arg(out, file.errorString()));
    QImageWriter writer(&file, "png");
    if (!writer.write(enlarged))
        return fail(QStringLiteral("cannot write %1: %2").arg(out, writer.errorString()));
    if (!file.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(out, file.errorString()));
    return 0;
}

int check(const QImage &source, const QString &path, int size)
{
    QImageReader reader(path);
    if (reader.format() != "png")
        return fail(QStringLiteral("%1 is not a PNG image").arg(path));
    QImage image;
    QString error;
    if (!readImage(path, image, error))
        return fail(error);
    if (image.width() != size || image.height() != size)
        return fail(QStringLiteral("%1 is %2x%3, not %4x%4").arg(path).arg(image.width()).arg(image.height()).arg(size));
    const int factor = factorFor(source, size);
    if (factor == 0)
        return fail(QStringLiteral("%1x%1 is no whole enlargement of the source").arg(size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb expected = source.pixel(x / factor, y / factor);
            const QRgb actual = image.pixel(x, y);
            if (!samePixel(expected, actual))
                return fail(QStringLiteral("%1: pixel (%2, %3) is #%4, the source's (%5, %6) is #%7")
                                .arg(path).arg(x).arg(y).arg(actual, 8, 16, QLatin1Char('0'))
                                .arg(x / factor).arg(y / factor).arg(expected, 8, 16, QLatin1Char('0')));
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 5)
        return fail(QStringLiteral("usage: icon_enlarge make|check SOURCE IMAGE.png SIZE"));
    const QString command = QString::fromLocal8Bit(argv[1]);
    const QString sourcePath = QString::fromLocal8Bit(argv[2]);
    const QString imagePath = QString::fromLocal8Bit(argv[3]);
    bool isNumber = false;
    const int size = QString::fromLocal8Bit(argv[4]).toInt(&isNumber);
    if (!isNumber)
        return fail(QStringLiteral("the size must be a number"));
    QImage source;
    QString error;
    if (!readImage(sourcePath, source, error))
        return fail(error);
    if (command == QLatin1String("make"))
        return make(source, imagePath, size);
    if (command == QLatin1String("check"))
        return check(source, imagePath, size);
    return fail(QStringLiteral("unknown command %1").arg(command));
}
