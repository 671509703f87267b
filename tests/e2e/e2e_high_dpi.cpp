// The real program on high-resolution X desktops: the desktop's text resolution (Xft.dpi in
// the root window's RESOURCE_MANAGER, as xrdb, GNOME and KDE set it) and Qt's scale
// variables give one device factor for the whole window, within a plausible range. Seen from
// outside, in device pixels: the window's place and outer size, every control's rectangle, the
// scroll bars, the icon's sizes, the warning for a setting that is refused, the memory the
// program takes, and the window's look at 200 % against 100 %.
#include "accessibility_reader.h"
#include "program_on_x.h"
#include "session_bus.h"
#include "x_server.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTest>

#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

// Large enough for the window at twice its size, and at its place.
const QSize kScreen(2560, 1600);
const QRect kDesigned(192, 118, 554, 439);
// The tabs, in the window's own units within its client area.
const QPoint kPersonTab(35, 18);
const QString kEnterprisePage = QStringLiteral("Предприятие"), kPersonPage = QStringLiteral("Человек");
// PageControl1 as designed, in the window's own units within its client area.
const QRect kPageControl(8, 8, 529, 361);
// Far above what the program takes at any factor, in either build: a start at absurd settings
// that runs away fails its test instead of filling the machine's memory.
constexpr qint64 kMemoryLimit = qint64(1) << 30;
// A start opens its window this soon, at any setting (it takes some 0.2 s, in the sanitizers'
// build too).
constexpr qint64 kPromptStartMs = 5000;

// A variable of the program's environment, "NAME=value".
using Variables = QStringList;

// The server, the program and its window; started here on a larger screen.
using Session = ProgramOnX;

// Starts Xvfb with the desktop's text resolution (none for 0) and the program on it, and
// waits for its window; `windowMs`, if given, is how long the program took to show it.
bool start(Session &s, int xftDpi, const Variables &variables, bool nativeWindows, qint64 *windowMs = nullptr)
{
    if (!s.x.start(XServer::WindowManager::None, kScreen)) {
        qWarning("%s", qPrintable(s.x.error()));
        return false;
    }
    if (xftDpi > 0)
        s.x.setText(s.x.root(), "RESOURCE_MANAGER", QByteArray("Xft.dpi:\t") + QByteArray::number(xftDpi) + "\n");
    for (const QString &variable : variables)
        s.program.setEnvironment(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    s.program.setMemoryLimit(kMemoryLimit);
    // Every widget its own X window, so that its rectangle can be read in device pixels.
    if (nativeWindows)
        s.program.setEnvironment(QStringLiteral("QT_USE_NATIVE_WINDOWS"), QStringLiteral("1"));
    QString error;
    QElapsedTimer clock;
    clock.start();
    s.window = startProgramWindow(s.x, XServer::WindowManager::None, s.program, &error);
    if (windowMs)
        *windowMs = clock.elapsed();
    if (!s.window)
        qWarning("%s", qPrintable(error));
    return s.window != 0;
}

// The rectangles of the window's viewable X windows, relative to the window, depth first.
QList<QRect> viewableRectangles(Session &s)
{
    QList<QRect> rects;
    const QPoint origin = s.x.geometry(s.window).topLeft();
    for (xcb_window_t w : s.x.descendants(s.window))
        if (s.x.isViewable(w))
            rects << s.x.geometry(w).translated(-origin);
    return rects;
}

// The client area is the window's one child: its viewport and, when they are shown, its two
// scroll bars, each in a window of its own.
int clientAreaParts(Session &s)
{
    const auto children = [&](xcb_window_t w) {
        QList<xcb_window_t> out;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(s.x.connection(), xcb_query_tree(s.x.connection(), w), nullptr);
        if (tree) {
            const xcb_window_t *c = xcb_query_tree_children(tree);
            out = QList<xcb_window_t>(c, c + xcb_query_tree_children_length(tree));
            std::free(tree);
        }
        return out;
    };
    const QList<xcb_window_t> client = children(s.window);
    if (client.size() != 1)
        return 0;
    int parts = 0;
    for (xcb_window_t w : children(client.first()))
        parts += s.x.isViewable(w) ? 1 : 0;
    return parts;
}

bool clickPersonTab(Session &s, double factor)
{
    const QPoint at = s.x.geometry(s.window).topLeft() + QPoint(qRound(kPersonTab.x() * factor), qRound(kPersonTab.y() * factor));
    s.x.movePointer(at);
    s.x.sendButton(1, true);
    s.x.sendButton(1, false);
    return s.x.ping(s.window);
}

bool within1(const QRect &actual, const QRect &expected)
{
    return std::abs(actual.x() - expected.x()) <= 1 && std::abs(actual.y() - expected.y()) <= 1
        && std::abs(actual.width() - expected.width()) <= 1 && std::abs(actual.height() - expected.height()) <= 1;
}

QRect scaled(const QRect &r, double f)
{
    return QRect(int(std::lround(r.x() * f)), int(std::lround(r.y() * f)), int(std::lround(r.width() * f)),
                 int(std::lround(r.height() * f)));
}

// Whether each rectangle of `design` times the factor is one of `actual`, within 1 pixel,
// and nothing else is: the windows' stacking order depends on when they were made.
bool matchesScaled(QList<QRect> actual, const QList<QRect> &design, double factor)
{
    if (actual.size() != design.size())
        return false;
    for (const QRect &r : design) {
        const auto found = std::find_if(actual.begin(), actual.end(), [&](const QRect &a) { return within1(a, scaled(r, factor)); });
        if (found == actual.end())
            return false;
        actual.erase(found);
    }
    return true;
}

QString describe(const QList<QRect> &rects)
{
    QStringList out;
    for (const QRect &r : rects)
        out << QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    return out.join(QStringLiteral("; "));
}

// The controls of the window's description that are shown with the page of that caption,
// and those outside the pages, with their places and sizes relative to their parents' client
// areas: the rectangles that each control's X window is to have in its parent's at the factor.
// A label sizes itself to its caption in the window's font, so only its place is the
// description's; the status bar is aligned to the bottom of the form's client area, the window.
struct DesignedControl {
    QString name;
    QRect rect;
    bool placeOnly = false;
};
QList<DesignedControl> designedControls(const QString &page)
{
    QFile file(QStringLiteral(E2E_FORM_DESCRIPTION));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<DesignedControl> controls;
    const std::function<void(const QJsonObject &)> walk = [&](const QJsonObject &component) {
        const QJsonObject p = component.value(QStringLiteral("properties")).toObject();
        const QString kind = component.value(QStringLiteral("class")).toString();
        if (kind == QLatin1String("TTabSheet") && p.value(QStringLiteral("Caption")).toString() != page)
            return;
        if (kind != QLatin1String("TForm1") && p.contains(QStringLiteral("Left"))) {
            DesignedControl c{component.value(QStringLiteral("name")).toString(),
                              QRect(p.value(QStringLiteral("Left")).toInt(), p.value(QStringLiteral("Top")).toInt(),
                                    p.value(QStringLiteral("Width")).toInt(), p.value(QStringLiteral("Height")).toInt())};
            c.placeOnly = kind == QLatin1String("TLabel");
            if (kind == QLatin1String("TStatusBar"))
                c.rect = QRect(0, kDesigned.height() - c.rect.height(), kDesigned.width(), c.rect.height());
            controls.push_back(c);
        }
        for (const QJsonValue child : component.value(QStringLiteral("children")).toArray())
            walk(child.toObject());
    };
    walk(QJsonDocument::fromJson(file.readAll()).object());
    return controls;
}

// The designed controls of the page (see designedControls) whose rectangle times the factor,
// within 1 pixel, is not among `inParents`, with their designed rectangle.
QStringList missingDesignedControls(const QList<QRect> &inParents, const QString &page, double factor)
{
    QStringList missing;
    const QList<DesignedControl> controls = designedControls(page);
    if (controls.isEmpty())
        return {QStringLiteral("the window's description, which cannot be read")};
    for (const DesignedControl &c : controls) {
        const QRect expected = scaled(c.rect, factor);
        const bool found = std::any_of(inParents.begin(), inParents.end(), [&](const QRect &r) {
            return c.placeOnly ? (r.topLeft() - expected.topLeft()).manhattanLength() <= 1 : within1(r, expected);
        });
        if (!found)
            missing << c.name + QLatin1Char(' ') + describe({c.rect});
    }
    return missing;
}

// The mean of the absolute differences of the colour channels, 0 to 255, over the pixels of
// `large` halved by a box filter (each 2 x 2 block averaged) against `small`; 255 when the
// sizes do not fit.
double halvedDifference(const QImage &large, const QImage &small)
{
    if (large.size() != small.size() * 2)
        return 255;
    double sum = 0;
    for (int y = 0; y < small.height(); ++y) {
        for (int x = 0; x < small.width(); ++x) {
            const QRgb a = large.pixel(2 * x, 2 * y), b = large.pixel(2 * x + 1, 2 * y), c = large.pixel(2 * x, 2 * y + 1),
                       d = large.pixel(2 * x + 1, 2 * y + 1), e = small.pixel(x, y);
            sum += std::abs((qRed(a) + qRed(b) + qRed(c) + qRed(d)) / 4.0 - qRed(e));
            sum += std::abs((qGreen(a) + qGreen(b) + qGreen(c) + qGreen(d)) / 4.0 - qGreen(e));
            sum += std::abs((qBlue(a) + qBlue(b) + qBlue(c) + qBlue(d)) / 4.0 - qBlue(e));
        }
    }
    return sum / (3.0 * small.width() * small.height());
}

// The parts of the window that the comparison weighs one by one, in the window's own units
// within its client area: a part missing at 200 % is too small a share of the whole window
// to move its mean much (the tab captions are 0.4 % of it). TabSheet2's client area begins at
// 10, 29: PageControl1's place, its frame and its tab row.
const QPoint kSheet(10, 29);
struct WindowPart {
    const char *name;
    QList<QRect> rects;
};
const QList<WindowPart> kParts = {
    {"the tab row", {QRect(8, 8, 180, 22)}},
    // Label7 and Label8.
    {"the headings", {QRect(80, 24, 69, 20).translated(kSheet), QRect(352, 24, 85, 20).translated(kSheet)}},
    {"the tree", {QRect(16, 48, 209, 233).translated(kSheet)}},
    {"the memo", {QRect(280, 48, 225, 241).translated(kSheet)}},
    // Along the bottom of the client area, 19 high.
    {"the status bar", {QRect(0, kDesigned.height() - 19, kDesigned.width(), 19)}},
};

// A part is compared block by block, 4 x 4 pixels of the window at 100 % against 8 x 8 at
// 200 %, by the mean of each colour channel: text hinted at each size on its own moves its
// edges within a block, which its mean hardly sees, while a missing caption or line changes
// it. A part is wrong when one block differs by more than kBlockLimit (a caption gone: 98 and
// more; as drawn, at most 55), or when more than kBlockShare of its blocks differ by more than
// kBlockMargin (a flat status bar: its bevels' lines, 64 from the face and a quarter of a
// block each, make 29 % of its blocks differ by 16; as drawn, at most 9 % of a part's blocks
// differ by more than 12).
constexpr int kBlock = 4;
constexpr double kBlockLimit = 80;
constexpr double kBlockMargin = 12;
constexpr double kBlockShare = 0.2;

struct PartDifference {
    double largest = 255; // the largest block's difference, 0 to 255
    double share = 1;     // the share of blocks that differ by more than kBlockMargin, 0 to 1
    bool wrong() const { return largest > kBlockLimit || share > kBlockShare; }
};

// `large` against `small` over the part's rectangles, in `small`'s units.
PartDifference partDifference(const QImage &large, const QImage &small, const QList<QRect> &rects)
{
    if (large.size() != small.size() * 2)
        return {};
    const auto channels = [](QRgb c) { return std::array<int, 3>{qRed(c), qGreen(c), qBlue(c)}; };
    PartDifference out{0, 0};
    int blocks = 0, differing = 0;
    for (const QRect &rect : rects) {
        const QRect r = rect.intersected(small.rect());
        for (int top = r.top(); top + kBlock <= r.bottom() + 1; top += kBlock) {
            for (int left = r.left(); left + kBlock <= r.right() + 1; left += kBlock) {
                std::array<double, 3> sums{};
                for (int y = top; y < top + kBlock; ++y) {
                    for (int x = left; x < left + kBlock; ++x) {
                        const auto e = channels(small.pixel(x, y));
                        for (int c = 0; c < 3; ++c)
                            sums[c] -= e[c];
                        for (QPoint at : {QPoint(2 * x, 2 * y), QPoint(2 * x + 1, 2 * y), QPoint(2 * x, 2 * y + 1),
                                          QPoint(2 * x + 1, 2 * y + 1)}) {
                            const auto l = channels(large.pixel(at));
                            for (int c = 0; c < 3; ++c)
                                sums[c] += l[c] / 4.0;
                        }
                    }
                }
                double difference = 0;
                for (double sum : sums)
                    difference = std::max(difference, std::abs(sum) / (kBlock * kBlock));
                out.largest = std::max(out.largest, difference);
                ++blocks;
                differing += difference > kBlockMargin ? 1 : 0;
            }
        }
    }
    out.share = blocks ? double(differing) / blocks : 1;
    return out;
}

// The sizes of the icons that the window gives the window manager (_NET_WM_ICON: width,
// height and the pixels of each in turn).
QList<QSize> iconSizes(Session &s)
{
    const QList<quint32> data = s.x.values(s.window, "_NET_WM_ICON");
    QList<QSize> sizes;
    for (qsizetype i = 0; i + 1 < data.size(); i += 2 + qsizetype(data[i]) * data[i + 1])
        sizes << QSize(int(data[i]), int(data[i + 1]));
    return sizes;
}

// The program's lines on standard error that say a setting is ignored.
QStringList ignoredSettings(Session &s)
{
    return s.program.standardError().split(QLatin1Char('\n')).filter(QStringLiteral("is ignored"));
}

} // namespace

class e2e_HighDpi : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void oneFactorForTheWholeWindow_data();
    void oneFactorForTheWholeWindow();
    void twiceAsLargeLooksTheSame_data();
    void twiceAsLargeLooksTheSame();
    void screenReaderExtentsInTheWindowsUnits();
    void factorWithinThePlausibleRange_data();
    void factorWithinThePlausibleRange();

private:
    // The viewable windows' rectangles at 96 dpi, on the enterprise page at start and on the
    // person page.
    QList<QRect> m_enterprise96, m_person96;
    // The peak resident size of a plain start at 96 dpi, its window shown.
    qint64 m_peak96 = 0;
    // The window at 100 % and at 200 %, taken once.
    QImage m_shots[2];
};

void e2e_HighDpi::initTestCase()
{
    Session s;
    QVERIFY(start(s, 96, {}, true));
    QVERIFY(s.x.ping(s.window));
    m_peak96 = s.program.peakResidentBytes();
    QVERIFY(m_peak96 > 0);
    m_enterprise96 = viewableRectangles(s);
    QVERIFY(clickPersonTab(s, 1));
    // Once the page has made and mapped its widgets: two readings in a row alike.
    QList<QRect> last;
    QVERIFY(s.x.waitFor([&] {
        last = m_person96;
        m_person96 = viewableRectangles(s);
        return m_person96.size() > m_enterprise96.size() && m_person96 == last && s.x.ping(s.window);
    }, 10000));
    const QString failure = s.close();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void e2e_HighDpi::oneFactorForTheWholeWindow_data()
{
    QTest::addColumn<int>("xftDpi");
    QTest::addColumn<Variables>("variables");
    QTest::addColumn<double>("factor");
    // The variable that the program says it ignores, if any.
    QTest::addColumn<QString>("ignored");

    QTest::newRow("Xft.dpi 96") << 96 << Variables() << 1.0 << QString();
    QTest::newRow("no Xft.dpi") << 0 << Variables() << 1.0 << QString();
    // The form scales itself for the text size (PageControl1 10, 10, 651 x 444) and keeps
    // its outer size: 0 stands for that factor here.
    QTest::newRow("Xft.dpi 120: the form scales itself") << 120 << Variables() << 0.0 << QString();
    QTest::newRow("Xft.dpi 144") << 144 << Variables() << 1.5 << QString();
    QTest::newRow("Xft.dpi 192") << 192 << Variables() << 2.0 << QString();
    QTest::newRow("QT_SCALE_FACTOR=2 at 96 dpi") << 96 << Variables{"QT_SCALE_FACTOR=2"} << 2.0 << QString();
    // KDE sets both; the screen's factor is not multiplied by the one of Xft.dpi.
    QTest::newRow("KDE at 200 %: QT_SCREEN_SCALE_FACTORS=2, Xft.dpi 192")
        << 192 << Variables{"QT_SCREEN_SCALE_FACTORS=2"} << 2.0 << QString();
    QTest::newRow("KDE's form: QT_SCREEN_SCALE_FACTORS=screen=1.5;, Xft.dpi 144")
        << 144 << Variables{"QT_SCREEN_SCALE_FACTORS=screen=1.5;"} << 1.5 << QString();
    for (const char *value : {"0", "-1", "abc", "nan"}) {
        QTest::addRow("QT_SCALE_FACTOR=%s is ignored", value)
            << 96 << Variables{QStringLiteral("QT_SCALE_FACTOR=") + QLatin1String(value)} << 1.0 << QStringLiteral("QT_SCALE_FACTOR");
        QTest::addRow("QT_SCREEN_SCALE_FACTORS=%s is ignored", value)
            << 96 << Variables{QStringLiteral("QT_SCREEN_SCALE_FACTORS=") + QLatin1String(value)} << 1.0
            << QStringLiteral("QT_SCREEN_SCALE_FACTORS");
    }
    // Ignored, it leaves the factor of Xft.dpi.
    QTest::newRow("QT_SCREEN_SCALE_FACTORS=2;0 at 192 dpi is ignored")
        << 192 << Variables{"QT_SCREEN_SCALE_FACTORS=2;0"} << 2.0 << QStringLiteral("QT_SCREEN_SCALE_FACTORS");
    // The user's own rounding of the resolution's factor is Qt's to apply, as in every Qt
    // program (more in factorWithinThePlausibleRange).
    QTest::newRow("QT_SCALE_FACTOR_ROUNDING_POLICY=PassThrough at 120 dpi")
        << 120 << Variables{"QT_SCALE_FACTOR_ROUNDING_POLICY=PassThrough"} << 1.25 << QString();
    // Qt's scaling by the resolution turned on or off by the user: on is Qt's default, and
    // the program's rule stays; off leaves the screen's factor that KDE sets.
    QTest::newRow("QT_ENABLE_HIGHDPI_SCALING=1 at 120 dpi: the form scales itself")
        << 120 << Variables{"QT_ENABLE_HIGHDPI_SCALING=1"} << 0.0 << QString();
    QTest::newRow("QT_ENABLE_HIGHDPI_SCALING=0, KDE at 200 %")
        << 192 << Variables{"QT_ENABLE_HIGHDPI_SCALING=0", "QT_SCREEN_SCALE_FACTORS=2"} << 2.0 << QString();
}

// The window's place and outer size, and every viewable control's rectangle on both pages,
// are the 96-dpi ones times the factor, within 1 pixel; there are no scroll bars.
void e2e_HighDpi::oneFactorForTheWholeWindow()
{
    QFETCH(int, xftDpi);
    QFETCH(Variables, variables);
    QFETCH(double, factor);
    QFETCH(QString, ignored);

    Session s;
    QVERIFY(start(s, xftDpi, variables, true));
    QVERIFY(s.x.ping(s.window));
    const QRect outer = s.x.outerGeometry(s.window);
    const bool formScales = factor == 0;
    const QRect expectedOuter = scaled(kDesigned, formScales ? 1 : factor);
    QVERIFY2(outer.topLeft() == expectedOuter.topLeft() && within1(outer, expectedOuter),
             qPrintable(QStringLiteral("window at %1, expected %2").arg(describe({outer}), describe({expectedOuter}))));

    if (formScales) {
        QVERIFY2(viewableRectangles(s).contains(QRect(10, 10, 651, 444)), qPrintable(describe(viewableRectangles(s))));
        QCOMPARE(clientAreaParts(s), 3); // the content outgrows the window: both scroll bars
    } else {
        QCOMPARE(clientAreaParts(s), 1);
        for (int page = 0; page < 2; ++page) {
            if (page == 1)
                QVERIFY(clickPersonTab(s, factor));
            const QList<QRect> &design = page == 0 ? m_enterprise96 : m_person96;
            // A page's widgets are made and mapped as it is first shown.
            QList<QRect> actual;
            const bool alike = s.x.waitFor([&] {
                actual = viewableRectangles(s);
                return matchesScaled(actual, design, factor);
            }, 10000);
            QVERIFY2(alike, qPrintable(QStringLiteral("%1 page:\n  actual %2\n  96 dpi %3")
                                           .arg(page == 0 ? "enterprise" : "person", describe(actual), describe(design))));
            // And as the description places them, not only as the program does at 96 dpi.
            const QStringList missing =
                missingDesignedControls(s.x.viewableRectanglesInParents(s.window), page == 0 ? kEnterprisePage : kPersonPage, factor);
            QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("not where the description places them: ") +
                                                   missing.join(QStringLiteral("; "))));
        }
    }

    const QString failure = s.close();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QStringList warnings = s.program.standardError().split(QLatin1Char('\n')).filter(QStringLiteral("is ignored"));
    if (ignored.isEmpty()) {
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    } else {
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().contains(ignored + QLatin1Char('=')), qPrintable(warnings.first()));
    }
}

// The window at 200 %, halved by a box filter, against the window at 100 %: the same
// controls at the same places in the same colours, text and lines drawn at twice the
// resolution. The mean difference per colour channel stays below 4 of 255 (measured: 2.9,
// nearly all of it at the edges of text, which is hinted at each size on its own). A window
// left at its 96-dpi size on the 200 % desktop gives 195: most of its place shows the screen
// behind it. A part missing at 200 % moves that mean by 0.1 to 0.6, so the parts are also
// compared one by one (kParts); each fault row paints a part out of the 200 % window, as a
// fault that drew the window without it would, and the comparison must name that part.
void e2e_HighDpi::twiceAsLargeLooksTheSame_data()
{
    QTest::addColumn<QList<QRect>>("paintedOut");
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<QString>("part");
    const QRgb face = qRgb(0xc0, 0xc0, 0xc0), window = qRgb(0xff, 0xff, 0xff); // clBtnFace, clWindow
    QTest::newRow("as drawn") << QList<QRect>() << face << QString();
    QTest::newRow("both headings gone") << kParts[1].rects << face << QString::fromLatin1(kParts[1].name);
    QTest::newRow("the status bar flat") << kParts[4].rects << face << QString::fromLatin1(kParts[4].name);
    // The captions inside the tabs, the focus frame round Предприятие left as it is.
    QTest::newRow("the tab captions gone") << QList<QRect>{QRect(19, 12, 51, 15), QRect(87, 12, 90, 13)} << face
                                          << QString::fromLatin1(kParts[0].name);
    // Inside the memo's sunken border.
    QTest::newRow("the memo's text gone") << QList<QRect>{QRect(282, 50, 221, 237).translated(kSheet)} << window
                                         << QString::fromLatin1(kParts[3].name);
}

void e2e_HighDpi::twiceAsLargeLooksTheSame()
{
    QFETCH(QList<QRect>, paintedOut);
    QFETCH(QRgb, colour);
    QFETCH(QString, part);
    const int dpis[] = {96, 192};
    for (int i = 0; i < 2 && m_shots[i].isNull(); ++i) {
        Session s;
        QVERIFY(start(s, dpis[i], {}, false));
        // Where the window belongs at that factor, wherever it is.
        m_shots[i] = s.x.settledCapture(s.window, scaled(kDesigned, i + 1));
        QVERIFY(!m_shots[i].isNull());
        if (qEnvironmentVariableIsSet("E2E_HIGH_DPI_SHOTS"))
            m_shots[i].save(QStringLiteral("%1/window-%2dpi.png").arg(qEnvironmentVariable("E2E_HIGH_DPI_SHOTS")).arg(dpis[i]));
        const QString failure = s.close();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    QImage large = m_shots[1];
    QPainter painter(&large);
    for (const QRect &r : paintedOut)
        painter.fillRect(scaled(r, 2), QColor(colour));
    painter.end();

    const double difference = halvedDifference(large, m_shots[0]);
    qInfo("mean difference of the halved 200 %% window against the 100 %% one: %.2f of 255 (sizes %dx%d, %dx%d)", difference,
          large.width(), large.height(), m_shots[0].width(), m_shots[0].height());
    QStringList differing;
    for (const WindowPart &p : kParts) {
        const PartDifference d = partDifference(large, m_shots[0], p.rects);
        qInfo("%s: largest block difference %.1f, %.1f %% of the blocks over %.0f", p.name, d.largest, 100 * d.share,
              kBlockMargin);
        if (d.wrong())
            differing << QString::fromLatin1(p.name);
    }
    if (part.isEmpty()) {
        QVERIFY2(difference < 4, qPrintable(QString::number(difference)));
        QVERIFY2(differing.isEmpty(), qPrintable(differing.join(QStringLiteral(", "))));
    } else {
        QVERIFY2(differing == QStringList{part}, qPrintable(QStringLiteral("differing: ") + differing.join(QStringLiteral(", "))));
    }
}

// Qt 6.4 gives AT-SPI the controls' extents in the window's own units at any factor: a
// screen reader reads the same places on the 200 % desktop as on the 100 % one.
void e2e_HighDpi::screenReaderExtentsInTheWindowsUnits()
{
    QList<QRect> extents[2];
    const int dpis[] = {96, 192};
    for (int i = 0; i < 2; ++i) {
        SessionBus buses;
        QVERIFY2(buses.start(), qPrintable(buses.error()));
        AccessibilityReader reader;
        QVERIFY2(reader.connect(buses.address()), qPrintable(reader.error()));
        Session s;
        s.program.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), buses.address());
        QVERIFY(start(s, dpis[i], {}, false));
        AccessibilityReader::Node app;
        QVERIFY(s.x.waitFor([&] { return !(app = reader.application(QStringLiteral("Project1"))).isNull(); }, 10000));
        const AccessibilityReader::Node tree = reader.findTree(app, QStringLiteral("Отделы"));
        const AccessibilityReader::Node memo = reader.find(app, AccessibleRole::Text, QStringLiteral("Сведения"));
        const AccessibilityReader::Node tabs = reader.find(app, AccessibleRole::PageTabList);
        QVERIFY(!tree.isNull() && !memo.isNull() && !tabs.isNull());
        extents[i] = {reader.extents(tree), reader.extents(memo), reader.extents(tabs)};
        const QString failure = s.close();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    QVERIFY2(!extents[0].contains(QRect()), qPrintable(describe(extents[0])));
    QCOMPARE(extents[1], extents[0]);
}

void e2e_HighDpi::factorWithinThePlausibleRange_data()
{
    QTest::addColumn<int>("xftDpi");
    QTest::addColumn<Variables>("variables");
    QTest::addColumn<double>("factor");
    // PageControl1's rectangle in device pixels: the designed one times the factor, or where
    // the form scales itself for the text resolution.
    QTest::addColumn<QRect>("pageControl");
    // The setting that the program says it ignores, if any.
    QTest::addColumn<QString>("ignored");
    const auto row = [](const char *name, int xftDpi, const Variables &variables, double factor, const QString &ignored = {}) {
        QTest::newRow(name) << xftDpi << variables << factor << scaled(kPageControl, factor) << ignored;
    };
    const QString scaleFactor = QStringLiteral("QT_SCALE_FACTOR");
    const QString screenFactors = QStringLiteral("QT_SCREEN_SCALE_FACTORS");

    // Settings that are mistakes: each is refused, and the window opens at 96 dpi.
    row("Xft.dpi 100000", 100000, {}, 1, QStringLiteral("Xft.dpi"));
    row("QT_SCALE_FACTOR=1000", 96, {"QT_SCALE_FACTOR=1000"}, 1, scaleFactor);
    row("QT_SCREEN_SCALE_FACTORS=300", 96, {"QT_SCREEN_SCALE_FACTORS=300"}, 1, screenFactors);
    row("QT_SCALE_FACTOR=1e308", 96, {"QT_SCALE_FACTOR=1e308"}, 1, scaleFactor);
    row("QT_SCALE_FACTOR=0.01", 96, {"QT_SCALE_FACTOR=0.01"}, 1, scaleFactor);
    row("QT_FONT_DPI=100000", 96, {"QT_FONT_DPI=100000"}, 1, QStringLiteral("QT_FONT_DPI"));
    // With Qt's scaling by the resolution turned off, the form would scale itself by it.
    row("Xft.dpi 100000, QT_ENABLE_HIGHDPI_SCALING=0", 100000, {"QT_ENABLE_HIGHDPI_SCALING=0"}, 1, QStringLiteral("Xft.dpi"));
    // Qt tries Wayland first and, with no compositor there, comes up on X11: the X desktop's
    // settings are refused there as in an X11 session. The test's runtime folder has no
    // compositor's socket.
    row("Xft.dpi 2000, a stale WAYLAND_DISPLAY", 2000, {"WAYLAND_DISPLAY=wayland-gone"}, 1, QStringLiteral("Xft.dpi"));
    row("Xft.dpi 2000, XDG_SESSION_TYPE=wayland without a compositor", 2000, {"XDG_SESSION_TYPE=wayland"}, 1,
        QStringLiteral("Xft.dpi"));
    row("Xft.dpi 2000, QT_QPA_PLATFORM=wayland;xcb without a compositor", 2000, {"QT_QPA_PLATFORM=wayland;xcb"}, 1,
        QStringLiteral("Xft.dpi"));

    // The range's ends, just inside and just outside: 1 to 4, 48 to 384 dpi.
    row("Xft.dpi 384: the highest", 384, {}, 4);
    row("Xft.dpi 385", 385, {}, 1, QStringLiteral("Xft.dpi"));
    row("Xft.dpi 47", 47, {}, 1, QStringLiteral("Xft.dpi"));
    row("QT_FONT_DPI=384: the highest", 96, {"QT_FONT_DPI=384"}, 4);
    row("QT_SCALE_FACTOR=4: the highest", 96, {"QT_SCALE_FACTOR=4"}, 4);
    row("QT_SCALE_FACTOR=4.01", 96, {"QT_SCALE_FACTOR=4.01"}, 1, scaleFactor);
    row("QT_SCALE_FACTOR=1: the lowest", 96, {"QT_SCALE_FACTOR=1"}, 1);
    row("QT_SCALE_FACTOR=0.99", 96, {"QT_SCALE_FACTOR=0.99"}, 1, scaleFactor);
    row("QT_SCREEN_SCALE_FACTORS=4: the highest", 96, {"QT_SCREEN_SCALE_FACTORS=4"}, 4);
    row("QT_SCREEN_SCALE_FACTORS=4.01", 96, {"QT_SCREEN_SCALE_FACTORS=4.01"}, 1, screenFactors);
    row("QT_SCREEN_SCALE_FACTORS=1: the lowest", 96, {"QT_SCREEN_SCALE_FACTORS=1"}, 1);
    row("QT_SCREEN_SCALE_FACTORS=0.99", 96, {"QT_SCREEN_SCALE_FACTORS=0.99"}, 1, screenFactors);
    // Below the range alone, QT_SCALE_FACTOR is refused whatever the screen's factor.
    row("QT_SCALE_FACTOR=0.5 at 192 dpi", 192, {"QT_SCALE_FACTOR=0.5"}, 2, scaleFactor);
    // QT_SCALE_FACTOR times the screen's factor: refused beyond the range, leaving the screen's.
    row("QT_SCALE_FACTOR=2 at 192 dpi: the highest", 192, {"QT_SCALE_FACTOR=2"}, 4);
    row("QT_SCALE_FACTOR=2.01 at 192 dpi", 192, {"QT_SCALE_FACTOR=2.01"}, 2, scaleFactor);

    // A rounding policy of the user's that rounds 1.5 up: Qt takes its factor, and the form
    // stays at 96 dpi inside, where Qt's own resolution is left at 72 dpi (its style's
    // spacing, the tabs' among it, follows that).
    row("QT_SCALE_FACTOR_ROUNDING_POLICY=Round at 144 dpi", 144, {"QT_SCALE_FACTOR_ROUNDING_POLICY=Round"}, 2);

    // The form scales itself for the text resolution and keeps its outer size: at 48 dpi the
    // pinned font's text is 7 pixels high instead of 13, at 192 dpi 25.
    QTest::newRow("Xft.dpi 48: the lowest, the form scales itself")
        << 48 << Variables() << 1.0 << QRect(4, 4, 285, 194) << QString();
    QTest::newRow("QT_ENABLE_HIGHDPI_SCALING=0 at 192 dpi: the form scales itself")
        << 192 << Variables{"QT_ENABLE_HIGHDPI_SCALING=0"} << 1.0 << QRect(15, 15, 1018, 695) << QString();
}

// The window opens promptly at its factor's size where the factor is plausible, and at the
// 96-dpi size where a setting is refused, with one line naming that setting. The icon is
// enlarged to the factor, no further; the program's peak resident size stays within 1.5 times
// that of a plain 96-dpi start.
void e2e_HighDpi::factorWithinThePlausibleRange()
{
    QFETCH(int, xftDpi);
    QFETCH(Variables, variables);
    QFETCH(double, factor);
    QFETCH(QRect, pageControl);
    QFETCH(QString, ignored);

    Session s;
    qint64 startMs = 0;
    QVERIFY(start(s, xftDpi, variables, true, &startMs));
    QVERIFY2(startMs < kPromptStartMs, qPrintable(QStringLiteral("the window took %1 ms").arg(startMs)));
    QVERIFY(s.x.ping(s.window));

    const QRect outer = s.x.outerGeometry(s.window);
    const QRect expectedOuter = scaled(kDesigned, factor);
    QVERIFY2(within1(outer, expectedOuter),
             qPrintable(QStringLiteral("window at %1, expected %2").arg(describe({outer}), describe({expectedOuter}))));
    const QList<QRect> rects = viewableRectangles(s);
    QVERIFY2(std::any_of(rects.begin(), rects.end(), [&](const QRect &r) { return within1(r, pageControl); }),
             qPrintable(QStringLiteral("no %1 among %2").arg(describe({pageControl}), describe(rects))));

    // Qt hands the window manager each of the icon's sizes at the device factor, from the
    // largest picture it has: the largest is the 32 x 32 icon at the factor, never more.
    const QList<QSize> icons = iconSizes(s);
    QVERIFY(!icons.isEmpty());
    const QSize largestIcon =
        *std::max_element(icons.begin(), icons.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    const int iconSide = int(std::lround(32 * factor));
    QCOMPARE(largestIcon, QSize(iconSide, iconSide));

    const qint64 peak = s.program.peakResidentBytes();
    QVERIFY2(peak > 0 && peak <= m_peak96 * 3 / 2,
             qPrintable(QStringLiteral("peak resident %1 KiB, a plain start %2 KiB").arg(peak >> 10).arg(m_peak96 >> 10)));
    qInfo("window after %lld ms, peak resident %lld KiB (%.2f x a plain start)", startMs, peak >> 10, double(peak) / m_peak96);

    const QString failure = s.close();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QStringList warnings = ignoredSettings(s);
    if (ignored.isEmpty()) {
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    } else {
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().startsWith(QStringLiteral("Project1: ") + ignored), qPrintable(warnings.first()));
    }
}

QTEST_GUILESS_MAIN(e2e_HighDpi)
#include "e2e_high_dpi.moc"
