// The real program under a desktop that asks for high contrast, and one that does not: GNOME's
// setting through the real desktop portal (xdg-desktop-portal with its GTK backend, on a
// private session bus, its settings in a key file), portals of the test's own that answer
// late, never, or in a newer portal's form, no bus at all with a GTK theme's name, and KDE's
// colour scheme. The colours are read from the screen.
#include "contrast.h"
#include "gnome_portal.h"
#include "program_on_x.h"
#include "session_bus.h"
#include "x_server.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace {

enum : quint32 { XK_Tab = 0xff09, XK_Right = 0xff53, XK_a = 0x61 };

// What the window shows, in its client area, as the description places its controls.
const QPoint kFace(20, 340);           // the enterprise page, below the tree
const QPoint kTreeInside(130, 280);    // the tree's empty part, below its nodes
const QRect kHeading(86, 52, 80, 20);  // the tree's heading, "Отделы"
const QRect kFirstNode(64, 80, 86, 14); // "Управляющий", the tree's current node
constexpr QRgb kClassicFace = 0xc0c0c0;
constexpr QRgb kGnomeFace = 0xfdfdfc;
// GNOME's high-contrast text colour, which its outer dark edges have as well.
constexpr QRgb kGnomeText = 0x272c2e;
constexpr QRgb kKdeFace = 0x000000;
// A change of the desktop's setting shows in the whole window within this time.
constexpr qint64 kLiveChangeMs = 1000;

QRgb at(const QImage &image, QPoint p) { return image.pixel(p) & 0xffffff; }

// The text in `area`: the pixel that stands out most against the area's commonest colour,
// its background; their contrast.
double textContrast(const QImage &image, const QRect &area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[at(image, {x, y})];
    const QRgb background = std::max_element(counts.begin(), counts.end(), [](auto &a, auto &b) { return a.second < b.second; })->first;
    double best = 1;
    for (const auto &[colour, count] : counts)
        best = std::max(best, contrast(colour, background));
    return best;
}

// The window's look as a user sees it, read from the screen.
struct Look {
    QRgb face = 0;
    QRgb field = 0;
    double heading = 0;   // the heading's text against the face
    double selection = 0; // the current node's text against the selection, the tree focused
    // The tree's sunken frame against the face: its outer and inner left edges, its outer right.
    QList<double> edges;
    QList<QRgb> edgeColours; // the same edges' colours
    QString describe() const
    {
        QStringList e;
        for (int i = 0; i < edges.size(); ++i)
            e << QStringLiteral("%1 (#%2)").arg(edges[i], 0, 'f', 2).arg(edgeColours.value(i), 6, 16, QLatin1Char('0'));
        return QStringLiteral("face #%1, field #%2, heading %3:1, selection %4:1, edges %5")
            .arg(face, 6, 16, QLatin1Char('0'))
            .arg(field, 6, 16, QLatin1Char('0'))
            .arg(heading, 0, 'f', 2)
            .arg(selection, 0, 'f', 2)
            .arg(e.join(QLatin1Char(' ')));
    }
};

Look lookOf(const QImage &image)
{
    Look look;
    look.face = at(image, kFace);
    look.field = at(image, kTreeInside);
    look.heading = textContrast(image, kHeading);
    look.selection = textContrast(image, kFirstNode);
    // From the tree's inside outwards along one row, to the first pixels in neither the
    // field's colour nor the face's: the frame's left edges, and its right one (its inner right
    // edge is the face's colour, as in the classic scheme).
    const int y = kTreeInside.y();
    auto plain = [&](int x) { return at(image, {x, y}) == look.field || at(image, {x, y}) == look.face; };
    int left = kTreeInside.x(), right = kTreeInside.x();
    while (left > 1 && plain(left))
        --left;
    while (right < image.width() - 1 && plain(right))
        ++right;
    look.edgeColours = {at(image, {left - 1, y}), at(image, {left, y}), at(image, {right, y})};
    for (QRgb colour : look.edgeColours)
        look.edges << contrast(colour, look.face);
    return look;
}

// The high-contrast look: the face as the desktop has it, the text at 7:1 and the edges at 3:1.
QString highContrastFault(const Look &look, QRgb face)
{
    if (look.face != face)
        return QStringLiteral("the face is not #%1: ").arg(face, 6, 16, QLatin1Char('0')) + look.describe();
    if (look.heading < 7 || look.selection < 7)
        return QStringLiteral("text under 7:1: ") + look.describe();
    for (double edge : look.edges)
        if (edge < 3)
            return QStringLiteral("an edge under 3:1: ") + look.describe();
    // GNOME draws the dark edge of a sunken frame in its text colour, as the classic scheme
    // draws it black: the tree's inner left edge.
    if (face == kGnomeFace && look.edgeColours.value(1) != kGnomeText)
        return QStringLiteral("the frame's dark edge is not GNOME's text colour #%1: ").arg(kGnomeText, 6, 16, QLatin1Char('0')) +
               look.describe();
    return {};
}

// KDE's colour schemes as kdeglobals holds them: one of high contrast, and Breeze's, whose
// selection's white text stands at 2.4:1 on its blue.
const QByteArray kKdeHighContrast = "[General]\nColorScheme=HighContrastBlack\n"
                                    "[Colors:Button]\nBackgroundNormal=0,0,0\nForegroundNormal=255,255,255\n"
                                    "[Colors:Selection]\nBackgroundNormal=255,255,0\nForegroundNormal=0,0,0\n"
                                    "[Colors:View]\nBackgroundNormal=0,0,0\nForegroundNormal=255,255,255\n"
                                    "[Colors:Window]\nBackgroundNormal=0,0,0\nForegroundNormal=255,255,255\n";
const QByteArray kKdeOrdinary = "[General]\nColorScheme=BreezeLight\n"
                                "[Colors:Button]\nBackgroundNormal=252,252,252\nForegroundNormal=35,38,41\n"
                                "[Colors:Selection]\nBackgroundNormal=61,174,233\nForegroundNormal=255,255,255\n"
                                "[Colors:View]\nBackgroundNormal=255,255,255\nForegroundNormal=35,38,41\n"
                                "[Colors:Window]\nBackgroundNormal=239,240,241\nForegroundNormal=35,38,41\n";

// A portal of the test's own on the session bus: it answers Read as it is told, late or never.
class OwnPortal : public QDBusVirtualObject {
public:
    enum class Answers { Never, WhenTold, NewerContrast, NoSuchSetting, AtOnce };

    bool start(const QString &address, Answers answers)
    {
        m_answers = answers;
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
        const QString key = arguments.value(0).toString() + QLatin1Char('.') + arguments.value(1).toString();
        switch (m_answers) {
        case Answers::AtOnce:
            connection.send(highContrastAnswer(message));
            return true;
        case Answers::NoSuchSetting:
            // A portal of a desktop that keeps none of the settings asked for (KDE's keeps its
            // colours in kdeglobals and only tells of their change).
            connection.send(notFound(message));
            return true;
        case Answers::NewerContrast:
            // A newer portal: the appearance's contrast, in one variant; GNOME's key not there.
            connection.send(key == QLatin1String("org.freedesktop.appearance.contrast")
                                ? message.createReply(QVariant::fromValue(QDBusVariant(uint(1))))
                                : notFound(message));
            return true;
        case Answers::Never:
        case Answers::WhenTold:
            break;
        }
        QMutexLocker lock(&m_mutex);
        message.setDelayedReply(true);
        m_held << message;
        return true;
    }
    QString introspect(const QString &) const override { return {}; }

    int heldReads()
    {
        QMutexLocker lock(&m_mutex);
        return int(m_held.size());
    }
    // Answers the reads held so far, as highContrastAnswer() does.
    void answerHighContrast()
    {
        QMutexLocker lock(&m_mutex);
        for (const QDBusMessage &read : std::as_const(m_held))
            m_bus.send(highContrastAnswer(read));
        m_held.clear();
    }

    // Tells the bus of a changed setting, as the portal does.
    bool announce(const QString &space, const QString &key, const QVariant &value)
    {
        QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                          QStringLiteral("org.freedesktop.portal.Settings"),
                                                          QStringLiteral("SettingChanged"));
        changed << space << key << QVariant::fromValue(QDBusVariant(value));
        return m_bus.send(changed);
    }

private:
    static QDBusMessage notFound(const QDBusMessage &read)
    {
        return read.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                     QStringLiteral("Requested setting not found"));
    }
    // GNOME's high contrast on, as Debian 12's portal gives it (a variant in a variant); any
    // other setting not there.
    static QDBusMessage highContrastAnswer(const QDBusMessage &read)
    {
        if (read.arguments().value(0).toString() != QLatin1String("org.gnome.desktop.a11y.interface"))
            return notFound(read);
        return read.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(true)))));
    }

    Answers m_answers = Answers::Never;
    QDBusConnection m_bus{QString()};
    QMutex m_mutex;
    QList<QDBusMessage> m_held;
};

} // namespace

Q_DECLARE_METATYPE(OwnPortal::Answers)

class e2e_HighContrast : public QObject {
    Q_OBJECT

    // The program on its own X server, its environment set by the test.
    struct Session {
        XServer x;
        ProgramProcess program;
        xcb_window_t window = 0;
        QString error;

        bool start()
        {
            window = startProgramWindow(x, XServer::WindowManager::None, program, &error);
            return window != 0;
        }
        // What the client area shows once the window has stopped drawing.
        QImage settled() { return x.settledCapture(window, x.geometry(window)); }
        // Waits for the face to turn `face`; the time it took, or -1 when it did not.
        qint64 waitForFace(QRgb face, const QElapsedTimer &since)
        {
            const bool turned = x.waitFor(
                [&] {
                    const QImage now = x.capture(x.geometry(window));
                    return !now.isNull() && at(now, kFace) == face;
                },
                kWindowTimeoutMs);
            return turned ? since.elapsed() : -1;
        }
        // The keyboard focus into the tree, whose current node then shows the selection.
        bool focusTree() { return x.pressKeys({XK_Tab}) && x.ping(window); }
    };

    static QString classicFault(const Look &look)
    {
        if (look.face != kClassicFace || look.field != 0xffffff)
            return QStringLiteral("not the classic colours: ") + look.describe();
        return {};
    }

private slots:
    // GNOME's setting through the real portal: at start, then turned the other way and back
    // while the program runs. The window comes back exactly as it was: the page, the focus, the
    // selection and the text typed are kept.
    void gnomePortal_data()
    {
        QTest::addColumn<bool>("onAtStart");
        QTest::newRow("high contrast on at start") << true;
        QTest::newRow("high contrast off at start") << false;
    }
    void gnomePortal()
    {
        QFETCH(bool, onAtStart);
        Session s;
        QVERIFY2(s.x.start(), qPrintable(s.x.error()));
        SessionBus buses;
        QVERIFY2(buses.start(), qPrintable(buses.error()));
        GnomePortal portal;
        const QString portalError = portal.start(buses.address(), s.x.display(), onAtStart);
        QVERIFY2(portalError.isEmpty(), qPrintable(portalError));
        s.program.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), buses.address());
        QVERIFY2(s.start(), qPrintable(s.error));

        // Text typed into the details box, then the focus on the tree.
        QVERIFY(s.x.pressKeys({XK_Tab}) && s.x.pressKeys({XK_Tab}) && s.x.pressKeys({XK_a}));
        QVERIFY(s.x.pressKeys({XK_Tab}) && s.focusTree());
        const QImage before = s.settled();
        const Look look = lookOf(before);
        const QString fault = onAtStart ? highContrastFault(look, kGnomeFace) : classicFault(look);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        for (bool on : {!onAtStart, onAtStart}) {
            QElapsedTimer since;
            since.start();
            const QString error = portal.setHighContrast(on);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            const qint64 took = s.waitForFace(on ? kGnomeFace : kClassicFace, since);
            QVERIFY2(took >= 0 && took <= kLiveChangeMs, qPrintable(QStringLiteral("the change took %1 ms").arg(took)));
            const QImage now = s.settled();
            const QString changed = on ? highContrastFault(lookOf(now), kGnomeFace) : classicFault(lookOf(now));
            QVERIFY2(changed.isEmpty(), qPrintable(changed));
        }
        QVERIFY2(s.settled() == before, "the window is not as it was before the two changes");
        const QString end = closeAndWaitForEnd(s.x, s.program, s.window);
        QVERIFY2(end.isEmpty(), qPrintable(end));
    }

    // Where no portal answers: without a session bus, the GTK theme's name decides.
    void withoutPortal_data()
    {
        QTest::addColumn<QString>("gtkTheme");
        QTest::addColumn<QString>("settingsFile");
        QTest::addColumn<bool>("highContrast");
        QTest::newRow("nothing asks") << QString() << QString() << false;
        QTest::newRow("GTK_THEME=HighContrast") << QStringLiteral("HighContrast") << QString() << true;
        QTest::newRow("GTK_THEME=Adwaita") << QStringLiteral("Adwaita") << QString() << false;
        QTest::newRow("settings.ini: HighContrast") << QString() << QStringLiteral("HighContrast") << true;
        QTest::newRow("settings.ini: Adwaita") << QString() << QStringLiteral("Adwaita") << false;
    }
    void withoutPortal()
    {
        QFETCH(QString, gtkTheme);
        QFETCH(QString, settingsFile);
        QFETCH(bool, highContrast);
        Session s;
        QVERIFY2(s.x.start(), qPrintable(s.x.error()));
        QTemporaryDir config;
        QVERIFY(QDir(config.path()).mkpath(QStringLiteral("gtk-3.0")));
        if (!settingsFile.isEmpty()) {
            QFile ini(config.filePath(QStringLiteral("gtk-3.0/settings.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[Settings]\ngtk-theme-name=" + settingsFile.toUtf8() + "\n");
        }
        s.program.setEnvironment(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        s.program.unsetEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        if (gtkTheme.isEmpty())
            s.program.unsetEnvironment(QStringLiteral("GTK_THEME"));
        else
            s.program.setEnvironment(QStringLiteral("GTK_THEME"), gtkTheme);
        QVERIFY2(s.start(), qPrintable(s.error));
        QVERIFY(s.focusTree());
        const Look look = lookOf(s.settled());
        const QString fault = highContrast ? highContrastFault(look, kGnomeFace) : classicFault(look);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        const QString end = closeAndWaitForEnd(s.x, s.program, s.window);
        QVERIFY2(end.isEmpty(), qPrintable(end));
    }

    // Portals of the test's own: one that never answers does not hold the window back, an
    // answer after the window has shown is taken as a change, and a newer portal's contrast
    // setting asks as GNOME's does.
    void ownPortal_data()
    {
        QTest::addColumn<OwnPortal::Answers>("answers");
        QTest::newRow("never answers") << OwnPortal::Answers::Never;
        QTest::newRow("answers after the window has shown") << OwnPortal::Answers::WhenTold;
        QTest::newRow("a newer portal's contrast") << OwnPortal::Answers::NewerContrast;
    }
    void ownPortal()
    {
        QFETCH(OwnPortal::Answers, answers);
        Session s;
        QVERIFY2(s.x.start(), qPrintable(s.x.error()));
        SessionBus buses;
        QVERIFY2(buses.start(), qPrintable(buses.error()));
        OwnPortal portal;
        QVERIFY(portal.start(buses.address(), answers));
        s.program.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), buses.address());
        s.program.unsetEnvironment(QStringLiteral("GTK_THEME"));
        QElapsedTimer started;
        started.start();
        QVERIFY2(s.start(), qPrintable(s.error));
        // Far less than the bus's own time-out for a call (25 s): the window did not wait for it.
        QVERIFY2(started.elapsed() < 5000, qPrintable(QStringLiteral("the window took %1 ms").arg(started.elapsed())));
        QVERIFY(s.focusTree());
        const Look first = lookOf(s.settled());
        const QString fault = answers == OwnPortal::Answers::NewerContrast ? highContrastFault(first, kGnomeFace) : classicFault(first);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        if (answers == OwnPortal::Answers::WhenTold) {
            QTRY_COMPARE(portal.heldReads(), 3);
            QElapsedTimer since;
            since.start();
            portal.answerHighContrast();
            const qint64 took = s.waitForFace(kGnomeFace, since);
            QVERIFY2(took >= 0 && took <= kLiveChangeMs, qPrintable(QStringLiteral("the answer took %1 ms to show").arg(took)));
            const QString late = highContrastFault(lookOf(s.settled()), kGnomeFace);
            QVERIFY2(late.isEmpty(), qPrintable(late));
        }
        const QString end = closeAndWaitForEnd(s.x, s.program, s.window);
        QVERIFY2(end.isEmpty(), qPrintable(end));
    }

    // The portal's answer is in before the window shows, and the window's first frame is
    // already in high contrast: no frame in the classic colours comes first. The screen is
    // read as fast as the server gives it, from before the window is there until it has
    // stopped drawing.
    void firstFrameInHighContrast()
    {
        Session s;
        QVERIFY2(s.x.start(), qPrintable(s.x.error()));
        SessionBus buses;
        QVERIFY2(buses.start(), qPrintable(buses.error()));
        OwnPortal portal;
        QVERIFY(portal.start(buses.address(), OwnPortal::Answers::AtOnce));
        s.program.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), buses.address());
        s.program.unsetEnvironment(QStringLiteral("GTK_THEME"));
        QVERIFY2(s.program.start(programPath(), {}, s.x.display()), qPrintable(s.program.status()));
        QElapsedTimer watched;
        watched.start();
        // The portal of the test's own answers from this thread's events.
        while (!s.window && watched.elapsed() < kWindowTimeoutMs) {
            QCoreApplication::processEvents();
            const xcb_window_t window = s.x.findWindow(QStringLiteral("Form1"));
            if (window && s.x.isViewable(window))
                s.window = window;
        }
        QVERIFY2(s.window, qPrintable(s.program.status()));
        // The face's colour in each picture, each change once; until 20 pictures in a row are
        // alike, for half a second at least.
        QList<QRgb> faces;
        QImage last;
        int alike = 0, pictures = 0;
        watched.restart();
        while ((alike < 20 || watched.elapsed() < 500) && watched.elapsed() < kWindowTimeoutMs) {
            QCoreApplication::processEvents();
            const QImage now = s.x.capture(s.x.geometry(s.window));
            if (now.isNull())
                continue;
            ++pictures;
            const QRgb face = at(now, kFace);
            if (faces.isEmpty() || faces.constLast() != face)
                faces << face;
            alike = now == last ? alike + 1 : 0;
            last = now;
        }
        QStringList seen;
        for (QRgb face : std::as_const(faces))
            seen << QStringLiteral("#%1").arg(face, 6, 16, QLatin1Char('0'));
        const QString shown = QStringLiteral("the face in %1 pictures: %2").arg(pictures).arg(seen.join(QStringLiteral(", ")));
        QVERIFY2(!faces.contains(kClassicFace), qPrintable(shown));
        QVERIFY2(faces.constLast() == kGnomeFace, qPrintable(shown));
        const QString end = closeAndWaitForEnd(s.x, s.program, s.window);
        QVERIFY2(end.isEmpty(), qPrintable(end));
    }

    // KDE's colour scheme, which Qt's KDE theme reads from kdeglobals: a scheme of high
    // contrast is the desktop's palette, its black bevels made visible; an ordinary one
    // changes nothing.
    void kdeScheme_data()
    {
        QTest::addColumn<QByteArray>("kdeglobals");
        QTest::addColumn<bool>("highContrast");
        QTest::newRow("high-contrast scheme") << kKdeHighContrast << true;
        QTest::newRow("ordinary scheme") << kKdeOrdinary << false;
    }
    void kdeScheme()
    {
        QFETCH(QByteArray, kdeglobals);
        QFETCH(bool, highContrast);
        Session s;
        QVERIFY2(s.x.start(), qPrintable(s.x.error()));
        QTemporaryDir config;
        QFile file(config.filePath(QStringLiteral("kdeglobals")));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(kdeglobals) == kdeglobals.size());
        file.close();
        s.program.setEnvironment(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        s.program.setEnvironment(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
        s.program.setEnvironment(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));
        s.program.unsetEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        s.program.unsetEnvironment(QStringLiteral("GTK_THEME"));
        QVERIFY2(s.start(), qPrintable(s.error));
        QVERIFY(s.focusTree());
        const Look look = lookOf(s.settled());
        const QString fault = highContrast ? highContrastFault(look, kKdeFace) : classicFault(look);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        const QString end = closeAndWaitForEnd(s.x, s.program, s.window);
        QVERIFY2(end.isEmpty(), qPrintable(end));
    }

    // KDE's scheme chosen while the program runs: KDE writes kdeglobals and its portal tells of
    // the change; the window turns to high contrast and back, each within the second, and comes
    // back exactly as it was.
    void kdeSchemeChangedLive()
    {
        Session s;
        QVERIFY2(s.x.start(), qPrintable(s.x.error()));
        SessionBus buses;
        QVERIFY2(buses.start(), qPrintable(buses.error()));
        OwnPortal portal;
        QVERIFY(portal.start(buses.address(), OwnPortal::Answers::NoSuchSetting));
        QTemporaryDir config;
        const auto writeScheme = [&](const QByteArray &kdeglobals) {
            QFile file(config.filePath(QStringLiteral("kdeglobals")));
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(kdeglobals) == kdeglobals.size();
        };
        QVERIFY(writeScheme(kKdeOrdinary));
        s.program.setEnvironment(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        s.program.setEnvironment(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
        s.program.setEnvironment(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));
        s.program.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), buses.address());
        s.program.unsetEnvironment(QStringLiteral("GTK_THEME"));
        QVERIFY2(s.start(), qPrintable(s.error));
        QVERIFY(s.focusTree());
        const QImage before = s.settled();
        const QString classic = classicFault(lookOf(before));
        QVERIFY2(classic.isEmpty(), qPrintable(classic));

        const struct {
            QByteArray kdeglobals;
            QString scheme;
            QRgb face;
        } changes[] = {{kKdeHighContrast, QStringLiteral("HighContrastBlack"), kKdeFace},
                       {kKdeOrdinary, QStringLiteral("BreezeLight"), kClassicFace}};
        for (const auto &change : changes) {
            QVERIFY(writeScheme(change.kdeglobals));
            QElapsedTimer since;
            since.start();
            QVERIFY(portal.announce(QStringLiteral("org.kde.kdeglobals.General"), QStringLiteral("ColorScheme"), change.scheme));
            const qint64 took = s.waitForFace(change.face, since);
            QVERIFY2(took >= 0 && took <= kLiveChangeMs,
                     qPrintable(QStringLiteral("%1 took %2 ms to show").arg(change.scheme).arg(took)));
            const Look look = lookOf(s.settled());
            const QString fault = change.face == kKdeFace ? highContrastFault(look, kKdeFace) : classicFault(look);
            QVERIFY2(fault.isEmpty(), qPrintable(change.scheme + QStringLiteral(": ") + fault));
        }
        QVERIFY2(s.settled() == before, "the window is not as it was before the two changes");
        const QString end = closeAndWaitForEnd(s.x, s.program, s.window);
        QVERIFY2(end.isEmpty(), qPrintable(end));
    }
};

QTEST_GUILESS_MAIN(e2e_HighContrast)
#include "e2e_high_contrast.moc"
