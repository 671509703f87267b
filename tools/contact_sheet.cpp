// contact_sheet: renders pictures enlarged side by side into one PNG so
// they can be checked by eye.
//
//   contact_sheet OUT.png FILE.xpm...
//
// Every picture is scaled 8x with nearest-neighbour sampling and drawn over
// a checkerboard, so transparent pixels stay visible; its file name is
// written underneath.

#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>
#include <QTextStream>

namespace {

// Checker equals Scale, so each checkerboard square covers exactly one source pixel: a 16x16
// picture becomes 128x128 with 16 squares each way.
constexpr int Scale = 8;
constexpr int Margin = 16;
constexpr int Checker = 8;
constexpr int LabelHeight = 24;

struct Entry {
    QString name;
    QImage image;
};

void drawCheckerboard(QPainter &painter, const QRect &area)
{
    // Without the matching restore, this clip would stay on the painter and cut off the file name,
    // which is drawn below the picture.
    painter.save();
    painter.setClipRect(area);
    for (int y = area.top(); y <= area.bottom(); y += Checker) {
        for (int x = area.left(); x <= area.right(); x += Checker) {
            // Column plus row, counted from the area's own corner, so the top left square is light
            // wherever the picture sits; the next one (1 + 0) is dark.
            const bool dark = (((x - area.left()) / Checker) + ((y - area.top()) / Checker)) % 2;
            painter.fillRect(QRect(x, y, Checker, Checker),
                             dark ? QColor(0xCC, 0xCC, 0xCC) : QColor(0xFF, 0xFF, 0xFF));
        }
    }
    painter.restore();
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);

    const QStringList args = app.arguments();
    // The first argument is the program itself, so three means an output and at least one picture.
    if (args.size() < 3) {
        err << "usage: contact_sheet OUT.png FILE.xpm...\n";
        return 2;
    }

    QList<Entry> entries;
    for (int i = 2; i < args.size(); ++i) {
        QImage image(args.at(i));
        // One unreadable picture ends the run before the output is touched.
        if (image.isNull()) {
            err << "cannot read " << args.at(i) << '\n';
            return 1;
        }
        entries.append({QFileInfo(args.at(i)).fileName(),
                        image.convertToFormat(QImage::Format_ARGB32)});
    }

    QFont font;
    font.setPixelSize(12);
    const QFontMetrics metrics(font);

    int cellHeight = 0;
    QList<int> cellWidths;
    for (const Entry &e : entries) {
        // A name wider than its picture widens the cell, so neighbouring names do not overlap.
        const int w = qMax(e.image.width() * Scale, metrics.horizontalAdvance(e.name));
        cellWidths.append(w);
        cellHeight = qMax(cellHeight, e.image.height() * Scale);
    }

    // Cells of 128 and 150 give 16 + 144 + 166 = 326.
    int totalWidth = Margin;
    for (int w : cellWidths)
        totalWidth += w + Margin;
    const int totalHeight = Margin + cellHeight + LabelHeight + Margin;

    QImage sheet(totalWidth, totalHeight, QImage::Format_ARGB32);
    sheet.fill(QColor(0x60, 0x60, 0x60));

    QPainter painter(&sheet);
    painter.setFont(font);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);

    int x = Margin;
    for (int i = 0; i < entries.size(); ++i) {
        const Entry &e = entries.at(i);
        const QSize size = e.image.size() * Scale;
        // Centred across the cell and standing on a common baseline: a 128 wide picture in a 150
        // wide cell starts 11 pixels in.
        const QRect target(x + (cellWidths.at(i) - size.width()) / 2,
                           Margin + cellHeight - size.height(), size.width(), size.height());
        drawCheckerboard(painter, target);
        painter.drawImage(target,
                          e.image.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        painter.setPen(Qt::white);
        painter.drawText(QRect(x, Margin + cellHeight, cellWidths.at(i), LabelHeight),
                         Qt::AlignCenter, e.name);
        x += cellWidths.at(i) + Margin;
    }
    // Painting has to be finished before the image is saved.
    painter.end();

    // The format is fixed, so the output's extension does not choose it.
    if (!sheet.save(args.at(1), "PNG")) {
        err << "cannot write " << args.at(1) << '\n';
        return 1;
    }
    return 0;
}
