// The show request given at launch (-maximized, -iconic, or none) reaches the window:
// with a window manager as the state it ends up in; without one as the hints Qt sets on
// the window before mapping it, since nothing else would act on them.
#include "program_on_x.h"

#include <QTest>

namespace {

enum class Shown { Normal, Maximized, Iconic };

constexpr quint32 kNormalState = 1, kIconicState = 3;
constexpr quint32 kStateHint = 1 << 1; // WM_HINTS flags

const QRect kDesigned(192, 118, 554, 439);

void addShowRows()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Shown>("shown");
    QTest::newRow("no request") << QStringList() << Shown::Normal;
    QTest::newRow("-maximized") << QStringList{QStringLiteral("-maximized")} << Shown::Maximized;
    QTest::newRow("-iconic") << QStringList{QStringLiteral("-iconic")} << Shown::Iconic;
}

} // namespace

class e2e_ShowRequest : public QObject {
    Q_OBJECT
private slots:
    void withWindowManager_data() { addShowRows(); }
    void withWindowManager();
    void withoutWindowManager_data() { addShowRows(); }
    void withoutWindowManager();
};

void e2e_ShowRequest::withWindowManager()
{
    QFETCH(QStringList, arguments);
    QFETCH(Shown, shown);
    XServer x;
    QVERIFY2(x.start(XServer::WindowManager::Openbox), qPrintable(x.error()));
    ProgramProcess program;
    QVERIFY(program.start(programPath(), arguments, x.display()));

    xcb_window_t window = 0;
    const bool managed = x.waitFor([&] {
        window = x.findWindow(QStringLiteral("Form1"));
        return window && x.wmState(window) != 0;
    });
    QVERIFY2(managed, qPrintable(program.status()));

    const bool maximized = shown == Shown::Maximized;
    const QRect expected = maximized ? x.workArea() : kDesigned;
    if (shown == Shown::Iconic) {
        // Only the taskbar button: the window is not on the screen and did not take the
        // focus from whatever had it.
        QCOMPARE(x.wmState(window), kIconicState);
        // Once the program has answered a ping it has handled everything it was sent since it
        // started, and has made its requests (a map, an activation) before the answer; once
        // the window manager has answered too, it has acted on them.
        QVERIFY2(x.ping(window), qPrintable(program.status()));
        QVERIFY(x.syncWithWindowManager());
        QCOMPARE(x.wmState(window), kIconicState);
        QVERIFY(!x.isViewable(window));
        QVERIFY(x.activeWindow() != window);
        QVERIFY(x.inputFocus() != window);
        // The user restores it from the taskbar: it opens in normal state at its place.
        x.requestActivation(window);
    }
    x.waitFor([&] {
        return x.isViewable(window) && x.activeWindow() == window && x.outerGeometry(window) == expected &&
               x.hasAtom(window, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT") == maximized;
    }, 10000);
    QCOMPARE(x.wmState(window), kNormalState);
    QVERIFY(x.isViewable(window));
    QCOMPARE(x.activeWindow(), window);
    QCOMPARE(x.hasAtom(window, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT"), maximized);
    QCOMPARE(x.hasAtom(window, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_HORZ"), maximized);
    QCOMPARE(x.outerGeometry(window), expected);

    const QString failure = closeAndWaitForEnd(x, program, window);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void e2e_ShowRequest::withoutWindowManager()
{
    QFETCH(QStringList, arguments);
    QFETCH(Shown, shown);
    XServer x;
    QVERIFY2(x.start(), qPrintable(x.error()));
    ProgramProcess program;
    QString error;
    const xcb_window_t window = startProgramWindow(x, XServer::WindowManager::None, program, &error, arguments);
    QVERIFY2(window, qPrintable(error));

    // ICCCM: the initial state in WM_HINTS; EWMH: the states in _NET_WM_STATE, and a user
    // time of 0 for "do not activate me when mapped".
    const QList<quint32> hints = x.values(window, "WM_HINTS");
    QVERIFY(hints.size() >= 3);
    const bool iconic = (hints[0] & kStateHint) && hints[2] == kIconicState;
    QCOMPARE(iconic, shown == Shown::Iconic);
    const QList<quint32> userTime = x.values(window, "_NET_WM_USER_TIME");
    QCOMPARE(userTime == QList<quint32>{0}, shown == Shown::Iconic);
    const bool maximized = shown == Shown::Maximized;
    QCOMPARE(x.hasAtom(window, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT"), maximized);
    QCOMPARE(x.hasAtom(window, "_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_HORZ"), maximized);

    const QString failure = closeAndWaitForEnd(x, program, window);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QTEST_GUILESS_MAIN(e2e_ShowRequest)
#include "e2e_show_request.moc"
