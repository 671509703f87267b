// The real program in the Wayland sessions of the two big desktops, with no X server: GNOME's
// mutter and KDE's kwin_wayland, headless (support/desktop_compositor.h), each with the
// session's buses. The window comes up through Qt's Wayland platform with no GPU stack loaded,
// a screen reader reads it and writes into it, it carries the desktop entry's id, honours
// -maximized, and ends with 0 when the compositor closes it and on SIGTERM; under KWin its
// title bar shows the program's own icon, found by that id.
#include "accessibility_reader.h"
#include "desktop_compositor.h"
#include "program_process.h"
#include "session_bus.h"
#include "weston_session.h"
#include "x_server.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

using Kind = DesktopCompositor::Kind;

const QString kTitle = QStringLiteral("Form1");
const QString kAppId = QStringLiteral(E2E_APP_ID);

// The libraries of a GPU stack, which a window of widgets does not need: Mesa's EGL, its
// drivers and its GL dispatch, LLVM (llvmpipe's compiler), gbm, and Qt's EGL integration.
// (libEGL.so.1, GLVND's dispatcher, is linked by Qt's GUI library on every platform, and loads
// no driver by itself.)
const QStringList kGpuLibraries{QStringLiteral("libEGL_mesa"), QStringLiteral("_dri.so"), QStringLiteral("libgallium"),
                                QStringLiteral("libglapi"), QStringLiteral("libLLVM"), QStringLiteral("libgbm"),
                                QStringLiteral("libwayland-egl"), QStringLiteral("WaylandEglClientHwIntegration")};

// The shared libraries mapped into the process, by file name.
QStringList mappedLibraries(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    QStringList names;
    if (!maps.open(QIODevice::ReadOnly))
        return names;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype slash = line.lastIndexOf('/');
        if (slash >= 0 && line.contains(".so")) {
            const QString name = QString::fromLocal8Bit(line.mid(slash + 1));
            if (!names.contains(name))
                names << name;
        }
    }
    return names;
}

struct Session {
    SessionBus buses;
    AccessibilityReader reader;
    std::optional<DesktopCompositor> compositor;
    ProgramProcess program;
    AccessibilityReader::Node app;

    // The buses, the compositor (with `dataDirs` for its XDG_DATA_DIRS) and the program,
    // until the program is on the accessibility bus; empty, or what went wrong.
    QString start(Kind kind, const QStringList &arguments = {}, const QStringList &variables = {},
                  const QStringList &dataDirs = {})
    {
        if (!buses.start())
            return buses.error();
        if (!reader.connect(buses.address()))
            return reader.error();
        compositor.emplace(kind);
        if (!compositor->start(buses.address(), dataDirs))
            return compositor->error();
        compositor->prepare(program);
        for (const QString &variable : variables)
            program.setEnvironment(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
        if (!program.start(programPath(), arguments, QString()))
            return QStringLiteral("the program did not start");
        WestonSession::waitFor([&] { return !(app = reader.application(QStringLiteral("Project1"))).isNull(); },
                               kWindowTimeoutMs);
        if (app.isNull())
            return QStringLiteral("the program does not appear on the accessibility bus; ") + program.status() +
                   QStringLiteral("\n") + compositor->name() + QStringLiteral("'s log:\n") + compositor->log();
        return {};
    }
};

void addCompositorRows()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("mutter") << Kind::Mutter;
    QTest::newRow("kwin_wayland") << Kind::KWin;
}

} // namespace

class e2e_Desktops : public QObject {
    Q_OBJECT
private slots:
    void comesUpNatively_data() { addCompositorRows(); }
    void comesUpNatively();
    void showRequestAndClose_data();
    void showRequestAndClose();
    void kwinTitleBarShowsTheIcon();
};

// Through Qt's Wayland platform (no X display is given), with nothing of a GPU stack loaded;
// the focus on the tab row, the tree's ten nodes over AT-SPI, text written into the memo as a
// screen reader's user writes it; under KWin an active window whose desktop entry KWin found.
// SIGTERM ends it with 0, and it printed nothing on standard error.
void e2e_Desktops::comesUpNatively()
{
    QFETCH(Kind, kind);
    Session s;
    const QString failure = s.start(kind);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    AccessibilityReader &reader = s.reader;
    QCOMPARE(reader.processId(s.app), s.program.processId());

    const AccessibilityReader::Node tabs = reader.find(s.app, AccessibleRole::PageTabList);
    QVERIFY(!tabs.isNull());
    const AccessibilityReader::Node enterprise = reader.find(tabs, AccessibleRole::PageTab, QStringLiteral("Предприятие"));
    QVERIFY(!enterprise.isNull());
    QVERIFY2(WestonSession::waitFor([&] { return reader.hasState(enterprise, AccessibleState::Focused); }, 10000),
             "the tab row has no keyboard focus at start");

    const AccessibilityReader::Node tree = reader.findTree(s.app, QStringLiteral("Отделы"));
    QVERIFY(!tree.isNull());
    QCOMPARE(reader.nodeNames(tree), (QStringList{QStringLiteral("Управляющий"), QStringLiteral("Директор"), QStringLiteral("Бухгалтер"),
                                 QStringLiteral("Производственный"), QStringLiteral("Конструктор"),
                                 QStringLiteral("Инженер"), QStringLiteral("Программист"),
                                 QStringLiteral("Вспомогательный"), QStringLiteral("Повар"), QStringLiteral("Шофер")}));

    const AccessibilityReader::Node memo = reader.find(s.app, AccessibleRole::Text, QStringLiteral("Сведения"));
    QVERIFY(!memo.isNull());
    const QString written = QStringLiteral("Отдел кадров, второй этаж");
    QVERIFY(reader.setText(memo, written));
    QVERIFY2(WestonSession::waitFor([&] { return reader.text(memo) == written; }, 10000),
             qPrintable(QStringLiteral("the memo's text: \"%1\"").arg(reader.text(memo))));

    const QStringList libraries = mappedLibraries(s.program.processId());
    QVERIFY2(libraries.filter(QStringLiteral("libqwayland")).size() == 1, qPrintable(libraries.join(QLatin1Char(' '))));
    for (const QString &gpu : kGpuLibraries)
        QVERIFY2(libraries.filter(gpu).isEmpty(), qPrintable(QStringLiteral("%1 is loaded: %2").arg(gpu, libraries.join(QLatin1Char(' ')))));

    if (kind == Kind::KWin) {
        std::optional<QList<DesktopCompositor::Window>> windows;
        const bool seen = WestonSession::waitFor([&] {
            windows = s.compositor->windows(kTitle);
            return windows && windows->size() == 1 && windows->first().active;
        }, 10000);
        QVERIFY2(seen, qPrintable(QStringLiteral("KWin's windows of the title: %1").arg(windows ? windows->size() : -1)));
        QCOMPARE(windows->first().pid, s.program.processId());
        QCOMPARE(windows->first().desktopFileName, kAppId);
        qInfo("KWin's frame round the window: %d x %d", windows->first().frame.width(), windows->first().frame.height());
    }

    ::kill(pid_t(s.program.processId()), SIGTERM);
    const QString end = s.program.waitForEnd(0);
    QVERIFY2(end.isEmpty(), qPrintable(end));
    QVERIFY2(s.program.standardError().isEmpty(), qPrintable(s.program.standardError()));
}

void e2e_Desktops::showRequestAndClose_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("maximized");
    QTest::newRow("mutter") << Kind::Mutter << false;
    QTest::newRow("mutter, -maximized") << Kind::Mutter << true;
    QTest::newRow("kwin_wayland") << Kind::KWin << false;
    QTest::newRow("kwin_wayland, -maximized") << Kind::KWin << true;
}

// The window's app_id is the desktop entry's id and -maximized is honoured, as the program's
// own Wayland log shows them (WAYLAND_DEBUG): the id it gives its toplevel, and the size the
// compositor configures it to, the output's whole width maximised (and its height, less the
// title bar that KWin draws); under KWin, its view of the window too. Closed as the compositor closes a window (KWin's
// scripting; mutter's Alt+F4), the program ends with 0.
void e2e_Desktops::showRequestAndClose()
{
    QFETCH(Kind, kind);
    QFETCH(bool, maximized);
    Session s;
    const QString failure =
        s.start(kind, maximized ? QStringList{QStringLiteral("-maximized")} : QStringList(), {QStringLiteral("WAYLAND_DEBUG=1")});
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    static const QRegularExpression appId(QStringLiteral(R"re(-> xdg_toplevel@\d+\.set_app_id\("([^"]*)"\))re"));
    static const QRegularExpression configure(QStringLiteral(R"re(\] xdg_toplevel@\d+\.configure\((\d+), (\d+),)re"));
    const QSize output = DesktopCompositor::output();
    QSize configured;
    const bool settled = WestonSession::waitFor([&] {
        const QString log = s.program.standardError();
        for (auto it = configure.globalMatch(log); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            configured = QSize(m.captured(1).toInt(), m.captured(2).toInt());
        }
        return configured.isValid() && !configured.isEmpty() && (configured.width() == output.width()) == maximized;
    }, kWindowTimeoutMs);
    QVERIFY2(settled, qPrintable(QStringLiteral("last configured to %1 x %2").arg(configured.width()).arg(configured.height())));
    const QRegularExpressionMatch id = appId.match(s.program.standardError());
    QVERIFY2(id.hasMatch(), "the program gave its window no app_id");
    QCOMPARE(id.captured(1), kAppId);

    if (kind == Kind::KWin) {
        std::optional<QList<DesktopCompositor::Window>> windows;
        const bool seen = WestonSession::waitFor([&] {
            windows = s.compositor->windows(kTitle);
            return windows && windows->size() == 1 && windows->first().maximized == maximized;
        }, 10000);
        QVERIFY2(seen, "KWin does not have the window as asked");
    }

    // Mutter's key goes to the active window: the program's, once it has the focus.
    const AccessibilityReader::Node tabs = s.reader.find(s.app, AccessibleRole::PageTabList);
    const AccessibilityReader::Node enterprise = s.reader.find(tabs, AccessibleRole::PageTab, QStringLiteral("Предприятие"));
    QVERIFY(WestonSession::waitFor([&] { return s.reader.hasState(enterprise, AccessibleState::Focused); }, 10000));
    QVERIFY2(s.compositor->closeWindow(kTitle), "the compositor could not be asked to close the window");
    const QString end = s.program.waitForEnd(0);
    QVERIFY2(end.isEmpty(), qPrintable(end.right(3000)));
}

// With the package's desktop entry and icons where the desktop finds them (XDG_DATA_DIRS),
// KWin shows the program's own icon in the title bar it draws: found by the window's app_id.
// The icon's colours are at the left end of the title bar. Without the entry (where the
// system has not installed it, as the package does) the generic Wayland icon is there
// instead, with hardly any of them, and only there do the two windows differ.
void e2e_Desktops::kwinTitleBarShowsTheIcon()
{
    QTemporaryDir prefix;
    QVERIFY(prefix.isValid());
    const QString share = prefix.filePath(QStringLiteral("share"));
    QVERIFY(QDir().mkpath(share + QStringLiteral("/applications")));
    QVERIFY(QFile::copy(QStringLiteral(E2E_DESKTOP_ENTRY), share + QStringLiteral("/applications/") + kAppId +
                                                                 QStringLiteral(".desktop")));
    for (int size : {32, 64, 128, 256}) {
        const QString dir = share + QStringLiteral("/icons/hicolor/%1x%1/apps").arg(size);
        QVERIFY(QDir().mkpath(dir));
        QVERIFY(QFile::copy(QStringLiteral(E2E_ICON_DIR "/%1x%1.png").arg(size), dir + QLatin1Char('/') + kAppId +
                                                                                 QStringLiteral(".png")));
    }
    bool installed = false;
    for (const QString &dir : qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")).split(u':'))
        installed |= QFile::exists(dir + QStringLiteral("/applications/") + kAppId + QStringLiteral(".desktop"));

    const QImage icon(QStringLiteral(E2E_ICON_DIR "/32x32.png"));
    QVERIFY(!icon.isNull());
    QList<QRgb> iconColours;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (const QRgb c = icon.pixel(x, y) | 0xff000000; qAlpha(icon.pixel(x, y)) == 255 && !iconColours.contains(c))
                iconColours << c;

    QImage shots[2];
    QRect titleBarStart;
    for (int i = 0; i < (installed ? 1 : 2); ++i) {
        Session s;
        const QString failure = s.start(Kind::KWin, {}, {}, i == 0 ? QStringList{share} : QStringList());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        std::optional<QList<DesktopCompositor::Window>> windows;
        QVERIFY(WestonSession::waitFor([&] {
            windows = s.compositor->windows(kTitle);
            return windows && windows->size() == 1 && windows->first().active;
        }, 10000));
        // The window once it has stopped drawing and KWin's effects have shown it in full:
        // two captures alike a second apart.
        QImage last;
        QVERIFY(WestonSession::waitFor([&] {
            const QImage now = s.compositor->captureWindow(windows->first().uuid);
            const bool same = !now.isNull() && now == last;
            last = now;
            if (!same)
                WestonSession::waitFor([] { return false; }, 1000);
            return same;
        }, 30000));
        shots[i] = last.convertToFormat(QImage::Format_RGB32);
        if (qEnvironmentVariableIsSet("E2E_DESKTOP_SHOTS"))
            shots[i].save(QStringLiteral("%1/kwin-%2.png").arg(qEnvironmentVariable("E2E_DESKTOP_SHOTS"), i == 0 ? "icon" : "generic"));
        // The capture is the frame with its shadow round it, as wide on both sides, less
        // above it than below: the title bar's first 48 pixels, from above the frame down.
        const QSize frame = windows->first().frame;
        QVERIFY(shots[i].width() >= frame.width() && shots[i].height() >= frame.height());
        const int side = (shots[i].width() - frame.width()) / 2;
        titleBarStart = QRect(side, 0, 48, shots[i].height() - frame.height() - side + 48);
        QVERIFY(s.compositor->closeWindow(kTitle));
        const QString end = s.program.waitForEnd(0);
        QVERIFY2(end.isEmpty(), qPrintable(end));
    }
    const auto coloursIn = [&](const QImage &image, const QRect &area) {
        int found = 0;
        for (QRgb c : iconColours) {
            bool there = false;
            for (int y = area.top(); y <= area.bottom() && !there; ++y)
                for (int x = area.left(); x <= area.right() && !there; ++x)
                    there = (image.pixel(x, y) | 0xff000000) == c;
            found += there ? 1 : 0;
        }
        return found;
    };
    const int shown = coloursIn(shots[0], titleBarStart);
    qInfo("of the icon's %lld colours, %d are at the start of the title bar with the entry", qlonglong(iconColours.size()), shown);
    QVERIFY2(shown >= iconColours.size() - 1, qPrintable(QStringLiteral("%1 of %2").arg(shown).arg(iconColours.size())));
    if (installed) {
        qInfo("the system has the entry installed: no window without it to compare with");
        return;
    }
    QCOMPARE(shots[0].size(), shots[1].size());
    QRect differing;
    for (int y = 0; y < shots[0].height(); ++y)
        for (int x = 0; x < shots[0].width(); ++x)
            if (shots[0].pixel(x, y) != shots[1].pixel(x, y))
                differing |= QRect(x, y, 1, 1);
    qInfo("without the entry, the windows differ in %d,%d %dx%d of the %dx%d capture", differing.x(), differing.y(),
          differing.width(), differing.height(), shots[0].width(), shots[0].height());
    QVERIFY2(!differing.isEmpty() && titleBarStart.contains(differing), "the windows differ elsewhere than at the icon, or not at all");
    // Where the icon is: the generic one has at most black and white of the icon's colours.
    const int shownWithout = coloursIn(shots[1], differing);
    QVERIFY2(shownWithout <= 2, qPrintable(QStringLiteral("%1 of the icon's colours without the entry").arg(shownWithout)));
}

QTEST_GUILESS_MAIN(e2e_Desktops)
#include "e2e_desktops.moc"
