// The real program's main window: it opens at its designed place and size, a close request
// from the user ends the program with exit code 0 and a clean tear-down, and losing the
// display ends it with 1, without a crash.
#include "program_on_x.h"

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
    ProgramOnX p;
    QVERIFY2(p.start(wm), qPrintable(p.error()));

    const QRect designed(192, 118, 554, 439);
    // A window manager frames the window after it maps; the program then keeps its outer size.
    p.x.waitFor([&] { return p.x.outerGeometry(p.window) == designed; }, 10000);
    QCOMPARE(p.x.outerGeometry(p.window), designed);
    QVERIFY(p.x.hasAtom(p.window, "WM_PROTOCOLS", "WM_DELETE_WINDOW"));

    QString failure;
    if (closeBy == CloseBy::AltF4) {
        QVERIFY(p.x.pressKeys({XK_Alt_L, XK_F4}));
        failure = p.program.waitForEnd(0);
    } else {
        failure = p.close();
    }
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// The X server ends under the running program, as when the session ends or the remote
// display's connection drops: the program says so and exits with 1, without a crash.
void e2e_MainWindow::displayGoesAway()
{
    ProgramOnX p;
    QVERIFY2(p.start(), qPrintable(p.error()));
    // With every widget made: the person page makes its own when it is first shown. The
    // answer to a ping comes after the program has handled both clicks on the tabs.
    for (const QPoint tab : {kPersonTab, kEnterpriseTab})
        p.click(tab);
    QVERIFY2(p.x.ping(p.window), qPrintable(p.program.status()));

    p.x.stop();
    const QString failure = p.program.waitForEnd(1);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(p.program.standardError().contains(QStringLiteral("X11 connection broke")), qPrintable(p.program.standardError()));
}

QTEST_GUILESS_MAIN(e2e_MainWindow)
#include "e2e_main_window.moc"
