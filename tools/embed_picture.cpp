// embed_picture: turns an XPM picture into the pixels that the program embeds, so that the
// program decodes no picture when it starts (layer/look/embedded_image.h has the layout).
//
//   embed_picture IN.xpm OUT.image
//
// A picture that cannot be read fails the build, naming the file.

#include "embedded_image.h"

#include <QSaveFile>
#include <QImageReader>
#include <QTextStream>

int main(int argc, char **argv)
{
    QTextStream err(stderr);
    if (argc != 3) {
        err << "usage: embed_picture IN.xpm OUT.image\n";
        return 2;
    }
    const QString in = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    // XPM and nothing else, as the program's pictures are.
    QImageReader reader(in, "xpm");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull()) {
        err << in << ": cannot be read: " << reader.errorString() << "\n";
        return 1;
    }
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(EmbeddedImage::encode(image)) < 0 || !file.commit()) {
        err << out << ": cannot be written: " << file.errorString() << "\n";
        return 1;
    }
    return 0;
}
