// The real program while the desktop's text size changes under it: on X11, Xft.dpi among the
// root window's resources set anew while the window is open (as xrdb, GNOME's settings daemon
// and KDE set it), each change held against a fresh start at that resolution that the user has
// taken through the same steps: the window's place and size, every control's rectangle in
// device pixels, and what the screen shows, within 1 % of its pixels.
#include "program_on_x.h"
#include "x_server.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>
#include <utility>

namespace {

enum : quint32 { XK_Tab = 0xff09, XK_Down = 0xff54, XK_Control_L = 0xffe3 };

// Large enough for the window at 1.5 times its size, at its place.
const QSize kScreen(1280, 1024);
// A change is applied within this time (the program's aim is one second).
constexpr qint64 kChangeMs = 2000;
// A change that is to change nothing is watched this long.
constexpr qint64 kNothingMs = 1200;
// The share of the window's pixels that may differ from a fresh start: the line edit's
// cursor blinks.
constexpr double kPixelShare = 0.01;

QByteArray resourcesAt(int dpi) { return "Xft.dpi:\t" + QByteArray::number(dpi) + "\n"; }

// The window as the user and the X server see it.
struct Look {
    QRect geometry;
    QList<QRect> controls; // every viewable X window within, relative to its parent
    QImage image;
};

// Starts Xvfb with `resources` on the root window and the program on it, every widget in an X
// window of its own so that its rectangle can be read in device pixels.
bool start(ProgramOnX &s, const QByteArray &resources)
{
    if (!s.x.start(XServer::WindowManager::None, kScreen)) {
        qWarning("%s", qPrintable(s.x.error()));
        return false;
    }
    s.x.setText(s.x.root(), "RESOURCE_MANAGER", resources);
    s.program.setEnvironment(QStringLiteral("QT_USE_NATIVE_WINDOWS"), QStringLiteral("1"));
    QString error;
    s.window = startProgramWindow(s.x, XServer::WindowManager::None, s.program, &error);
    if (!s.window)
        qWarning("%s", qPrintable(error));
    return s.window != 0;
}

bool keys(ProgramOnX &s, const QList<quint32> &keysyms)
{
    for (const quint32 k : keysyms)
        if (!s.x.pressKeys({k}))
            return false;
    return s.x.ping(s.window);
}

// What the user does before the change: from the tab row into the tree, two nodes down, to
// the person page with Ctrl+Tab (the focus goes to its first field), a name typed there.
bool stepsBefore(ProgramOnX &s)
{
    return keys(s, {XK_Tab, XK_Down, XK_Down}) && s.x.pressKeys({XK_Control_L, XK_Tab}) && keys(s, {'s', 'm', 'i', 't', 'h'});
}

// And after it: more typed into the field that has kept the focus, then back to the tree's page.
bool stepsAfter(ProgramOnX &s) { return keys(s, {'x', 'y'}) && s.x.pressKeys({XK_Control_L, XK_Tab}) && s.x.ping(s.window); }

QList<QRect> controlRectangles(ProgramOnX &s)
{
    QList<QRect> rects;
    for (xcb_window_t w : s.x.descendants(s.window)) {
        if (!s.x.isViewable(w))
            continue;
        xcb_query_tree_reply_t *tree = xcb_query_tree_reply(s.x.connection(), xcb_query_tree(s.x.connection(), w), nullptr);
        if (!tree)
            continue;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        rects << s.x.geometry(w).translated(-s.x.geometry(parent).topLeft());
    }
    std::sort(rects.begin(), rects.end(), [](const QRect &a, const QRect &b) {
        return std::tuple(a.x(), a.y(), a.width(), a.height()) < std::tuple(b.x(), b.y(), b.width(), b.height());
    });
    return rects;
}

Look look(ProgramOnX &s)
{
    Look l;
    if (!s.x.ping(s.window))
        return l;
    l.geometry = s.x.geometry(s.window);
    l.controls = controlRectangles(s);
    l.image = s.x.capture(l.geometry);
    return l;
}

// The share of the pixels that differ; 1 for pictures of different sizes.
double differingShare(const QImage &a, const QImage &b)
{
    if (a.isNull() || a.size() != b.size())
        return 1;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *pa = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *pb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            differing += (pa[x] & 0xffffff) != (pb[x] & 0xffffff) ? 1 : 0;
    }
    return double(differing) / (qint64(a.width()) * a.height());
}

bool within1(const QRect &a, const QRect &b)
{
    return std::abs(a.x() - b.x()) <= 1 && std::abs(a.y() - b.y()) <= 1 && std::abs(a.width() - b.width()) <= 1
        && std::abs(a.height() - b.height()) <= 1;
}

// What differs between the window and a fresh start's, or an empty text.
QString difference(const Look &now, const Look &fresh)
{
    auto text = [](const QRect &r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); };
    if (now.geometry.size() != fresh.geometry.size() || now.geometry.topLeft() != fresh.geometry.topLeft())
        return QStringLiteral("the window is at %1, a fresh start's at %2").arg(text(now.geometry), text(fresh.geometry));
    QList<QRect> left = fresh.controls;
    for (const QRect &r : now.controls) {
        const auto found = std::find_if(left.begin(), left.end(), [&](const QRect &f) { return within1(r, f); });
        if (found == left.end())
            return QStringLiteral("a control at %1 that a fresh start has not").arg(text(r));
        left.erase(found);
    }
    if (!left.isEmpty())
        return QStringLiteral("no control at %1, where a fresh start has one").arg(text(left.first()));
    if (const double share = differingShare(now.image, fresh.image); share > kPixelShare)
        return QStringLiteral("%1 % of the pixels differ from a fresh start's").arg(100 * share, 0, 'f', 1);
    return {};
}

QStringList ignoredLines(ProgramOnX &s)
{
    return s.program.standardError().split(QLatin1Char('\n')).filter(QStringLiteral("is ignored"));
}

// One change of the resources: what the root window holds then, the text resolution that a
// fresh start takes from it, and whether the window is to stay as it is.
struct Change {
    QByteArray resources;
    int dpi = 96;
    bool nothing = false;
};
using Changes = QList<Change>;

} // namespace

Q_DECLARE_METATYPE(Change)

class e2e_TextSize : public QObject {
    Q_OBJECT
private slots:
    void xftDpiChangedWhileRunning_data();
    void xftDpiChangedWhileRunning();

private:
    // A fresh start at `dpi`, taken through the steps before the change (and after it, with
    // `after`); made once for each.
    const Look &fresh(int dpi, bool after);
    std::map<std::pair<int, bool>, Look> m_fresh;
};

const Look &e2e_TextSize::fresh(int dpi, bool after)
{
    const auto key = std::pair(dpi, after);
    if (const auto found = m_fresh.find(key); found != m_fresh.end())
        return found->second;
    Look l;
    ProgramOnX s;
    if (start(s, resourcesAt(dpi)) && stepsBefore(s) && (!after || stepsAfter(s))) {
        // The window as it settles: two looks in a row alike, but for the cursor.
        Look last;
        s.x.waitFor([&] {
            last = std::exchange(l, look(s));
            return !l.image.isNull() && difference(l, last).isEmpty();
        });
        const QString failure = s.close();
        if (!failure.isEmpty())
            qWarning("%s", qPrintable(failure));
    }
    return m_fresh[key] = l;
}

void e2e_TextSize::xftDpiChangedWhileRunning_data()
{
    QTest::addColumn<int>("startDpi");
    QTest::addColumn<Changes>("changes");
    QTest::addColumn<QString>("ignored"); // the line the program writes once, or none

    auto at = [](int dpi) { return Change{resourcesAt(dpi), dpi}; };
    QTest::newRow("96, then 120, 96, 144 and 96: the form scales itself, then the window is enlarged")
        << 96 << Changes{at(120), at(96), at(144), at(96)} << QString();
    QTest::newRow("120, then 144, 120 and 96")
        << 120 << Changes{at(144), at(120), at(96)} << QString();
    QTest::newRow("another desktop's resources change nothing")
        << 120 << Changes{{"Xft.dpi:\t120\n*background:\tgrey\nXcursor.theme:\tAdwaita\n", 120, true}} << QString();
    QTest::newRow("an implausible Xft.dpi is refused with its line, once: the window at 96 dpi")
        << 120 << Changes{{"Xft.dpi:\t1000\n", 96}, {"Xft.dpi:\t1000\n*background:\tgrey\n", 96, true}}
        << QStringLiteral("Xft.dpi \"1000\" is ignored: a text resolution is a number from 48 to 384 dpi; the window takes 96.");
}

// Each change gives, within 2 s, the window of a fresh start at that resolution, with what the
// user did before it kept: the tree's current node, the page, the text typed and the focus,
// which takes what is typed after the last change.
void e2e_TextSize::xftDpiChangedWhileRunning()
{
    QFETCH(int, startDpi);
    QFETCH(Changes, changes);
    QFETCH(QString, ignored);

    ProgramOnX s;
    QVERIFY(start(s, resourcesAt(startDpi)));
    QVERIFY(stepsBefore(s));
    for (const Change &change : changes) {
        const Look &expected = fresh(change.dpi, false);
        QVERIFY2(!expected.image.isNull(), "the fresh start gave no window");
        const Look before = look(s);
        s.x.setText(s.x.root(), "RESOURCE_MANAGER", change.resources);
        QElapsedTimer clock;
        clock.start();
        QString failure;
        if (change.nothing) {
            // The window stays as it was for the whole time.
            while (failure.isEmpty() && clock.elapsed() < kNothingMs)
                failure = difference(look(s), before);
        } else {
            s.x.waitFor([&] { return (failure = difference(look(s), expected)).isEmpty(); }, kChangeMs);
            qInfo("%s dpi: as a fresh start after %lld ms", qPrintable(QString::number(change.dpi)), clock.elapsed());
        }
        QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("after Xft.dpi %1: %2").arg(change.dpi).arg(failure)));
    }
    QVERIFY(stepsAfter(s));
    const Look &expected = fresh(changes.last().dpi, true);
    QString failure;
    s.x.waitFor([&] { return (failure = difference(look(s), expected)).isEmpty(); }, kChangeMs);
    QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("after the last steps: ") + failure));

    const QString end = s.close();
    QVERIFY2(end.isEmpty(), qPrintable(end));
    const QStringList lines = ignoredLines(s);
    if (ignored.isEmpty()) {
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    } else {
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().endsWith(ignored), qPrintable(lines.first()));
    }
}

QTEST_GUILESS_MAIN(e2e_TextSize)
#include "e2e_text_size.moc"
