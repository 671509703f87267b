// Values at the ends of their types in the window's description: each is read and shown on
// both pages, and a paint does work in proportion to the pixels it covers, whatever the value
// (the slider draws at most one tick in each pixel column); or the reader refuses it with its
// error. Under the sanitized build no arithmetic on them may overflow. The slider's ticks stand
// where each position's tick falls, and the spinner steps from either end of int.
#include "layer_test.h"
#include "main_form.h"
#include "recording_device.h"

#include "exceptions.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPaintEngine>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTabWidget>

#include <climits>
#include <set>

namespace {

// Draws nothing and counts what it is asked to draw: a line, a polygon, a path, a picture, a
// run of text, a set of points each count once.
class CountingEngine : public QPaintEngine {
public:
    CountingEngine() : QPaintEngine(AllFeatures) {}
    qint64 count = 0;

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    Type type() const override { return User; }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { ++count; }
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override { ++count; }
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override { ++count; }
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { ++count; }
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override { ++count; }
    void drawPath(const QPainterPath &) override { ++count; }
    void drawPoints(const QPointF *, int) override { ++count; }
    void drawPoints(const QPoint *, int) override { ++count; }
    void drawTextItem(const QPointF &, const QTextItem &) override { ++count; }
};

class CountingDevice : public RecordingDevice {
public:
    explicit CountingDevice(QSize size) : RecordingDevice(size) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    qint64 count() const { return m_engine.count; }

private:
    mutable CountingEngine m_engine;
};

// What painting a widget as it stands costs: the primitives it draws, and the time it takes
// to draw them into a picture of its size.
struct Paint {
    qint64 primitives;
    double ms;
};

Paint paint(QWidget *widget)
{
    CountingDevice device(widget->size());
    widget->render(&device);
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer timer;
    timer.start();
    widget->render(&image);
    return {device.count(), timer.nsecsElapsed() / 1e6};
}

QJsonObject description()
{
    QFile file(QStringLiteral(":/forms/TFORM1"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The description with `properties` given to the component named `name`, beside its others.
QJsonObject withProperties(QJsonObject component, const QString &name, const QJsonObject &properties)
{
    if (component.value(QStringLiteral("name")).toString() == name) {
        QJsonObject own = component.value(QStringLiteral("properties")).toObject();
        for (auto it = properties.begin(); it != properties.end(); ++it)
            own.insert(it.key(), it.value());
        component.insert(QStringLiteral("properties"), own);
    }
    QJsonArray children = component.value(QStringLiteral("children")).toArray();
    for (qsizetype i = 0; i < children.size(); ++i)
        children[i] = withProperties(children[i].toObject(), name, properties);
    if (!children.isEmpty())
        component.insert(QStringLiteral("children"), children);
    return component;
}

// The form read from `description`, shown on the page `page` with every widget made.
void showPage(TForm1 &form, int page)
{
    form.show();
    form.PageControl1->releasePages();
    form.PageControl1->tabWidget()->setCurrentIndex(page);
    QCoreApplication::sendPostedEvents();
}

// The columns of the slider's ticks, from its picture: the first row below the thumb.
std::set<int> tickColumns(TTrackBar &bar)
{
    QSlider *s = bar.slider();
    QStyleOptionSlider o;
    o.initFrom(s);
    o.orientation = s->orientation();
    o.minimum = s->minimum();
    o.maximum = s->maximum();
    o.sliderPosition = s->sliderPosition();
    o.tickPosition = s->tickPosition();
    const QRect thumb = s->style()->subControlRect(QStyle::CC_Slider, &o, QStyle::SC_SliderHandle, s);
    const QImage image = s->grab().toImage();
    std::set<int> columns;
    for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, thumb.bottom() + 2) == QColor(Qt::black))
            columns.insert(x);
    return columns;
}

} // namespace

class tst_ExtremeValues : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void paintsInProportionToItsPixels_data();
    void paintsInProportionToItsPixels();
    void sliderTicksOnePerColumn_data();
    void sliderTicksOnePerColumn();
    void spinnerStepsAtTheEndsOfInt_data();
    void spinnerStepsAtTheEndsOfInt();

private:
    QJsonObject m_description;
    // What each page of the window as described costs to paint.
    qint64 m_primitives[2] = {};
};

void tst_ExtremeValues::initTestCase()
{
    m_description = description();
    QVERIFY(!m_description.isEmpty());
    for (int page = 0; page < 2; ++page) {
        MainFormPtr form = createMainForm();
        showPage(*form, page);
        m_primitives[page] = paint(form->widget()).primitives;
        QVERIFY(m_primitives[page] > 50);
    }
}

void tst_ExtremeValues::paintsInProportionToItsPixels_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QString>("refused"); // empty: read and painted
    QTest::newRow("TrackBar: the widest range") << "TrackBar" << QByteArray(R"({"Min": -2147483648, "Max": 2147483647})") << "";
    QTest::newRow("TrackBar: the widest range at its top, ticks on both sides")
        << "TrackBar" << QByteArray(R"({"Min": -2147483648, "Max": 2147483647, "Position": 2147483647, "TickMarks": "tmBoth"})")
        << "";
    QTest::newRow("TrackBar: 5000000 positions, a tick at each") << "TrackBar" << QByteArray(R"({"Max": 5000000, "Frequency": 1})") << "";
    QTest::newRow("TrackBar: the longest thumb") << "TrackBar" << QByteArray(R"({"ThumbLength": 2147483647})") << "";
    QTest::newRow("UpDown1: the greatest increment") << "UpDown1" << QByteArray(R"({"Increment": 2147483647})") << "";
    QTest::newRow("UpDown1: the widest range at its top, wrapping")
        << "UpDown1"
        << QByteArray(R"({"Min": -2147483648, "Max": 2147483647, "Position": 2147483647, "Increment": 2147483647, "Wrap": true})")
        << "";
    QTest::newRow("UpDown1: as large as a widget may be") << "UpDown1" << QByteArray(R"({"Width": 2147483647, "Height": 2147483647})") << "";
    QTest::newRow("StatusBar1: panels as wide as int goes")
        << "StatusBar1"
        << QByteArray(R"({"Panels": [{"Width": 2147483647}, {"Width": 2147483647}, {"Width": -2147483648}, {"Width": 50}]})") << "";
    QTest::newRow("StatusBar1: as high as a widget may be") << "StatusBar1" << QByteArray(R"({"Height": 2147483647})") << "";
    QTest::newRow("Form1: scaled from 1 pixel per inch, its font of the least height")
        << "Form1" << QByteArray(R"({"PixelsPerInch": 1, "Font": {"Name": "MS Sans Serif", "Height": -2147483648}})") << "";
    QTest::newRow("Form1: scaled by the greatest text height") << "Form1" << QByteArray(R"({"TextHeight": 2147483647})") << "";
    QTest::newRow("Form1: scaled by the least text height") << "Form1" << QByteArray(R"({"TextHeight": 1})") << "";
    QTest::newRow("Label1: at the far edge, as wide as int goes")
        << "Label1" << QByteArray(R"({"Left": 2147483647, "Width": 2147483647, "AutoSize": false})") << "";
    QTest::newRow("TreeView1: the greatest indent") << "TreeView1" << QByteArray(R"({"Indent": 2147483647})") << "";
    QTest::newRow("ImageList1: the largest size, without pictures")
        << "ImageList1" << QByteArray(R"({"Width": 2147483647, "Height": 2147483647, "Pictures": []})") << "";
    QTest::newRow("ImageList1: wider than its pictures") << "ImageList1" << QByteArray(R"({"Width": 2147483647})")
                                                         << "is 16 x 16, not 2147483647 x 16";
}

void tst_ExtremeValues::paintsInProportionToItsPixels()
{
    QFETCH(QString, component);
    QFETCH(QByteArray, properties);
    QFETCH(QString, refused);
    const QJsonObject changed = QJsonDocument::fromJson(properties).object();
    QVERIFY(!changed.isEmpty());
    const QByteArray json = QJsonDocument(withProperties(m_description, component, changed)).toJson();

    for (int page = 0; page < 2; ++page) {
        MainFormPtr form(new TForm1(Application));
        try {
            form->readDescription(json, QStringLiteral("TFORM1"));
        } catch (const EReadError &e) {
            QVERIFY2(!refused.isEmpty(), qPrintable(e.message()));
            QVERIFY2(e.message().contains(component + QLatin1Char('.')) && e.message().contains(refused), qPrintable(e.message()));
            return;
        }
        QVERIFY2(refused.isEmpty(), "read without the error");
        showPage(*form, page);
        const Paint p = paint(form->widget());
        qInfo("page %d: %lld primitives, %.1f ms", page, p.primitives, p.ms);
        // At most one tick in each pixel column of the window over what the description costs.
        QVERIFY2(p.primitives <= m_primitives[page] + form->widget()->width(), qPrintable(QString::number(p.primitives)));
        // Far beyond what a paint takes here (a few milliseconds, some tens under the sanitizers
        // on a busy machine): a paint whose cost follows a range takes seconds.
        QVERIFY2(p.ms < 1000, qPrintable(QString::number(p.ms)));
    }
}

void tst_ExtremeValues::sliderTicksOnePerColumn_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("frequency");
    QTest::addColumn<int>("width");
    QTest::newRow("the description's ten positions") << 0 << 10 << 1 << 241;
    QTest::newRow("every third of a hundred") << 0 << 100 << 3 << 241;
    QTest::newRow("more columns than positions") << -3 << 4 << 1 << 500;
    QTest::newRow("a little more positions than columns, across zero") << -150 << 150 << 1 << 241;
    QTest::newRow("5000000 positions, every one") << 0 << 5000000 << 1 << 241;
    QTest::newRow("5000000 positions, every 7919th") << 0 << 5000000 << 7919 << 241;
    QTest::newRow("the widest range, every 100000000th") << INT_MIN << INT_MAX << 100000000 << 241;
    QTest::newRow("the widest range, every one") << INT_MIN << INT_MAX << 1 << 241;
}

void tst_ExtremeValues::sliderTicksOnePerColumn()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, frequency);
    QFETCH(int, width);
    MainFormPtr form = showMainForm();
    form->PageControl1->releasePages();
    TTrackBar *bar = form->TrackBar;
    bar->setMin(min);
    bar->setMax(max);
    bar->setWidth(width);
    // The ends' ticks alone: no other position is a multiple of the frequency.
    bar->setFrequency(INT_MAX);
    const qint64 endsOnly = paint(bar->widget()).primitives;
    bar->setFrequency(frequency);
    const Paint withTicks = paint(bar->widget());

    // Both ends have their ticks: where the first and the last position's stand.
    const std::set<int> shown = tickColumns(*bar);
    QVERIFY(shown.size() >= 2);
    const int left = *shown.begin(), right = *shown.rbegin();
    const qint64 range = qint64(max) - min, span = right - left;
    // Each position's tick where it falls, as the slider once drew them one by one.
    std::set<int> expected = {left, right};
    if (range / frequency <= 20000000) {
        for (qint64 v = qint64(min) + frequency; v < max; v += frequency)
            expected.insert(left + int(span * (v - min) / range));
    } else {
        // Far more ticks than columns, each column as wide as many of them: every column has one.
        QVERIFY(qint64(frequency) * span <= range);
        for (int x = left; x <= right; ++x)
            expected.insert(x);
    }
    QCOMPARE(shown, expected);
    // One line for each column, whatever the number of positions.
    QVERIFY2(withTicks.primitives - endsOnly <= qint64(expected.size()), qPrintable(QString::number(withTicks.primitives - endsOnly)));
    qInfo("%zu tick columns, %.1f ms", expected.size(), withTicks.ms);
}

void tst_ExtremeValues::spinnerStepsAtTheEndsOfInt_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("increment");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("after");
    QTest::newRow("the greatest increment up: stops at Max") << 1900 << 2007 << 1980 << INT_MAX << false << 1 << 2007;
    QTest::newRow("the greatest increment up: wraps to Min") << 1900 << 2007 << 1980 << INT_MAX << true << 1 << 1900;
    QTest::newRow("the greatest increment down: stops at Min") << 1900 << 2007 << 1980 << INT_MAX << false << -1 << 1900;
    QTest::newRow("the greatest increment down: wraps to Max") << 1900 << 2007 << 1980 << INT_MAX << true << -1 << 2007;
    QTest::newRow("up from the greatest int: stays") << INT_MIN << INT_MAX << INT_MAX << 1 << false << 1 << INT_MAX;
    QTest::newRow("up from the greatest int: wraps to the least") << INT_MIN << INT_MAX << INT_MAX << 1 << true << 1 << INT_MIN;
    QTest::newRow("down from the least int: stays") << INT_MIN << INT_MAX << INT_MIN << 1 << false << -1 << INT_MIN;
    QTest::newRow("down from the least int: wraps to the greatest") << INT_MIN << INT_MAX << INT_MIN << 1 << true << -1 << INT_MAX;
    QTest::newRow("the least increment down from the least int: 2^31 up") << INT_MIN << INT_MAX << INT_MIN << INT_MIN << false << -1 << 0;
    QTest::newRow("the least increment up from the greatest int: 2^31 down") << INT_MIN << INT_MAX << INT_MAX << INT_MIN << false << 1 << -1;
}

void tst_ExtremeValues::spinnerStepsAtTheEndsOfInt()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, position);
    QFETCH(int, increment);
    QFETCH(bool, wrap);
    QFETCH(int, direction);
    QFETCH(int, after);
    MainFormPtr form = createMainForm();
    TUpDown *spinner = form->UpDown1;
    spinner->setMin(min);
    spinner->setMax(max);
    spinner->setIncrement(increment);
    spinner->setWrap(wrap);
    spinner->setPosition(position);
    QCOMPARE(spinner->position(), position);
    spinner->step(direction);
    QCOMPARE(spinner->position(), after);
    QCOMPARE(form->Edit2->text(), QString::number(after));
}

LAYER_TEST_MAIN(tst_ExtremeValues)
#include "tst_extreme_values.moc"
