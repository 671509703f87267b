// Where the focus is and what is selected, under a desktop that asks for high contrast (GNOME's
// setting through the real desktop portal, its inverse scheme, KDE's colour scheme) and under
// none, at 96 and 192 dpi: the focus mark round each kind of control, the tree's selection once
// the focus has left it, the slider's thumb, the pictures on a dark field, and the inverse
// scheme where the desktop names it. Everything is read from the screen.
#include "contrast.h"
#include "gnome_portal.h"
#include "program_on_x.h"
#include "session_bus.h"
#include "x_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

enum : quint32 { XK_Tab = 0xff09, XK_Left = 0xff51, XK_Shift_L = 0xffe1 };

// What the window shows in its client area at 96 dpi, as the description places its controls;
// at another resolution, times its factor.
const QPoint kSheet(10, 29);            // a page's origin
const QPoint kFace(20, 340);            // the enterprise page, below the tree
const QPoint kTreeInside(130, 280);     // the tree's empty part, below its nodes
const QRect kFirstNode(64, 80, 86, 14); // "Управляющий", the tree's current node, its text
// The slider's thumb at the position 0, inside its bevel (a pixel clear of it, which Qt places
// a device pixel apart at 192 dpi), where it is filled.
const QRect kThumbInside(252, 273, 6, 12);
// The tree's pictures, each with room for a halo round it, in the order of the rows: the
// departments' at the first level, the posts' at the second.
QList<QRect> pictureBoxes()
{
    const int levels[] = {0, 1, 1, 0, 1, 1, 1, 0, 1, 1};
    QList<QRect> boxes;
    for (int row = 0; row < 10; ++row)
        boxes << QRect(levels[row] ? 62 : 43, 77 + 17 * row, 21, 20);
    return boxes;
}
constexpr QRgb kClassicFace = 0xc0c0c0;
constexpr QRgb kGnomeFace = 0xfdfdfc;
constexpr QRgb kGnomeInverseFace = 0x303030;

QRgb at(const QImage &image, QPoint p) { return image.pixel(p) & 0xffffff; }
QString hex(QRgb rgb) { return QStringLiteral("#%1").arg(rgb & 0xffffff, 6, 16, QLatin1Char('0')); }

QRgb commonest(const QImage &image, const QRect &area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[at(image, {x, y})];
    return std::max_element(counts.begin(), counts.end(), [](auto &a, auto &b) { return a.second < b.second; })->first;
}

const QByteArray kKdeHighContrast = "[General]\nColorScheme=HighContrastBlack\n"
                                    "[Colors:Button]\nBackgroundNormal=0,0,0\nForegroundNormal=255,255,255\n"
                                    "[Colors:Selection]\nBackgroundNormal=255,255,0\nForegroundNormal=0,0,0\n"
                                    "[Colors:View]\nBackgroundNormal=0,0,0\nForegroundNormal=255,255,255\n"
                                    "[Colors:Window]\nBackgroundNormal=0,0,0\nForegroundNormal=255,255,255\n";

} // namespace

// The desktops the program is run under.
enum class Desktop {
    Classic,        // nothing asks for high contrast
    Gnome,          // GNOME's high contrast, through the portal
    GnomeInverse,   // the same, with GTK_THEME naming the inverse theme
    GnomeDark,      // the same, with GNOME's dark style (the appearance's colour scheme)
    GnomeIniInverse, // the same, with GTK 3's settings.ini naming the inverse theme
    GnomeOffInverse, // the portal without high contrast, GTK_THEME naming the inverse theme
    Kde,            // KDE's high-contrast colour scheme
};
Q_DECLARE_METATYPE(Desktop)

class e2e_HighContrastMarks : public QObject {
    Q_OBJECT

    struct Session {
        XServer x;
        SessionBus buses;
        GnomePortal portal;
        QTemporaryDir config;
        ProgramProcess program;
        xcb_window_t window = 0;
        int factor = 1;
        QString error;

        bool start(Desktop desktop, int dpi = 96)
        {
            // The window at 192 dpi, where the description places it, needs a larger screen.
            if (!x.start(XServer::WindowManager::None, QSize(2560, 1600))) {
                error = x.error();
                return false;
            }
            factor = dpi / 96;
            if (dpi != 96)
                x.setText(x.root(), "RESOURCE_MANAGER", QByteArray("Xft.dpi:\t") + QByteArray::number(dpi) + "\n");
            program.setEnvironment(QStringLiteral("XDG_CONFIG_HOME"), config.path());
            if (desktop != Desktop::GnomeInverse && desktop != Desktop::GnomeOffInverse)
                program.unsetEnvironment(QStringLiteral("GTK_THEME"));
            switch (desktop) {
            case Desktop::Classic:
                program.unsetEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
                break;
            case Desktop::Kde: {
                QFile file(QDir(config.path()).filePath(QStringLiteral("kdeglobals")));
                if (!file.open(QIODevice::WriteOnly) || file.write(kKdeHighContrast) != kKdeHighContrast.size()) {
                    error = QStringLiteral("kdeglobals not written");
                    return false;
                }
                program.setEnvironment(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
                program.setEnvironment(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));
                program.unsetEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
                break;
            }
            default: {
                if (!buses.start()) {
                    error = buses.error();
                    return false;
                }
                error = portal.start(buses.address(), x.display(), desktop != Desktop::GnomeOffInverse);
                if (error.isEmpty() && desktop == Desktop::GnomeDark)
                    error = portal.setColorScheme(QStringLiteral("prefer-dark"));
                if (!error.isEmpty())
                    return false;
                program.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), buses.address());
                if (desktop == Desktop::GnomeInverse || desktop == Desktop::GnomeOffInverse)
                    program.setEnvironment(QStringLiteral("GTK_THEME"), QStringLiteral("HighContrastInverse"));
                if (desktop == Desktop::GnomeIniInverse) {
                    QDir(config.path()).mkpath(QStringLiteral("gtk-3.0"));
                    QFile ini(QDir(config.path()).filePath(QStringLiteral("gtk-3.0/settings.ini")));
                    if (!ini.open(QIODevice::WriteOnly) || ini.write("[Settings]\ngtk-theme-name=HighContrastInverse\n") <= 0) {
                        error = QStringLiteral("settings.ini not written");
                        return false;
                    }
                }
                break;
            }
            }
            window = startProgramWindow(x, XServer::WindowManager::None, program, &error);
            return window != 0;
        }
        // Each key pressed and released in turn, the program done with each.
        bool press(const QList<QList<quint32>> &keys)
        {
            for (const QList<quint32> &key : keys)
                if (!x.pressKeys(key) || !x.ping(window))
                    return false;
            return true;
        }
        // What the client area shows once the window has stopped drawing.
        QImage settled() { return x.settledCapture(window, x.geometry(window)); }
        QRect scaled(const QRect &r) const { return QRect(r.topLeft() * factor, r.size() * factor); }
        QPoint scaled(QPoint p) const { return p * factor; }
        QRect onSheet(const QRect &r) const { return scaled(r.translated(kSheet)); }
        QString end() { return closeAndWaitForEnd(x, program, window); }
    };

    static const char *name(Desktop desktop)
    {
        switch (desktop) {
        case Desktop::Classic: return "classic";
        case Desktop::Gnome: return "GNOME";
        case Desktop::GnomeInverse: return "GNOME, GTK_THEME inverse";
        case Desktop::GnomeDark: return "GNOME, dark style";
        case Desktop::GnomeIniInverse: return "GNOME, settings.ini inverse";
        case Desktop::GnomeOffInverse: return "GNOME without high contrast, GTK_THEME inverse";
        case Desktop::Kde: return "KDE";
        }
        return "";
    }

private slots:
    // The focus moved onto a control marks it: under high contrast a ring round it changes at
    // least 80 % as many pixels outside it as a ring two pixels thick (times the device factor)
    // right round the control has, each by 3:1 at least; in the classic look nothing round the
    // control changes. Before, the focus is on the row of tabs of the control's page.
    void focusMark_data()
    {
        QTest::addColumn<Desktop>("desktop");
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QRect>("control"); // on its page, at 96 dpi
        QTest::addColumn<bool>("personPage");
        QTest::addColumn<QList<QList<quint32>>>("keys"); // from the row of tabs to the control
        const struct {
            const char *name;
            QRect rect;
            bool personPage;
            QList<QList<quint32>> keys;
        } controls[] = {
            {"Ф.И.О.", {64, 16, 121, 21}, true, {{XK_Tab}}},
            {"a combo box", {328, 16, 145, 21}, true, {{XK_Tab}, {XK_Tab}}},
            {"the slider", {232, 240, 241, 45}, true, {{XK_Shift_L, XK_Tab}}},
            {"the tree", {16, 48, 209, 233}, false, {{XK_Tab}}},
            {"the memo", {280, 48, 225, 241}, false, {{XK_Tab}, {XK_Tab}}},
        };
        for (Desktop desktop : {Desktop::Gnome, Desktop::Kde, Desktop::Classic})
            for (int dpi : {96, 192})
                for (const auto &c : controls)
                    QTest::addRow("%s, %d dpi, %s", name(desktop), dpi, c.name) << desktop << dpi << c.rect << c.personPage << c.keys;
    }
    void focusMark()
    {
        QFETCH(Desktop, desktop);
        QFETCH(int, dpi);
        QFETCH(QRect, control);
        QFETCH(bool, personPage);
        QFETCH(QList<QList<quint32>>, keys);
        Session s;
        QVERIFY2(s.start(desktop, dpi), qPrintable(s.error));
        if (personPage)
            QVERIFY(s.press({{XK_Left}}));
        const QImage before = s.settled();
        QVERIFY(s.press(keys));
        const QImage after = s.settled();
        QCOMPARE(after.size(), before.size());

        const int f = s.factor;
        const QRect rect = s.onSheet(control);
        const QRect around = rect.adjusted(-3 * f, -3 * f, 3 * f, 3 * f).intersected(after.rect());
        // Only what changes outside the control counts: the mark is round it, not the
        // control's own look.
        int round = 0;
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x)
                round += !rect.contains(x, y) && contrast(at(before, {x, y}), at(after, {x, y})) >= 3.0;
        const int ring = (rect.width() + 4 * f) * (rect.height() + 4 * f) - rect.width() * rect.height();
        const QString seen = QStringLiteral("%1 pixels round the control changed by 3:1; a 2-px ring right round it has %2")
                                 .arg(round)
                                 .arg(ring);
        qInfo("%s", qPrintable(seen));
        if (desktop == Desktop::Classic)
            QVERIFY2(round == 0, qPrintable(seen));
        else
            QVERIFY2(round >= 0.8 * ring, qPrintable(seen));
        QString end = s.end();
        QVERIFY2(end.isEmpty(), qPrintable(end));
    }

    // The tree's selection once the focus has left it, for the memo or for another window:
    // under high contrast it stands at 3:1 against the tree and its text at 7:1 against it;
    // the classic tree keeps it in the face colour.
    void selectionWithoutFocus_data()
    {
        QTest::addColumn<Desktop>("desktop");
        QTest::addColumn<bool>("windowInactive");
        for (Desktop desktop : {Desktop::Gnome, Desktop::GnomeInverse, Desktop::Kde, Desktop::Classic}) {
            QTest::addRow("%s, the focus in the memo", name(desktop)) << desktop << false;
            QTest::addRow("%s, the window inactive", name(desktop)) << desktop << true;
        }
    }
    void selectionWithoutFocus()
    {
        QFETCH(Desktop, desktop);
        QFETCH(bool, windowInactive);
        Session s;
        QVERIFY2(s.start(desktop), qPrintable(s.error));
        QVERIFY(s.press({{XK_Tab}})); // into the tree
        if (windowInactive) {
            // The keyboard taken from the window, as when the user goes to another one; Qt
            // waits a moment for the focus to come back before it takes the window as inactive.
            const QImage focused = s.settled();
            xcb_set_input_focus(s.x.connection(), XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
            xcb_flush(s.x.connection());
            QVERIFY2(s.x.waitFor([&] { return s.x.ping(s.window) && s.x.capture(s.x.geometry(s.window)) != focused; }),
                     "the window looks the same once inactive");
        } else {
            QVERIFY(s.press({{XK_Tab}})); // on to the memo
        }
        const QImage image = s.settled();
        const QRgb field = at(image, kTreeInside);
        const QRgb selection = commonest(image, kFirstNode);
        double text = 1;
        for (int y = kFirstNode.top(); y <= kFirstNode.bottom(); ++y)
            for (int x = kFirstNode.left(); x <= kFirstNode.right(); ++x)
                text = std::max(text, contrast(at(image, {x, y}), selection));
        const QString seen = QStringLiteral("selection %1 in the field %2, %3:1; its text at %4:1")
                                 .arg(hex(selection), hex(field))
                                 .arg(contrast(selection, field), 0, 'f', 2)
                                 .arg(text, 0, 'f', 2);
        if (desktop == Desktop::Classic) {
            QVERIFY2(selection == kClassicFace && field == 0xffffff, qPrintable(seen));
        } else {
            QVERIFY2(contrast(selection, field) >= 3.0, qPrintable(seen));
            QVERIFY2(text >= 7.0, qPrintable(seen));
        }
        QString end = s.end();
        QVERIFY2(end.isEmpty(), qPrintable(end));
    }

    // The slider's thumb under high contrast is filled: inside its bevel it stands at 3:1
    // against the face it moves on. The classic thumb is filled with the face.
    void sliderThumb_data()
    {
        QTest::addColumn<Desktop>("desktop");
        QTest::addColumn<int>("dpi");
        for (Desktop desktop : {Desktop::Gnome, Desktop::Kde, Desktop::Classic})
            for (int dpi : {96, 192})
                QTest::addRow("%s, %d dpi", name(desktop), dpi) << desktop << dpi;
    }
    void sliderThumb()
    {
        QFETCH(Desktop, desktop);
        QFETCH(int, dpi);
        Session s;
        QVERIFY2(s.start(desktop, dpi), qPrintable(s.error));
        QVERIFY(s.press({{XK_Left}}));
        const QImage image = s.settled();
        const QRgb face = at(image, s.scaled(kFace));
        const QRect inside = s.scaled(kThumbInside);
        int standing = 0, faceColoured = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) {
                standing += contrast(at(image, {x, y}), face) >= 3.0;
                faceColoured += at(image, {x, y}) == face;
            }
        const int all = inside.width() * inside.height();
        const QString seen = QStringLiteral("of the thumb's %1 pixels inside its bevel, %2 stand at 3:1 against the face %3, %4 are the face")
                                 .arg(all)
                                 .arg(standing)
                                 .arg(hex(face))
                                 .arg(faceColoured);
        if (desktop == Desktop::Classic)
            QVERIFY2(face == kClassicFace && faceColoured == all, qPrintable(seen));
        else
            QVERIFY2(standing == all, qPrintable(seen));
        QString end = s.end();
        QVERIFY2(end.isEmpty(), qPrintable(end));
    }

    // The tree's pictures on a dark field: round each, the pixels that border the field stand
    // at 3:1 against it, so that a dark outline does not melt into it. The field is followed
    // in from the edges of a box round the picture; a picture's own dark pixels that touch it
    // count as the field.
    void picturesOnADarkField_data()
    {
        QTest::addColumn<Desktop>("desktop");
        QTest::newRow("KDE") << Desktop::Kde;
        QTest::newRow("GNOME's inverse scheme") << Desktop::GnomeInverse;
    }
    void picturesOnADarkField()
    {
        QFETCH(Desktop, desktop);
        Session s;
        QVERIFY2(s.start(desktop), qPrintable(s.error));
        QVERIFY(s.press({{XK_Tab}, {XK_Tab}})); // the focus, and its ring, in the memo
        const QImage image = s.settled();
        const QRgb field = at(image, kTreeInside);
        QVERIFY2(contrast(field, 0xffffff) > contrast(field, 0x000000), qPrintable(QStringLiteral("the field is %1").arg(hex(field))));
        QStringList faults;
        const QList<QRect> boxes = pictureBoxes();
        for (qsizetype row = 0; row < boxes.size(); ++row) {
            const QRect box = boxes[row];
            // The field reached from the box's edges.
            std::vector<char> outside(size_t(box.width() * box.height()), 0);
            auto index = [&](QPoint p) { return size_t((p.y() - box.top()) * box.width() + p.x() - box.left()); };
            QList<QPoint> todo;
            for (int x = box.left(); x <= box.right(); ++x)
                todo << QPoint(x, box.top()) << QPoint(x, box.bottom());
            for (int y = box.top(); y <= box.bottom(); ++y)
                todo << QPoint(box.left(), y) << QPoint(box.right(), y);
            while (!todo.isEmpty()) {
                const QPoint p = todo.takeLast();
                if (!box.contains(p) || outside[index(p)] || at(image, p) != field)
                    continue;
                outside[index(p)] = 1;
                todo << p + QPoint(1, 0) << p - QPoint(1, 0) << p + QPoint(0, 1) << p - QPoint(0, 1);
            }
            int weak = 0;
            double weakest = 21;
            for (int y = box.top(); y <= box.bottom(); ++y)
                for (int x = box.left(); x <= box.right(); ++x) {
                    const QPoint p(x, y);
                    if (outside[index(p)])
                        continue;
                    bool borders = false;
                    for (QPoint n : {p + QPoint(1, 0), p - QPoint(1, 0), p + QPoint(0, 1), p - QPoint(0, 1)})
                        borders |= box.contains(n) && outside[index(n)];
                    const double c = contrast(at(image, p), field);
                    if (borders && c < 3.0) {
                        ++weak;
                        weakest = std::min(weakest, c);
                    }
                }
            if (weak)
                faults << QStringLiteral("row %1: %2 pixels at the edge under 3:1 (the weakest %3:1)").arg(row).arg(weak).arg(weakest, 0, 'f', 2);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("on the field %1: ").arg(hex(field)) + faults.join(QStringLiteral("; "))));
        QString end = s.end();
        QVERIFY2(end.isEmpty(), qPrintable(end));
    }

    // The inverse scheme where the desktop names it while the portal asks for high contrast:
    // the GTK theme's name, in GTK_THEME or in settings.ini, or GNOME's dark style. Without the
    // portal's request, the portal's word stands and the look is classic.
    void inverseScheme_data()
    {
        QTest::addColumn<Desktop>("desktop");
        QTest::addColumn<QRgb>("face");
        QTest::newRow("high contrast alone: the light scheme") << Desktop::Gnome << kGnomeFace;
        QTest::newRow("GTK_THEME=HighContrastInverse") << Desktop::GnomeInverse << kGnomeInverseFace;
        QTest::newRow("settings.ini: HighContrastInverse") << Desktop::GnomeIniInverse << kGnomeInverseFace;
        QTest::newRow("the dark style") << Desktop::GnomeDark << kGnomeInverseFace;
        QTest::newRow("no high contrast, GTK_THEME=HighContrastInverse") << Desktop::GnomeOffInverse << kClassicFace;
    }
    void inverseScheme()
    {
        QFETCH(Desktop, desktop);
        QFETCH(QRgb, face);
        Session s;
        QVERIFY2(s.start(desktop), qPrintable(s.error));
        const QImage image = s.settled();
        QVERIFY2(at(image, kFace) == face, qPrintable(QStringLiteral("the face is %1, not %2").arg(hex(at(image, kFace)), hex(face))));
        QString end = s.end();
        QVERIFY2(end.isEmpty(), qPrintable(end));
    }
};

QTEST_GUILESS_MAIN(e2e_HighContrastMarks)
#include "e2e_high_contrast_marks.moc"
