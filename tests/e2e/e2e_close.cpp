// Closing the program in the states a user leaves it in, on a desktop-like session: with a
// session bus and the accessibility bus (Qt's bridge on, as with a screen reader) and with
// no bus, by a close request without a window manager and by Alt+F4 under one. Every close
// ends the program with 0, never by a signal; each state is closed many times over, since
// a fault at close may show in one start out of several.
#include "program_on_x.h"
#include "session_bus.h"

#include <QTest>

#include <memory>

namespace {

enum : quint32 { XK_Tab = 0xff09, XK_Return = 0xff0d, XK_Escape = 0xff1b, XK_F2 = 0xffbf, XK_F4 = 0xffc1, XK_Alt_L = 0xffe9 };

enum class Before { JustStarted, PointerLeft, PointerRested, ComboListOpened, PagesSwitched, StartedIconic };
enum class Bus { None, Accessibility };
enum class CloseBy { CloseRequest, AltF4 };

constexpr int kStarts = 10;

// Places in the window's client area.
const QPoint kPersonTab(35, 18), kEnterpriseTab(100, 18);
const QPoint kTreeFirstRow(66, 87);
// The first node's new text, too long for the tree to show whole.
const char kLongNodeText[] = "the first department of the enterprise by its whole name";
const QPoint kComboBox1Arrow(473, 54);

void addCloseRows()
{
    QTest::addColumn<Bus>("bus");
    QTest::addColumn<CloseBy>("closeBy");
    QTest::newRow("no bus, close request") << Bus::None << CloseBy::CloseRequest;
    QTest::newRow("no bus, Alt+F4") << Bus::None << CloseBy::AltF4;
    QTest::newRow("accessibility bus, close request") << Bus::Accessibility << CloseBy::CloseRequest;
    QTest::newRow("accessibility bus, Alt+F4") << Bus::Accessibility << CloseBy::AltF4;
}

// A window of the program's that bypasses the window manager (a list, a menu) and is on
// the screen.
xcb_window_t viewablePopup(XServer &x, xcb_window_t mainWindow)
{
    for (xcb_window_t w : x.topLevelWindows())
        if (x.sameClient(w, mainWindow) && x.isViewable(w) && x.isOverrideRedirect(w))
            return w;
    return 0;
}

} // namespace

Q_DECLARE_METATYPE(Bus)
Q_DECLARE_METATYPE(CloseBy)

class e2e_Close : public QObject {
    Q_OBJECT
private slots:
    void justStarted_data() { addCloseRows(); }
    void justStarted() { closeAfter(Before::JustStarted); }
    void pointerLeftTheWindow_data() { addCloseRows(); }
    void pointerLeftTheWindow() { closeAfter(Before::PointerLeft); }
    void pointerRestedOnATreeNode_data() { addCloseRows(); }
    void pointerRestedOnATreeNode() { closeAfter(Before::PointerRested); }
    void comboListOpenedAndClosed_data() { addCloseRows(); }
    void comboListOpenedAndClosed() { closeAfter(Before::ComboListOpened); }
    void personPageThenEnterprisePage_data() { addCloseRows(); }
    void personPageThenEnterprisePage() { closeAfter(Before::PagesSwitched); }
    void startedIconic_data() { addCloseRows(); }
    void startedIconic() { closeAfter(Before::StartedIconic); }

private:
    void closeAfter(Before before);
};

void e2e_Close::closeAfter(Before before)
{
    QFETCH(Bus, bus);
    QFETCH(CloseBy, closeBy);
    const bool withWindowManager = closeBy == CloseBy::AltF4;
    XServer x;
    QVERIFY2(x.start(withWindowManager ? XServer::WindowManager::Openbox : XServer::WindowManager::None),
             qPrintable(x.error()));
    std::unique_ptr<SessionBus> buses;
    if (bus == Bus::Accessibility) {
        buses = std::make_unique<SessionBus>();
        QVERIFY2(buses->start(), qPrintable(buses->error()));
    }

    for (int start = 1; start <= kStarts; ++start) {
        const QString where = QStringLiteral("start %1 of %2: ").arg(start).arg(kStarts);
        ProgramProcess program;
        if (buses) {
            program.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), buses->address());
            program.setEnvironment(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        }
        xcb_window_t window = 0;
        if (before == Before::StartedIconic && withWindowManager) {
            // Only a taskbar entry: the window is managed, but not on the screen.
            QVERIFY(program.start(programPath(), {QStringLiteral("-iconic")}, x.display()));
            QVERIFY2(x.waitFor([&] {
                window = x.findWindow(QStringLiteral("Form1"));
                return window && x.wmState(window) == 3;
            }), qPrintable(where + program.status()));
            QVERIFY2(x.ping(window), qPrintable(where + program.status()));
        } else {
            const QStringList arguments = before == Before::StartedIconic ? QStringList{QStringLiteral("-iconic")} : QStringList();
            QString error;
            window = startProgramWindow(x, withWindowManager ? XServer::WindowManager::Openbox : XServer::WindowManager::None,
                                        program, &error, arguments);
            QVERIFY2(window, qPrintable(where + error));
        }

        const QPoint client = x.geometry(window).topLeft();
        auto click = [&](QPoint inClient) {
            x.movePointer(client + inClient);
            x.sendButton(1, true);
            x.sendButton(1, false);
        };
        switch (before) {
        case Before::JustStarted:
        case Before::StartedIconic:
            break;
        case Before::PointerLeft:
            x.movePointer(client + kTreeFirstRow);
            QVERIFY(x.ping(window));
            x.movePointer(QPoint(1200, 1000));
            break;
        case Before::PointerRested: {
            // The rest is what this case is about: the pointer stays past the tooltip's delay,
            // and closing must still end the program. The program shows that it has seen the
            // rest by the tip of a node whose text the tree cuts off, so the first node is
            // renamed to such a text first (Tab puts the focus into the tree, on that node).
            QVERIFY(x.pressKeys({XK_Tab}) && x.pressKeys({XK_F2}));
            for (const char *c = kLongNodeText; *c; ++c)
                QVERIFY(x.pressKeys({quint32(uchar(*c))}));
            QVERIFY(x.pressKeys({XK_Return}));
            x.movePointer(QPoint(1200, 1000)); // so that the move onto the node is one
            QVERIFY(x.ping(window));
            x.movePointer(client + kTreeFirstRow);
            QVERIFY2(x.waitFor([&] { return viewablePopup(x, window) != 0; }),
                     qPrintable(where + "no tooltip for the resting pointer; " + program.status()));
            break;
        }
        case Before::ComboListOpened: {
            click(kPersonTab);
            QVERIFY(x.ping(window));
            click(kComboBox1Arrow);
            xcb_window_t list = 0;
            QVERIFY2(x.waitFor([&] { return (list = viewablePopup(x, window)) != 0; }),
                     qPrintable(where + "the list did not open; " + program.status()));
            QVERIFY(x.pressKeys({XK_Escape}));
            QVERIFY2(x.waitFor([&] { return !x.isViewable(list); }), qPrintable(where + "the list did not close"));
            break;
        }
        case Before::PagesSwitched:
            click(kPersonTab);
            QVERIFY(x.ping(window));
            click(kEnterpriseTab);
            break;
        }
        QVERIFY2(x.ping(window), qPrintable(where + program.status()));

        if (closeBy == CloseBy::AltF4 && before != Before::StartedIconic)
            QVERIFY(x.pressKeys({XK_Alt_L, XK_F4}));
        else if (withWindowManager)
            x.requestClose(window); // from the taskbar entry, through the window manager
        else
            x.sendCloseRequest(window);
        const QString failure = program.waitForEnd(0);
        QVERIFY2(failure.isEmpty(), qPrintable(where + failure));
    }
}

QTEST_GUILESS_MAIN(e2e_Close)
#include "e2e_close.moc"
