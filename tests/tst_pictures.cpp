// The department pictures: the files themselves, the picture list that loads and checks
// them, and the tree that draws them with their masks.
#include "device_scale.h"
#include "embedded_image.h"
#include "exceptions.h"
#include "layer_test.h"
#include "main_form.h"

#include <QSet>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const QStringList pictureNames = {"flask", "microchip", "hardhat", "globe", "gear",
                                  "coin", "handshake", "ship", "city", "dish"};

const QList<QRgb> classicColours = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// A picture's source, the XPM file that the build makes the embedded pixels from.
QImage pictureFile(const QString &name)
{
    return QImage(QStringLiteral(":/picture-sources/%1.xpm").arg(name)).convertToFormat(QImage::Format_ARGB32);
}

QTreeWidgetItem *itemAt(TForm1 &form, int index) { return form.TreeView1->nodes()[std::size_t(index)]->item(); }

// Where a row's picture is drawn within the tree's viewport: at the start of the item,
// centred in the row's height.
QRect pictureRect(QTreeWidget *tree, QTreeWidgetItem *item)
{
    const QRect row = tree->visualItemRect(item);
    return QRect(row.left(), row.top() + (row.height() - 16) / 2, 16, 16);
}

// Every pixel of `area` in `grabbed` is the picture's where its mask is set and the
// background where it is clear; a null picture means background only.
void compareDrawnPicture(const QImage &grabbed, const QRect &area, const QImage &picture, const QColor &background)
{
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const QRgb expected = picture.isNull() || qAlpha(picture.pixel(x, y)) == 0 ? background.rgb() : picture.pixel(x, y);
            const QRgb drawn = grabbed.pixel(area.left() + x, area.top() + y);
            if ((drawn & 0xFFFFFF) != (expected & 0xFFFFFF))
                QFAIL(qPrintable(QStringLiteral("pixel %1, %2 is %3, not %4")
                                     .arg(x).arg(y).arg(QColor(drawn).name(), QColor(expected).name())));
        }
    }
}

QByteArray fixtureWithPictures(const QStringList &pictures)
{
    QString list;
    for (const QString &p : pictures)
        list += (list.isEmpty() ? "\"" : ", \"") + p + "\"";
    return QStringLiteral(R"({"class": "TForm", "name": "Fixture", "children": [
        {"class": "TImageList", "name": "ImageList1",
         "properties": {"Width": 16, "Height": 16, "Pictures": [%1]}}]})")
        .arg(list)
        .toUtf8();
}

} // namespace

class tst_Pictures : public QObject {
    Q_OBJECT
private slots:
    void pictureFiles_data();
    void pictureFiles();
    void imageList();
    void applicationIcon();
    void picturesSetAtRunTime();
    void enlargedForTheDeviceFactor_data();
    void enlargedForTheDeviceFactor();
    void enlargedWithinThePlausibleRange_data();
    void enlargedWithinThePlausibleRange();
    void treeDrawsPictures_data();
    void treeDrawsPictures();
    void pictureIndices_data();
    void pictureIndices();
    void brokenPicture_data();
    void brokenPicture();
};

void tst_Pictures::pictureFiles_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("embedded");
    QTest::addColumn<QSize>("size");
    // Colours a person needs to recognise the subject.
    QTest::addColumn<QList<QRgb>>("subjectColours");
    const QList<QList<QRgb>> subjects = {
        {0x0000FF, 0xC0C0C0},           // a flask with blue liquid
        {0x000000, 0xFFFF00},           // a black microchip with gold pins
        {0xFFFF00, 0xFFFFFF},           // a hand holding a yellow hard hat
        {0x0000FF, 0x808000, 0x808080}, // the globe in a grey square
        {0xC0C0C0, 0x808080},           // a grey gear wheel
        {0xFFFF00, 0x808000},           // a gold coin
        {0x0000FF, 0xFFFF00},           // a handshake: a blue sleeve, a yellow-checked cuff
        {0xFF0000, 0x008080, 0x00FFFF}, // a ship with a red flag on a teal sea
        {0x000000, 0x808080, 0x0000FF}, // a night city
        {0xC0C0C0, 0x0000FF},           // a satellite dish on blue
    };
    for (int i = 0; i < pictureNames.size(); ++i)
        QTest::addRow("%d %s", i, qPrintable(pictureNames[i]))
            << pictureNames[i] << QStringLiteral(":/pictures/%1.image").arg(pictureNames[i]) << QSize(16, 16) << subjects[i];
    QTest::newRow("application icon") << QStringLiteral("mainicon") << QStringLiteral(":/icons/MAINICON.image") << QSize(32, 32)
                                      << QList<QRgb>{};
}

// The windows' icon is the program's own, as its source has it.
void tst_Pictures::applicationIcon()
{
    QVERIFY(Application);
    const QImage icon = QApplication::windowIcon().pixmap(QSize(32, 32)).toImage();
    QCOMPARE(icon.convertToFormat(QImage::Format_ARGB32), pictureFile(QStringLiteral("mainicon")));
}

void tst_Pictures::pictureFiles()
{
    QFETCH(QString, source);
    QFETCH(QString, embedded);
    QFETCH(QSize, size);
    QFETCH(QList<QRgb>, subjectColours);
    const QImage image = pictureFile(source);
    QVERIFY2(!image.isNull(), qPrintable(source));
    QCOMPARE(image.size(), size);
    // What the program embeds is the source's pixels, exactly.
    QString error;
    const QImage pixels = EmbeddedImage::read(embedded, &error);
    QVERIFY2(!pixels.isNull(), qPrintable(embedded + ": " + error));
    QCOMPARE(pixels.convertToFormat(QImage::Format_ARGB32), image);
    int masked = 0, opaque = 0;
    QList<QRgb> used;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 0) {
                ++masked;
                continue;
            }
            QCOMPARE(qAlpha(pixel), 255);
            const QRgb colour = pixel & 0xFFFFFF;
            QVERIFY2(classicColours.contains(colour), qPrintable(QStringLiteral("%1, %2: %3").arg(x).arg(y).arg(QColor(colour).name())));
            if (!used.contains(colour))
                used << colour;
            ++opaque;
        }
    }
    QVERIFY(masked > 0);
    QVERIFY(opaque > 0);
    for (QRgb colour : subjectColours)
        QVERIFY2(used.contains(colour), qPrintable(QColor(colour).name()));
}

void tst_Pictures::imageList()
{
    MainFormPtr form = createMainForm();
    TImageList *list = form->ImageList1;
    QCOMPARE(list->width(), 16);
    QCOMPARE(list->height(), 16);
    QCOMPARE(list->count(), 10);
    QCOMPARE(list->pictureNames(), pictureNames);
    QCOMPARE(form->TreeView1->images(), list);
    // Filled while the form is built, before anything is shown.
    QVERIFY(!form->widget()->isVisible());
    for (int i = 0; i < list->count(); ++i)
        QCOMPARE(list->picture(i).toImage().convertToFormat(QImage::Format_ARGB32), pictureFile(pictureNames[i]));
    QVERIFY(list->picture(-1).isNull());
    QVERIFY(list->picture(10).isNull());
}

void tst_Pictures::enlargedForTheDeviceFactor_data()
{
    QTest::addColumn<double>("factor");
    QTest::newRow("1: as drawn") << 1.0;
    QTest::newRow("1.5") << 1.5;
    QTest::newRow("2") << 2.0;
    QTest::newRow("3") << 3.0;
    QTest::newRow("4: the highest") << DeviceScale::HighestFactor;
}

// Each pixel of a picture becomes a block of whole pixels in its own colour and mask: at a
// whole factor the blocks are all factor x factor; between whole factors they are one of the
// two nearest whole sizes, and no colour or partial mask that the picture does not have
// appears. The enlarged picture measures its design size in the window's units.
void tst_Pictures::enlargedForTheDeviceFactor()
{
    QFETCH(double, factor);
    const bool whole = factor == std::floor(factor);
    // A picture whose every pixel has a colour of its own tells where each enlarged pixel
    // comes from.
    QImage numbered(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            numbered.setPixel(x, y, qRgba(x * 16, y * 16, 0x80, 255));
    const QImage icon = pictureFile(QStringLiteral("mainicon"));
    QList<QImage> pictures{numbered, icon};
    for (const QString &name : pictureNames)
        pictures << pictureFile(name);
    for (const QImage &picture : pictures) {
        QVERIFY(!picture.isNull());
        const QImage large = EmbeddedImage::enlarged(picture, factor).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(large.size(), (QSizeF(picture.size()) * factor).toSize());
        QCOMPARE(large.devicePixelRatio(), factor);
        QCOMPARE(large.deviceIndependentSize(), QSizeF(picture.size()));
        QSet<QRgb> own;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                own.insert(picture.pixel(x, y));
        // Per column and row of the picture, how many pixels of the enlarged one it fills.
        QList<int> columns(picture.width()), rows(picture.height());
        for (int y = 0; y < large.height(); ++y) {
            for (int x = 0; x < large.width(); ++x) {
                const QRgb pixel = large.pixel(x, y);
                if (whole)
                    QCOMPARE(pixel, picture.pixel(int(x / factor), int(y / factor)));
                QVERIFY(qAlpha(pixel) == 0 || qAlpha(pixel) == 255);
                if (&picture == &pictures.first()) {
                    const int sx = qRed(pixel) / 16, sy = qGreen(pixel) / 16;
                    QCOMPARE(pixel, picture.pixel(sx, sy));
                    // In order, and no farther than a pixel from where the factor puts it.
                    QVERIFY(std::abs(sx - x / factor) < 1 && std::abs(sy - y / factor) < 1);
                    columns[sx] += y == 0;
                    rows[sy] += x == 0;
                } else {
                    QVERIFY(qAlpha(pixel) == 0 || own.contains(pixel));
                }
            }
        }
        if (&picture == &pictures.first())
            for (const QList<int> &spans : {columns, rows})
                for (int span : spans)
                    QVERIFY2(span == int(std::floor(factor)) || span == int(std::ceil(factor)), qPrintable(QString::number(span)));
    }
}

void tst_Pictures::enlargedWithinThePlausibleRange_data()
{
    QTest::addColumn<double>("factor");
    // The factor the picture is enlarged by; 1 leaves it as drawn.
    QTest::addColumn<double>("used");
    QTest::newRow("0.99") << 0.99 << 1.0;
    QTest::newRow("0.5") << 0.5 << 1.0;
    QTest::newRow("0.01") << 0.01 << 1.0;
    QTest::newRow("4.01") << 4.01 << 4.0;
    QTest::newRow("1000") << 1000.0 << 4.0;
    QTest::newRow("1e308") << 1e308 << 4.0;
    QTest::newRow("infinity") << qInf() << 4.0;
    QTest::newRow("0") << 0.0 << 1.0;
    QTest::newRow("-2") << -2.0 << 1.0;
    QTest::newRow("not a number") << qQNaN() << 1.0;
}

// Whatever factor Qt ends up with, a picture is enlarged within the range, so that its memory
// stays bounded: as at the highest factor above it, and left as drawn below it or for a
// factor that is not a number.
void tst_Pictures::enlargedWithinThePlausibleRange()
{
    QFETCH(double, factor);
    QFETCH(double, used);
    for (const QString &name : {QStringLiteral("mainicon"), pictureNames.first()}) {
        const QImage picture = pictureFile(name);
        QVERIFY(!picture.isNull());
        const QImage large = EmbeddedImage::enlarged(picture, factor);
        QCOMPARE(large.size(), (QSizeF(picture.size()) * used).toSize());
        QCOMPARE(large.devicePixelRatio(), used);
        QCOMPARE(large, EmbeddedImage::enlarged(picture, used));
    }
}

void tst_Pictures::treeDrawsPictures_data()
{
    QTest::addColumn<int>("node");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("focused");
    const char *texts[] = {"Управляющий", "Директор", "Бухгалтер", "Производственный", "Конструктор",
                           "Инженер", "Программист", "Вспомогательный", "Повар", "Шофер"};
    for (int i = 0; i < 10; ++i) {
        QTest::addRow("%s, normal", texts[i]) << i << false << false;
        QTest::addRow("%s, selected in the focused tree", texts[i]) << i << true << true;
        QTest::addRow("%s, selected without focus", texts[i]) << i << true << false;
    }
}

void tst_Pictures::treeDrawsPictures()
{
    QFETCH(int, node);
    QFETCH(bool, selected);
    QFETCH(bool, focused);
    MainFormPtr form = showMainForm();
    QTreeWidget *tree = form->TreeView1->treeWidget();
    QTreeWidgetItem *item = itemAt(*form, node);
    // The first node is selected at start; a row that is to be drawn normally gets another
    // node selected instead.
    tree->setCurrentItem(selected ? item : itemAt(*form, node == 9 ? 8 : 9));
    if (focused)
        tree->setFocus();
    QTRY_COMPARE(tree->hasFocus(), focused);
    QCOMPARE(item->isSelected(), selected);

    const QImage grabbed = tree->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRect area = pictureRect(tree, item);
    const QColor background = tree->palette().color(QPalette::Base);
    QCOMPARE(background, QColor(Qt::white));
    compareDrawnPicture(grabbed, area, pictureFile(pictureNames[node]), background);

    // Only the text is highlighted: the gap between picture and text keeps the background,
    // the text's own rectangle has the highlight colour, the classic face colour without focus.
    const int y = tree->visualItemRect(item).top() + 1;
    QCOMPARE(grabbed.pixelColor(area.right() + 1, y), background);
    const QColor textFill = !selected ? background : focused ? QColor(0x00, 0x00, 0x80) : QColor(0xC0, 0xC0, 0xC0);
    QCOMPARE(grabbed.pixelColor(area.right() + 4, y), textFill);
}

// Pictures set while the window is up are loaded at once and drawn, and a list that cannot
// be loaded is refused whole, leaving the pictures as they were.
void tst_Pictures::picturesSetAtRunTime()
{
    MainFormPtr form = showMainForm();
    QTreeWidget *tree = form->TreeView1->treeWidget();
    QTreeWidgetItem *first = itemAt(*form, 0);
    tree->setCurrentItem(itemAt(*form, 9));
    const QColor background = tree->palette().color(QPalette::Base);
    int paints = 0;
    struct PaintCounter : QObject {
        int &count;
        explicit PaintCounter(int &c) : count(c) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            count += e->type() == QEvent::Paint;
            return false;
        }
    } counter(paints);
    tree->viewport()->installEventFilter(&counter);

    QStringList reversed = pictureNames;
    std::reverse(reversed.begin(), reversed.end());
    form->ImageList1->setPictures(reversed);
    QTRY_VERIFY(paints > 0);
    compareDrawnPicture(tree->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32), pictureRect(tree, first),
                        pictureFile(reversed[0]), background);

    for (const QStringList &broken : {QStringList{QStringLiteral("flask"), QStringLiteral("no-such-picture")},
                                      QStringList{QStringLiteral("../flask")}}) {
        bool refused = false;
        try {
            form->ImageList1->setPictures(broken);
        } catch (const EReadError &) {
            refused = true;
        }
        QVERIFY(refused);
        QCOMPARE(form->ImageList1->pictureNames(), reversed);
        QCOMPARE(form->ImageList1->count(), int(reversed.size()));
    }
    bool refused = false;
    try {
        form->ImageList1->setWidth(32);
    } catch (const EReadError &e) {
        refused = e.message().endsWith(QStringLiteral("ImageList1.Width: the pictures are 16 x 16, not 32 x 16"));
    }
    QVERIFY(refused);
    QCOMPARE(form->ImageList1->width(), 16);
    compareDrawnPicture(tree->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32), pictureRect(tree, first),
                        pictureFile(reversed[0]), background);
    tree->viewport()->removeEventFilter(&counter);
}

void tst_Pictures::pictureIndices_data()
{
    QTest::addColumn<int>("imageIndex");
    QTest::addColumn<int>("selectedIndex");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("drawn"); // -1: no picture
    QTest::newRow("a normal node shows its ImageIndex") << 2 << 7 << false << 2;
    QTest::newRow("a selected node shows its SelectedIndex") << 2 << 7 << true << 7;
    QTest::newRow("ImageIndex -1 draws no picture") << -1 << 7 << false << -1;
    QTest::newRow("SelectedIndex -1 draws no picture") << 2 << -1 << true << -1;
}

void tst_Pictures::pictureIndices()
{
    QFETCH(int, imageIndex);
    QFETCH(int, selectedIndex);
    QFETCH(bool, selected);
    QFETCH(int, drawn);
    MainFormPtr form = showMainForm();
    QTreeWidget *tree = form->TreeView1->treeWidget();
    TTreeNode *node = form->TreeView1->nodes()[5];
    node->setImageIndex(imageIndex);
    node->setSelectedIndex(selectedIndex);
    tree->setCurrentItem(selected ? node->item() : itemAt(*form, 0));

    const QImage grabbed = tree->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    compareDrawnPicture(grabbed, pictureRect(tree, node->item()), drawn < 0 ? QImage() : pictureFile(pictureNames[drawn]),
                        tree->palette().color(QPalette::Base));
    // Without a picture the text stays where it was: the list's pictures all take room.
    const QImage text = grabbed.copy(tree->visualItemRect(node->item()).adjusted(18, 0, 0, 0));
    QVERIFY(std::any_of(reinterpret_cast<const QRgb *>(text.constBits()),
                        reinterpret_cast<const QRgb *>(text.constBits()) + text.width() * text.height(),
                        [](QRgb p) { return (p & 0xFFFFFF) == 0; }));
}

void tst_Pictures::brokenPicture_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("message");
    const QString where = QStringLiteral("Error reading Fixture.ImageList1.Pictures[1] ");
    QTest::newRow("wrong size") << "broken-size" << where + "\"broken-size\": is 15 x 16, not 16 x 16";
    QTest::newRow("a colour outside the sixteen")
        << "broken-colour" << where + "\"broken-colour\": pixel 3, 5 has the colour #123456, not one of the 16 classic colours";
    QTest::newRow("no transparent pixel") << "broken-opaque" << where + "\"broken-opaque\": has no transparent pixel: a picture needs its mask";
    QTest::newRow("unreadable") << "broken-unreadable" << where + "\"broken-unreadable\": cannot be read: ";
    QTest::newRow("missing") << "no-such-picture" << where + "\"no-such-picture\": cannot be read: ";
    QTest::newRow("not a plain name") << "../flask" << where + "\"../flask\": not a picture name (letters, digits, - and _ only)";
}

void tst_Pictures::brokenPicture()
{
    QFETCH(QString, picture);
    QFETCH(QString, message);
    auto form = std::make_unique<TForm>(nullptr);
    try {
        form->readDescription(fixtureWithPictures({"flask", picture}), QStringLiteral("FIXTURE"));
        QFAIL("the description was read");
    } catch (const EReadError &e) {
        // The reader's own words follow where it could not read the file.
        if (message.endsWith(QLatin1String(": ")))
            QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
        else
            QCOMPARE(e.message(), message);
    }
}

LAYER_TEST_MAIN(tst_Pictures)
#include "tst_pictures.moc"
