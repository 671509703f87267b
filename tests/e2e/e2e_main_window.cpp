// The real program's main window: it opens at its designed place and size, a close request
// from the user ends the program with exit code 0 and a clean tear-down, and losing the
// display ends it with 1, without a crash.
#include "program_process.h"
#include "x_server.h"

#include <QTest>

constexpr quint32 XK_Alt_L = 0xffe9;
constexpr quint32 XK_F4 = 0xffc1;
// The two tabs, in the window's client area.
const QPoint kPersonTab(35, 18), kEnterpriseTab(100, 18);

enum class CloseBy { CloseRequest, AltF4 };

class e2e_MainWindow : public QObject {
    Q_OBJECT
private slots:
    void opensAtItsPlaceAndCloses_data();
    void opensAtItsPlaceAndCloses();
    void displayGoesAway();
};

void e2e_MainWindow::opensAtItsPlaceAndCloses_data()
{
    QTest::addColumn<XServer::WindowManager>("wm");
    QTest::addColumn<CloseBy>("closeBy");
    // Without a window manager the window is the outer size; with one, window and frame
    // together are.
    QTest::newRow("no window manager, close request") << XServer::WindowManager::None << CloseBy::CloseRequest;
    QTest::newRow("openbox, close request") << XServer::WindowManager::Openbox << CloseBy::CloseRequest;
    QTest::newRow("openbox, Alt+F4") << XServer::WindowManager::Openbox << CloseBy::AltF4;
}

void e2e_MainWindow::opensAtItsPlaceAndCloses()
{
    QFETCH(XServer::WindowManager, wm);
    QFETCH(CloseBy, closeBy);
    XServer x;
    QVERIFY2(x.start(wm), qPrintable(x.error()));
    ProgramProcess program;
    QVERIFY(program.start(programPath(), {}, x.display()));

    const xcb_window_t window = x.waitForViewable(QStringLiteral("Form1"));
    QVERIFY2(window, qPrintable(program.status()));

    const QRect designed(192, 118, 554, 439);
    // A window manager frames the window after it maps; the program then keeps its outer size.
    x.waitFor([&] { return x.outerGeometry(window) == designed; }, 10000);
    QCOMPARE(x.outerGeometry(window), designed);
    QVERIFY(x.hasAtom(window, "WM_PROTOCOLS", "WM_DELETE_WINDOW"));
    if (wm == XServer::WindowManager::Openbox)
        QVERIFY(x.waitFor([&] { return x.activeWindow() == window; }, 10000));

    if (closeBy == CloseBy::AltF4)
        QVERIFY(x.pressKeys({XK_Alt_L, XK_F4}));
    else
        x.sendCloseRequest(window);
    QVERIFY2(program.waitForExit(kExitTimeoutMs), "the program did not end after the close request");
    const QString failure = program.unexpectedEnd(0);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// The X server ends under the running program, as when the session ends or the remote
// display's connection drops: the program says so and exits with 1, without a crash.
void e2e_MainWindow::displayGoesAway()
{
    XServer x;
    QVERIFY2(x.start(), qPrintable(x.error()));
    ProgramProcess program;
    QVERIFY(program.start(programPath(), {}, x.display()));
    const xcb_window_t window = x.waitForViewable(QStringLiteral("Form1"));
    QVERIFY2(window, qPrintable(program.status()));
    // With every widget made: the person page makes its own when it is first shown. The
    // answer to a ping comes after the program has handled both clicks on the tabs.
    const QRect area = x.geometry(window);
    for (const QPoint tab : {kPersonTab, kEnterpriseTab}) {
        x.movePointer(area.topLeft() + tab);
        x.sendButton(1, true);
        x.sendButton(1, false);
    }
    QVERIFY2(x.ping(window), qPrintable(program.status()));

    x.stop();
    QVERIFY2(program.waitForExit(kExitTimeoutMs), "the program did not end when its display went away");
    const QString failure = program.unexpectedEnd(1);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(program.standardError().contains(QStringLiteral("X11 connection broke")), qPrintable(program.standardError()));
}

QTEST_GUILESS_MAIN(e2e_MainWindow)
#include "e2e_main_window.moc"
