// The real program in a Wayland session: Debian's weston with its headless backend and the
// pixman renderer, with and without XWayland (support/weston_session.h). Which platform the
// program takes, and that the user's choice wins; the window as a screen reader reads it and
// text typed into it; the show request and the text size at the compositor's scale; closing
// it, every time; and the compositor going away under it.
#include "accessibility_reader.h"
#include "program_process.h"
#include "session_bus.h"
#include "weston_session.h"
#include "x_server.h"

#include <QFile>
#include <QTest>

namespace {

enum class Platform { None, Wayland, X11 }; // None: the program cannot start

// Linux input codes of the keys the tests press.
constexpr quint32 kTab = 15, kLeftCtrl = 29, kLeftShift = 42;
constexpr quint32 kE = 18, kO = 24, kP = 25, kR = 19, kT = 20, kV = 47;

const QString kTitle = QStringLiteral("Form1");
const QSize kDesignedSize(554, 439);

// The program, started in the session as a desktop starts it.
bool startIn(WestonSession &weston, ProgramProcess &program, const QString &platform = QString(),
             const QStringList &arguments = {})
{
    weston.prepare(program);
    if (!platform.isEmpty())
        program.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), platform);
    return program.start(programPath(), arguments, QString());
}

// Its window once the compositor shows it; `focused` also waits for the keyboard focus.
CompositorWindow waitForWindow(WestonSession &weston, bool focused = false)
{
    CompositorWindow window;
    WestonSession::waitFor([&] {
        window = weston.window(kTitle);
        return window.shown && (!focused || window.focused);
    }, kWindowTimeoutMs);
    return window;
}

// The platform the program's window is on, seen from outside: a Wayland window made by the
// program's own process, or a window of XWayland with an X window of that title of the
// program's process (_NET_WM_PID) on its display.
Platform platformOf(WestonSession &weston, const CompositorWindow &window, qint64 programPid)
{
    if (window.pid == programPid)
        return Platform::Wayland;
    if (weston.xDisplay().isEmpty())
        return Platform::None;
    XServer x;
    if (!x.attach(weston.xDisplay()))
        return Platform::None;
    const xcb_window_t xWindow = x.findWindow(kTitle);
    const bool programs = xWindow && x.values(xWindow, "_NET_WM_PID") == QList<quint32>{quint32(programPid)};
    return programs && x.isViewable(xWindow) ? Platform::X11 : Platform::None;
}

// The window as the compositor has it, and the program's state: what a test reports when
// the window did not become what it waited for.
QString describe(const CompositorWindow &window, ProgramProcess &program)
{
    return QStringLiteral("window \"%1\" of process %2: shown %3, focused %4, maximized %5, scale %6, at %7, %8 %9 x %10; ")
               .arg(window.title).arg(window.pid).arg(window.shown).arg(window.focused).arg(window.maximized)
               .arg(window.scale).arg(window.geometry.x()).arg(window.geometry.y()).arg(window.geometry.width())
               .arg(window.geometry.height()) +
           program.status();
}

// Closes the window as the compositor's close button does; empty when the program then ended
// by itself with 0, otherwise what happened.
QString closeAndCheck(WestonSession &weston, ProgramProcess &program)
{
    if (weston.closeWindow(kTitle) != 1)
        return QStringLiteral("the compositor found no window to close; ") + program.status();
    return program.waitForEnd(0);
}

void addSessionRows()
{
    QTest::addColumn<bool>("xwayland");
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM, or empty
    QTest::newRow("Wayland") << false << QString();
    QTest::newRow("Wayland, XWayland running") << true << QString();
    QTest::newRow("X11 on XWayland") << true << QStringLiteral("xcb");
}

} // namespace

class e2e_Wayland : public QObject {
    Q_OBJECT
private slots:
    void platformChoice_data();
    void platformChoice();
    void screenReaderAndTyping_data() { addSessionRows(); }
    void screenReaderAndTyping();
    void showRequest_data();
    void showRequest();
    void textSizeAtTheCompositorsScale_data();
    void textSizeAtTheCompositorsScale();
    void closesEveryTime_data() { addSessionRows(); }
    void closesEveryTime();
    void compositorGoesAway_data() { addSessionRows(); }
    void compositorGoesAway();
    void decorationsWithoutAGpu();
};

// Qt takes Wayland wherever a Wayland display is given, XWayland or not; the platform the
// user asks for, by QT_QPA_PLATFORM or -platform (which overrides the variable), always wins,
// even where it cannot start.
void e2e_Wayland::platformChoice_data()
{
    QTest::addColumn<bool>("xwayland");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Platform>("expected");
    const QString xcb = QStringLiteral("xcb");
    const QString platformOption = QStringLiteral("-platform");
    QTest::newRow("Wayland session") << false << QString() << QStringList() << Platform::Wayland;
    QTest::newRow("with XWayland") << true << QString() << QStringList() << Platform::Wayland;
    QTest::newRow("with XWayland, QT_QPA_PLATFORM=xcb") << true << xcb << QStringList() << Platform::X11;
    QTest::newRow("with XWayland, -platform xcb") << true << QString() << QStringList{platformOption, xcb} << Platform::X11;
    QTest::newRow("with XWayland, QT_QPA_PLATFORM=wayland") << true << QStringLiteral("wayland") << QStringList()
                                                            << Platform::Wayland;
    QTest::newRow("with XWayland, QT_QPA_PLATFORM=xcb, -platform wayland")
        << true << xcb << QStringList{platformOption, QStringLiteral("wayland")} << Platform::Wayland;
    QTest::newRow("without XWayland, QT_QPA_PLATFORM=xcb") << false << xcb << QStringList() << Platform::None;
}

void e2e_Wayland::platformChoice()
{
    QFETCH(bool, xwayland);
    QFETCH(QString, platform);
    QFETCH(QStringList, arguments);
    QFETCH(Platform, expected);
    WestonSession weston;
    QVERIFY2(weston.start({xwayland}), qPrintable(weston.error()));
    ProgramProcess program;
    QVERIFY(startIn(weston, program, platform, arguments));
    const qint64 pid = program.processId();

    if (expected == Platform::None) {
        // No X display to connect to: the program says so and ends with 1, and shows nothing.
        const QString failure = program.waitForEnd(1);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY(weston.windows().isEmpty());
        return;
    }
    const CompositorWindow window = waitForWindow(weston);
    QVERIFY2(window.shown, qPrintable(describe(window, program)));
    QCOMPARE(platformOf(weston, window, pid), expected);
    const QString failure = closeAndCheck(weston, program);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// Over AT-SPI, as a screen reader reads it: the caption, both pages' controls and the tree's
// ten nodes, the keyboard focus on the tab row at start; text typed into the full-name field
// with the compositor's keyboard, and text set there as a screen reader's user sets it.
void e2e_Wayland::screenReaderAndTyping()
{
    QFETCH(bool, xwayland);
    QFETCH(QString, platform);
    SessionBus buses;
    QVERIFY2(buses.start(), qPrintable(buses.error()));
    AccessibilityReader reader;
    QVERIFY2(reader.connect(buses.address()), qPrintable(reader.error()));
    WestonSession weston;
    QVERIFY2(weston.start({xwayland}), qPrintable(weston.error()));
    ProgramProcess program;
    program.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), buses.address());
    QVERIFY(startIn(weston, program, platform));
    const qint64 pid = program.processId();
    const CompositorWindow window = waitForWindow(weston, true);
    QVERIFY2(window.focused, qPrintable(describe(window, program)));

    AccessibilityReader::Node app;
    WestonSession::waitFor([&] { return !(app = reader.application(QStringLiteral("Project1"))).isNull(); },
                           kWindowTimeoutMs);
    QVERIFY2(!app.isNull(), "the program does not appear on the accessibility bus");
    QCOMPARE(reader.processId(app), pid);
    AccessibilityReader::Node frame = reader.find(app, AccessibleRole::Frame, kTitle);
    if (frame.isNull())
        frame = reader.find(app, AccessibleRole::Filler, kTitle);
    QVERIFY2(!frame.isNull(), "no window named Form1");

    // The enterprise page is open, and its tab has the keyboard focus.
    const AccessibilityReader::Node tabs = reader.find(app, AccessibleRole::PageTabList);
    QVERIFY(!tabs.isNull());
    QStringList tabNames;
    for (const AccessibilityReader::Node &tab : reader.children(tabs))
        if (reader.role(tab) == AccessibleRole::PageTab)
            tabNames << reader.name(tab);
    QCOMPARE(tabNames, (QStringList{QStringLiteral("Человек"), QStringLiteral("Предприятие")}));
    const AccessibilityReader::Node enterprise = reader.find(tabs, AccessibleRole::PageTab, tabNames[1]);
    const AccessibilityReader::Node person = reader.find(tabs, AccessibleRole::PageTab, tabNames[0]);
    QVERIFY(reader.hasState(enterprise, AccessibleState::Selected));
    QVERIFY2(WestonSession::waitFor([&] { return reader.hasState(enterprise, AccessibleState::Focused); }, 10000),
             "the tab row has no keyboard focus at start");

    const AccessibilityReader::Node tree = reader.findTree(app, QStringLiteral("Отделы"));
    QVERIFY(!tree.isNull());
    QCOMPARE(reader.nodeNames(tree), (QStringList{QStringLiteral("Управляющий"), QStringLiteral("Директор"), QStringLiteral("Бухгалтер"),
                                 QStringLiteral("Производственный"), QStringLiteral("Конструктор"),
                                 QStringLiteral("Инженер"), QStringLiteral("Программист"),
                                 QStringLiteral("Вспомогательный"), QStringLiteral("Повар"), QStringLiteral("Шофер")}));
    const AccessibilityReader::Node memo = reader.find(app, AccessibleRole::Text, QStringLiteral("Сведения"));
    QVERIFY(!memo.isNull());
    QCOMPARE(reader.text(memo), QStringLiteral("Memo1"));

    // The person page's controls, there while the page is hidden (made once the window has
    // been drawn).
    const QList<std::pair<AccessibleRole, QString>> personControls{
        {AccessibleRole::Text, QStringLiteral("Ф.И.О.")},
        {AccessibleRole::Text, QStringLiteral("Телефон")},
        {AccessibleRole::ComboBox, QStringLiteral("Образование")},
        {AccessibleRole::ComboBox, QStringLiteral("Специальность")},
        {AccessibleRole::SpinButton, QStringLiteral("Год рождения")},
        {AccessibleRole::RadioButton, QStringLiteral("Холост/Не замужем")},
        {AccessibleRole::RadioButton, QStringLiteral("Вдовец/Вдова")},
        {AccessibleRole::CheckBox, QStringLiteral("Военнообязанный")},
        {AccessibleRole::CheckBox, QStringLiteral("Страховка")},
        {AccessibleRole::Slider, QStringLiteral("Лояльность")},
    };
    for (const auto &[role, name] : personControls)
        QVERIFY2(WestonSession::waitFor([&] { return !reader.find(app, role, name).isNull(); }, 10000),
                 qPrintable(QStringLiteral("role %1, %2").arg(int(role)).arg(name)));
    QVERIFY(reader.hasState(reader.find(app, AccessibleRole::RadioButton, QStringLiteral("Вдовец/Вдова")),
                            AccessibleState::Checked));

    // Ctrl+Tab opens the person page, Tab goes on to the full-name field, and the keys typed
    // there are its text.
    QVERIFY(weston.pressKeys({kLeftCtrl, kTab}));
    QVERIFY2(WestonSession::waitFor([&] { return reader.hasState(person, AccessibleState::Selected); }, 10000),
             "Ctrl+Tab does not open the person page");
    QVERIFY(weston.pressKeys({kTab}));
    const AccessibilityReader::Node fullName = reader.find(app, AccessibleRole::Text, QStringLiteral("Ф.И.О."));
    QVERIFY2(WestonSession::waitFor([&] { return reader.hasState(fullName, AccessibleState::Focused); }, 10000),
             "Tab does not reach the full-name field");
    for (const QList<quint32> &keys : QList<QList<quint32>>{{kLeftShift, kP}, {kE}, {kT}, {kR}, {kO}, {kV}})
        QVERIFY(weston.pressKeys(keys));
    QVERIFY2(WestonSession::waitFor([&] { return reader.text(fullName) == QLatin1String("Petrov"); }, 10000),
             qPrintable(QStringLiteral("typed text: \"%1\"").arg(reader.text(fullName))));
    const QString set = QStringLiteral("Иванов Иван Иванович");
    QVERIFY(reader.setText(fullName, set));
    QVERIFY2(WestonSession::waitFor([&] { return reader.text(fullName) == set; }, 10000),
             qPrintable(QStringLiteral("text after setting it: \"%1\"").arg(reader.text(fullName))));

    const QString failure = closeAndCheck(weston, program);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// Maximised on request; without one, and with -iconic, which Wayland has no way to honour,
// a normal window of the designed size that the compositor activates, never one left where
// the user cannot find it.
void e2e_Wayland::showRequest_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("maximized");
    QTest::newRow("no request") << QStringList() << false;
    QTest::newRow("-maximized") << QStringList{QStringLiteral("-maximized")} << true;
    QTest::newRow("-iconic") << QStringList{QStringLiteral("-iconic")} << false;
}

void e2e_Wayland::showRequest()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, maximized);
    WestonSession weston;
    QVERIFY2(weston.start({}), qPrintable(weston.error()));
    ProgramProcess program;
    QVERIFY(startIn(weston, program, QString(), arguments));

    // The whole width, from below the shell's panel to the bottom; or the designed size.
    const QRect output = weston.output();
    const auto placed = [&](const QRect &geometry) {
        return maximized ? geometry.width() == output.width() && geometry.bottom() == output.bottom()
                         : geometry.size() == kDesignedSize;
    };
    CompositorWindow window;
    const bool settled = WestonSession::waitFor([&] {
        window = weston.window(kTitle);
        return window.shown && window.focused && window.maximized == maximized && placed(window.geometry);
    }, kWindowTimeoutMs);
    QVERIFY2(settled, qPrintable(QStringLiteral("output %1 x %2; ").arg(output.width()).arg(output.height()) +
                                 describe(window, program)));
    QVERIFY(window.focused);
    QCOMPARE(window.maximized, maximized);
    if (maximized) {
        QCOMPARE(window.geometry.width(), output.width());
        QCOMPARE(window.geometry.bottom(), output.bottom());
        QVERIFY(window.geometry.top() < output.height() / 8);
    } else {
        QCOMPARE(window.geometry.size(), kDesignedSize);
        QVERIFY(output.contains(window.geometry));
    }
    const QString failure = closeAndCheck(weston, program);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// The form scales itself by its text's height at the screen's logical resolution. On Wayland
// the compositor's scale reaches Qt as the window's pixel ratio: the window keeps its size in
// the compositor's space and is drawn at that scale, and the form does not scale on top. A
// text resolution of its own reaches Qt through QT_WAYLAND_FORCE_DPI, as a desktop's font
// setting does: the content grows, the window keeps its outer size.
void e2e_Wayland::textSizeAtTheCompositorsScale_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("forcedDpi");
    QTest::addColumn<QSize>("treeSize");
    // Whether the program says it ignores the resolution.
    QTest::addColumn<bool>("refused");
    QTest::newRow("scale 1") << 1 << QString() << QSize(209, 233) << false;
    QTest::newRow("scale 2") << 2 << QString() << QSize(209, 233) << false;
    // 120 dpi: the pinned font's text is 16 pixels high instead of 13; the tree's edges
    // (16, 48)-(225, 281) are multiplied by 16/13 and rounded.
    QTest::newRow("scale 1, QT_WAYLAND_FORCE_DPI=120") << 1 << QStringLiteral("120") << QSize(257, 287) << false;
    // Outside the plausible resolutions, 48 to 384 dpi: refused, the window at 96 dpi.
    QTest::newRow("scale 1, QT_WAYLAND_FORCE_DPI=100000 is ignored") << 1 << QStringLiteral("100000") << QSize(209, 233) << true;
}

void e2e_Wayland::textSizeAtTheCompositorsScale()
{
    QFETCH(int, scale);
    QFETCH(QString, forcedDpi);
    QFETCH(QSize, treeSize);
    QFETCH(bool, refused);
    SessionBus buses;
    QVERIFY2(buses.start(), qPrintable(buses.error()));
    AccessibilityReader reader;
    QVERIFY2(reader.connect(buses.address()), qPrintable(reader.error()));
    WestonSession weston;
    QVERIFY2(weston.start({false, scale}), qPrintable(weston.error()));
    ProgramProcess program;
    program.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), buses.address());
    if (!forcedDpi.isEmpty())
        program.setEnvironment(QStringLiteral("QT_WAYLAND_FORCE_DPI"), forcedDpi);
    // Far above what the program takes: a start that runs away at an absurd resolution fails
    // the test instead of filling the machine's memory.
    program.setMemoryLimit(qint64(1) << 30);
    QVERIFY(startIn(weston, program));

    CompositorWindow window;
    const bool settled = WestonSession::waitFor([&] {
        window = weston.window(kTitle);
        return window.shown && window.scale == scale && window.geometry.size() == kDesignedSize;
    }, kWindowTimeoutMs);
    QVERIFY2(settled, qPrintable(describe(window, program)));
    QCOMPARE(window.scale, scale);
    QCOMPARE(window.geometry.size(), kDesignedSize);

    AccessibilityReader::Node tree;
    WestonSession::waitFor([&] {
        const AccessibilityReader::Node app = reader.application(QStringLiteral("Project1"));
        return !app.isNull() && !(tree = reader.find(app, AccessibleRole::Tree, QStringLiteral("Отделы"))).isNull();
    }, kWindowTimeoutMs);
    QVERIFY2(!tree.isNull(), "the tree does not appear on the accessibility bus");
    QCOMPARE(reader.extents(tree).size(), treeSize);

    const QString failure = closeAndCheck(weston, program);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QStringList warnings = program.standardError().split(QLatin1Char('\n')).filter(QStringLiteral("is ignored"));
    const QString refusal =
        QStringLiteral("Project1: QT_WAYLAND_FORCE_DPI=\"%1\" is ignored: a text resolution is a number from 48 to 384 dpi.");
    QCOMPARE(warnings, refused ? QStringList{refusal.arg(forcedDpi)} : QStringList());
}

// Started and closed again and again: the program ends by itself with 0 each time, and
// never stays behind its closed window.
void e2e_Wayland::closesEveryTime()
{
    QFETCH(bool, xwayland);
    QFETCH(QString, platform);
    WestonSession weston;
    QVERIFY2(weston.start({xwayland}), qPrintable(weston.error()));
    for (int round = 1; round <= 20; ++round) {
        ProgramProcess program;
        QVERIFY(startIn(weston, program, platform));
        const CompositorWindow window = waitForWindow(weston, true);
        QVERIFY2(window.focused, qPrintable(QStringLiteral("start %1: ").arg(round) + describe(window, program)));
        const QString failure = closeAndCheck(weston, program);
        QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("close %1: ").arg(round) + failure));
        QVERIFY(WestonSession::waitFor([&] { return weston.window(kTitle).title.isEmpty(); }, kWindowTimeoutMs));
    }
}

// The compositor crashes under the running program (with XWayland, the X server goes with
// it): the program ends with 1, by itself, without a crash or a sanitizer report.
void e2e_Wayland::compositorGoesAway()
{
    QFETCH(bool, xwayland);
    QFETCH(QString, platform);
    WestonSession weston;
    QVERIFY2(weston.start({xwayland}), qPrintable(weston.error()));
    ProgramProcess program;
    QVERIFY(startIn(weston, program, platform));
    const CompositorWindow window = waitForWindow(weston, true);
    QVERIFY2(window.focused, qPrintable(describe(window, program)));

    weston.kill();
    const QString failure = program.waitForEnd(1);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// Qt draws its window decorations with the program's own buffer integration as with its EGL
// one, pixel for pixel, and only the latter brings up the GPU stack (Mesa's EGL and driver,
// LLVM, gbm); nothing is said on standard error for it. A user's own
// QT_WAYLAND_CLIENT_BUFFER_INTEGRATION is Qt's to honour, as here Qt's wayland-egl.
void e2e_Wayland::decorationsWithoutAGpu()
{
    const QStringList gpuLibraries{QStringLiteral("libEGL_mesa"), QStringLiteral("_dri.so"), QStringLiteral("libLLVM"),
                                   QStringLiteral("libgbm"), QStringLiteral("libglapi")};
    const auto loadedGpuLibraries = [&](qint64 pid) {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
        QStringList loaded;
        if (maps.open(QIODevice::ReadOnly))
            for (const QByteArray &line : maps.readAll().split('\n'))
                for (const QString &name : gpuLibraries)
                    if (line.contains(name.toLatin1()) && !loaded.contains(name))
                        loaded << name;
        return loaded;
    };
    QImage shots[2];
    const QString integrations[2] = {QString(), QStringLiteral("wayland-egl")};
    for (int i = 0; i < 2; ++i) {
        WestonSession weston;
        WestonSession::Options options;
        options.screenshots = true;
        QVERIFY2(weston.start(options), qPrintable(weston.error()));
        ProgramProcess program;
        if (!integrations[i].isEmpty())
            program.setEnvironment(QStringLiteral("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"), integrations[i]);
        QVERIFY(startIn(weston, program));
        const CompositorWindow window = waitForWindow(weston, true);
        QVERIFY2(window.shown && window.focused, qPrintable(describe(window, program)));
        QVERIFY2(weston.output().contains(window.geometry), qPrintable(describe(window, program)));
        // The window once it has stopped drawing and weston's shell has faded it in, which
        // ends slowly (its last steps change each colour by one level): two captures alike a
        // second apart.
        QImage last;
        QVERIFY(WestonSession::waitFor([&] {
            const QImage now = weston.capture(window.geometry);
            const bool same = !now.isNull() && now == last;
            last = now;
            if (!same)
                WestonSession::waitFor([] { return false; }, 1000);
            return same;
        }, kWindowTimeoutMs));
        shots[i] = last;
        if (qEnvironmentVariableIsSet("E2E_WAYLAND_SHOTS"))
            shots[i].save(QStringLiteral("%1/decorations-%2.png").arg(qEnvironmentVariable("E2E_WAYLAND_SHOTS"), i ? "egl" : "own"));
        const QStringList loaded = loadedGpuLibraries(program.processId());
        if (integrations[i].isEmpty())
            QVERIFY2(loaded.isEmpty(), qPrintable(loaded.join(QLatin1Char(' '))));
        else
            QVERIFY2(loaded.contains(QStringLiteral("libEGL_mesa")), "Qt's EGL integration did not come up as the user asked");
        const QString failure = closeAndCheck(weston, program);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        if (integrations[i].isEmpty())
            QVERIFY2(program.standardError().isEmpty(), qPrintable(program.standardError()));
    }
    QCOMPARE(shots[0].size(), shots[1].size());
    QVERIFY2(shots[0] == shots[1], "the window differs from the one Qt draws with its EGL integration");
}

QTEST_GUILESS_MAIN(e2e_Wayland)
#include "e2e_wayland.moc"
