// The real program on high-resolution X desktops: the desktop's text resolution (Xft.dpi in
// the root window's RESOURCE_MANAGER, as xrdb, GNOME and KDE set it) and Qt's scale
// variables give one device factor for the whole window. Seen from outside, in device
// pixels: the window's place and outer size, every control's rectangle, the scroll bars, the
// warning for a factor Qt cannot use, and the window's look at 200 % against 100 %.
#include "accessibility_reader.h"
#include "program_on_x.h"
#include "session_bus.h"
#include "x_server.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Large enough for the window at twice its size, and at its place.
const QSize kScreen(2560, 1600);
const QRect kDesigned(192, 118, 554, 439);
// The tabs, in the window's own units within its client area.
const QPoint kPersonTab(35, 18);

// A variable of the program's environment, "NAME=value".
using Variables = QStringList;

// The server, the program and its window; started here on a larger screen.
using Session = ProgramOnX;

// Starts Xvfb with the desktop's text resolution (none for 0) and the program on it, and
// waits for its window.
bool start(Session &s, int xftDpi, const Variables &variables, bool nativeWindows)
{
    if (!s.x.start(XServer::WindowManager::None, kScreen)) {
        qWarning("%s", qPrintable(s.x.error()));
        return false;
    }
    if (xftDpi > 0)
        s.x.setText(s.x.root(), "RESOURCE_MANAGER", QByteArray("Xft.dpi:\t") + QByteArray::number(xftDpi) + "\n");
    for (const QString &variable : variables)
        s.program.setEnvironment(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    // Every widget its own X window, so that its rectangle can be read in device pixels.
    if (nativeWindows)
        s.program.setEnvironment(QStringLiteral("QT_USE_NATIVE_WINDOWS"), QStringLiteral("1"));
    QString error;
    s.window = startProgramWindow(s.x, XServer::WindowManager::None, s.program, &error);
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

// What the screen shows in `area` once the window has stopped drawing: two captures in a row
// alike.
QImage settledCapture(Session &s, const QRect &area)
{
    QImage last;
    QImage now;
    s.x.waitFor([&] {
        if (!s.x.ping(s.window))
            return false;
        last = now;
        now = s.x.capture(area);
        return !now.isNull() && now == last;
    });
    return now;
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

} // namespace

class e2e_HighDpi : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void oneFactorForTheWholeWindow_data();
    void oneFactorForTheWholeWindow();
    void twiceAsLargeLooksTheSame();
    void screenReaderExtentsInTheWindowsUnits();

private:
    // The viewable windows' rectangles at 96 dpi, on the enterprise page at start and on the
    // person page.
    QList<QRect> m_enterprise96, m_person96;
};

void e2e_HighDpi::initTestCase()
{
    Session s;
    QVERIFY(start(s, 96, {}, true));
    QVERIFY(s.x.ping(s.window));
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
// behind it.
void e2e_HighDpi::twiceAsLargeLooksTheSame()
{
    QImage at[2];
    const int dpis[] = {96, 192};
    for (int i = 0; i < 2; ++i) {
        Session s;
        QVERIFY(start(s, dpis[i], {}, false));
        // Where the window belongs at that factor, wherever it is.
        at[i] = settledCapture(s, scaled(kDesigned, i + 1));
        QVERIFY(!at[i].isNull());
        if (qEnvironmentVariableIsSet("E2E_HIGH_DPI_SHOTS"))
            at[i].save(QStringLiteral("%1/window-%2dpi.png").arg(qEnvironmentVariable("E2E_HIGH_DPI_SHOTS")).arg(dpis[i]));
        const QString failure = s.close();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    const double difference = halvedDifference(at[1], at[0]);
    qInfo("mean difference of the halved 200 %% window against the 100 %% one: %.2f of 255 (sizes %dx%d, %dx%d)", difference,
          at[1].width(), at[1].height(), at[0].width(), at[0].height());
    QVERIFY2(difference < 4, qPrintable(QString::number(difference)));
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
        AccessibilityReader::Node tree = reader.find(app, AccessibleRole::Tree, QStringLiteral("Отделы"));
        if (tree.isNull())
            tree = reader.find(app, AccessibleRole::TreeTable, QStringLiteral("Отделы"));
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

QTEST_GUILESS_MAIN(e2e_HighDpi)
#include "e2e_high_dpi.moc"
