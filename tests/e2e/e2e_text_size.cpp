// The real program while the desktop's text size changes under it: on X11, Xft.dpi among the
// root window's resources set anew while the window is open (as xrdb, GNOME's settings daemon
// and KDE set it), each change held against a fresh start at that resolution that the user has
// taken through the same steps: the window's place and size, every control's rectangle in
// device pixels, and what the screen shows, within 1 % of its pixels. In a Wayland session
// (weston), GNOME's text-scaling-factor from its desktop portal (the real one, and the tests'
// own) at start and changed while the window is open, against starts at the resolution that
// QT_WAYLAND_FORCE_DPI gives: the extents of the tree and of the tab row as a screen reader
// reads them.
#include "accessibility_reader.h"
#include "gnome_portal.h"
#include "program_on_x.h"
#include "session_bus.h"
#include "weston_session.h"
#include "x_server.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QMutex>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>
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
bool start(ProgramOnX &s, const QByteArray &resources, const QStringList &variables)
{
    if (!s.x.start(XServer::WindowManager::None, kScreen)) {
        qWarning("%s", qPrintable(s.x.error()));
        return false;
    }
    s.x.setText(s.x.root(), "RESOURCE_MANAGER", resources);
    s.program.setEnvironment(QStringLiteral("QT_USE_NATIVE_WINDOWS"), QStringLiteral("1"));
    for (const QString &variable : variables)
        s.program.setEnvironment(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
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
    QList<QRect> rects = s.x.viewableRectanglesInParents(s.window);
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

// GNOME's portal of the test's own: Read of the text scaling answered at once with `factor`,
// wrapped twice as Debian 12's portal wraps it; any other setting not there.
class OwnPortal : public QDBusVirtualObject {
public:
    bool start(const QString &address, double factor)
    {
        m_factor = factor;
        m_bus = QDBusConnection::connectToBus(address, QStringLiteral("own-portal"));
        return m_bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), this) &&
               m_bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    ~OwnPortal() override { QDBusConnection::disconnectFromBus(QStringLiteral("own-portal")); }

    // Called on Qt's bus thread.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() != QLatin1String("Read"))
            return false;
        const QVariantList arguments = message.arguments();
        if (arguments.value(0).toString() != QLatin1String("org.gnome.desktop.interface") ||
            arguments.value(1).toString() != QLatin1String("text-scaling-factor")) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                     QStringLiteral("Requested setting not found")));
            return true;
        }
        QMutexLocker lock(&m_mutex);
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(m_factor))))));
        return true;
    }
    QString introspect(const QString &) const override { return {}; }

    // The user's new factor, told to the bus as the portal tells it.
    bool change(double factor)
    {
        {
            QMutexLocker lock(&m_mutex);
            m_factor = factor;
        }
        QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                          QStringLiteral("org.freedesktop.portal.Settings"),
                                                          QStringLiteral("SettingChanged"));
        changed << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("text-scaling-factor")
                << QVariant::fromValue(QDBusVariant(factor));
        return m_bus.send(changed);
    }

private:
    QDBusConnection m_bus{QString()};
    QMutex m_mutex;
    double m_factor = 1;
};

enum class Portal { Gnome, Own };

// The window's size as the compositor has it, and the tree's and the tab row's extents within
// the window, as a screen reader reads them.
struct Extents {
    QSize window, tree, tabs;
    bool operator==(const Extents &) const = default;
};

QString text(const Extents &e)
{
    return QStringLiteral("window %1 x %2, tree %3 x %4, tab row %5 x %6")
        .arg(e.window.width()).arg(e.window.height())
        .arg(e.tree.width()).arg(e.tree.height()).arg(e.tabs.width()).arg(e.tabs.height());
}

Extents extentsOf(WestonSession &weston, AccessibilityReader &reader)
{
    const AccessibilityReader::Node app = reader.application(QStringLiteral("Project1"));
    if (app.isNull())
        return {};
    const AccessibilityReader::Node tree = reader.find(app, AccessibleRole::Tree, QStringLiteral("Отделы"));
    const AccessibilityReader::Node tabs = reader.find(app, AccessibleRole::PageTabList);
    if (tree.isNull() || tabs.isNull())
        return {};
    return {weston.window(QStringLiteral("Form1")).geometry.size(), reader.extents(tree).size(), reader.extents(tabs).size()};
}

// A Wayland session with its buses: the program started in it reads the portal on the
// session bus, and a screen reader reads the window over the accessibility bus.
struct WaylandSession {
    SessionBus buses;
    AccessibilityReader reader;
    WestonSession weston;
    ProgramProcess program;

    bool start(const QString &forcedDpi, const std::function<bool()> &portal = {})
    {
        if (!buses.start()) {
            qWarning("%s", qPrintable(buses.error()));
            return false;
        }
        if (!reader.connect(buses.address())) {
            qWarning("%s", qPrintable(reader.error()));
            return false;
        }
        if (portal && !portal())
            return false;
        if (!weston.start({})) {
            qWarning("%s", qPrintable(weston.error()));
            return false;
        }
        weston.prepare(program);
        program.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), buses.address());
        if (!forcedDpi.isEmpty())
            program.setEnvironment(QStringLiteral("QT_WAYLAND_FORCE_DPI"), forcedDpi);
        return program.start(programPath(), {}, QString());
    }
    // Waits until the window's extents are `expected`; the last ones read.
    Extents waitFor(const Extents &expected, int timeoutMs)
    {
        Extents now;
        WestonSession::waitFor([&] { return (now = extentsOf(weston, reader)) == expected; }, timeoutMs);
        return now;
    }
    QString close()
    {
        if (weston.closeWindow(QStringLiteral("Form1")) != 1)
            return QStringLiteral("the compositor found no window to close; ") + program.status();
        return program.waitForEnd(0);
    }
};

} // namespace

Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Portal)

class e2e_TextSize : public QObject {
    Q_OBJECT
private slots:
    void xftDpiChangedWhileRunning_data();
    void xftDpiChangedWhileRunning();
    void portalTextScalingOnWayland_data();
    void portalTextScalingOnWayland();

private:
    // A start in a Wayland session at `dpi` by QT_WAYLAND_FORCE_DPI, with a portal that gives
    // no text scaling of its own (factor 1); made once for each.
    const Extents &forcedStart(int dpi);
    std::map<int, Extents> m_forced;
    // A fresh start at `dpi`, taken through the steps before the change (and after it, with
    // `after`); made once for each.
    const Look &fresh(int dpi, bool after, const QStringList &variables);
    std::map<std::tuple<int, bool, QStringList>, Look> m_fresh;
};

const Look &e2e_TextSize::fresh(int dpi, bool after, const QStringList &variables)
{
    const auto key = std::tuple(dpi, after, variables);
    if (const auto found = m_fresh.find(key); found != m_fresh.end())
        return found->second;
    Look l;
    ProgramOnX s;
    if (start(s, resourcesAt(dpi), variables) && stepsBefore(s) && (!after || stepsAfter(s))) {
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
    QTest::addColumn<QStringList>("variables"); // of the program's environment, and the fresh starts'

    auto at = [](int dpi) { return Change{resourcesAt(dpi), dpi}; };
    QTest::newRow("96, then 120, 96, 144 and 96: the form scales itself, then the window is enlarged")
        << 96 << Changes{at(120), at(96), at(144), at(96)} << QString() << QStringList();
    QTest::newRow("120, then 144, 120 and 96")
        << 120 << Changes{at(144), at(120), at(96)} << QString() << QStringList();
    QTest::newRow("Qt's scaling off, 96, then 192 and 96: the form scales itself at any resolution")
        << 96 << Changes{at(192), at(96)} << QString() << QStringList{QStringLiteral("QT_ENABLE_HIGHDPI_SCALING=0")};
    QTest::newRow("another desktop's resources change nothing")
        << 120 << Changes{{"Xft.dpi:\t120\n*background:\tgrey\nXcursor.theme:\tAdwaita\n", 120, true}} << QString()
        << QStringList();
    QTest::newRow("an implausible Xft.dpi is refused with its line, once: the window at 96 dpi")
        << 120 << Changes{{"Xft.dpi:\t1000\n", 96}, {"Xft.dpi:\t1000\n*background:\tgrey\n", 96, true}}
        << QStringLiteral("Xft.dpi \"1000\" is ignored: a text resolution is a number from 48 to 384 dpi; the window takes 96.")
        << QStringList();
}

// Each change gives, within 2 s, the window of a fresh start at that resolution, with what the
// user did before it kept: the tree's current node, the page, the text typed and the focus,
// which takes what is typed after the last change.
void e2e_TextSize::xftDpiChangedWhileRunning()
{
    QFETCH(int, startDpi);
    QFETCH(Changes, changes);
    QFETCH(QString, ignored);
    QFETCH(QStringList, variables);

    ProgramOnX s;
    QVERIFY(start(s, resourcesAt(startDpi), variables));
    QVERIFY(stepsBefore(s));
    for (const Change &change : changes) {
        const Look &expected = fresh(change.dpi, false, variables);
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
    const Look &expected = fresh(changes.last().dpi, true, variables);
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

const Extents &e2e_TextSize::forcedStart(int dpi)
{
    if (const auto found = m_forced.find(dpi); found != m_forced.end())
        return found->second;
    Extents e;
    WaylandSession s;
    // A portal's name held, so that the bus does not start the system's portal for the program.
    OwnPortal portal;
    if (s.start(dpi == 96 ? QString() : QString::number(dpi), [&] { return portal.start(s.buses.address(), 1); })) {
        Extents last;
        WestonSession::waitFor([&] {
            last = std::exchange(e, extentsOf(s.weston, s.reader));
            return !e.tree.isEmpty() && e == last;
        }, kWindowTimeoutMs);
        const QString failure = s.close();
        if (!failure.isEmpty())
            qWarning("%s", qPrintable(failure));
    }
    return m_forced[dpi] = e;
}

void e2e_TextSize::portalTextScalingOnWayland_data()
{
    QTest::addColumn<Portal>("portal");
    QTest::addColumn<double>("atStart");
    QTest::addColumn<double>("later"); // the factor the user takes while the window is open
    QTest::addColumn<QString>("forcedDpi"); // the user's QT_WAYLAND_FORCE_DPI, or none
    QTest::addColumn<int>("startDpi"); // the resolution of the start the window is to equal
    QTest::addColumn<int>("laterDpi");
    QTest::addColumn<QString>("ignored"); // the line the program writes once, or none

    QTest::newRow("GNOME's portal: Large Text at start, then off")
        << Portal::Gnome << 1.25 << 1.0 << QString() << 120 << 96 << QString();
    QTest::newRow("the tests' own portal: 1.25 at start, then 1.0")
        << Portal::Own << 1.25 << 1.0 << QString() << 120 << 96 << QString();
    QTest::newRow("the tests' own portal: 1.0 at start, then 1.5: the window enlarged")
        << Portal::Own << 1.0 << 1.5 << QString() << 96 << 144 << QString();
    QTest::newRow("an absurd factor is refused with its line: the window at 96 dpi")
        << Portal::Own << 100.0 << 1.25 << QString() << 96 << 120
        << QStringLiteral("text-scaling-factor \"100\" is ignored: a text resolution is a number from 48 to 384 dpi; the window takes 96.");
    QTest::newRow("the user's QT_WAYLAND_FORCE_DPI wins over the portal, at start and later")
        << Portal::Own << 1.25 << 1.5 << QStringLiteral("96") << 96 << 96 << QString();
}

// GNOME's text scaling gives the window of a start at 96 x the factor dpi, at once and within
// 2 s of the user's change.
void e2e_TextSize::portalTextScalingOnWayland()
{
    QFETCH(Portal, portal);
    QFETCH(double, atStart);
    QFETCH(double, later);
    QFETCH(QString, forcedDpi);
    QFETCH(int, startDpi);
    QFETCH(int, laterDpi);
    QFETCH(QString, ignored);

    const Extents expectedAtStart = forcedStart(startDpi), expectedLater = forcedStart(laterDpi);
    QVERIFY2(!expectedAtStart.tree.isEmpty() && !expectedLater.tree.isEmpty(), "a start by QT_WAYLAND_FORCE_DPI gave no window");

    WaylandSession s;
    // The GTK backend of GNOME's portal draws on an X display of its own.
    XServer portalDisplay;
    GnomePortal gnome;
    OwnPortal own;
    QVERIFY(s.start(forcedDpi, [&] {
        if (portal == Portal::Own)
            return own.start(s.buses.address(), atStart);
        if (!portalDisplay.start()) {
            qWarning("%s", qPrintable(portalDisplay.error()));
            return false;
        }
        const QString error = gnome.start(s.buses.address(), portalDisplay.display(), false, atStart);
        if (!error.isEmpty())
            qWarning("%s", qPrintable(error));
        return error.isEmpty();
    }));
    Extents now = s.waitFor(expectedAtStart, kWindowTimeoutMs);
    QVERIFY2(now == expectedAtStart, qPrintable(QStringLiteral("at start: %1, expected %2").arg(text(now), text(expectedAtStart))));

    if (portal == Portal::Own) {
        QVERIFY(own.change(later));
    } else {
        const QString error = gnome.setTextScaling(later);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    QElapsedTimer clock;
    clock.start();
    if (laterDpi == startDpi) {
        // Nothing is to change: watched for the whole time.
        while (now == expectedLater && clock.elapsed() < kNothingMs)
            now = extentsOf(s.weston, s.reader);
    } else {
        now = s.waitFor(expectedLater, kChangeMs);
        qInfo("%.2f: as a start at %d dpi after %lld ms", later, laterDpi, clock.elapsed());
    }
    QVERIFY2(now == expectedLater, qPrintable(QStringLiteral("after %1: %2, expected %3").arg(later).arg(text(now), text(expectedLater))));

    const QString failure = s.close();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QStringList lines = s.program.standardError().split(QLatin1Char('\n')).filter(QStringLiteral("is ignored"));
    if (ignored.isEmpty()) {
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    } else {
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().endsWith(ignored), qPrintable(lines.first()));
    }
}

QTEST_GUILESS_MAIN(e2e_TextSize)
#include "e2e_text_size.moc"
