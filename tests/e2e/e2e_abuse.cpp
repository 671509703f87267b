// The real program under a storm of input from the X server's own keyboard and mouse
// (XTEST): random keys, typing, clicks, double clicks, drags, wheel turns, page switches
// and in-place edits of tree nodes. The program keeps answering throughout and, closed
// at the end in whatever state the storm left it, exits with 0 and no sanitizer report.
#include "program_on_x.h"

#include <QTest>

#include <iterator>
#include <random>

namespace {

// Keysyms, as X names them.
enum : quint32 {
    XK_BackSpace = 0xff08, XK_Tab = 0xff09, XK_Return = 0xff0d, XK_Escape = 0xff1b, XK_Home = 0xff50,
    XK_Left = 0xff51, XK_Up = 0xff52, XK_Right = 0xff53, XK_Down = 0xff54, XK_Page_Up = 0xff55,
    XK_Page_Down = 0xff56, XK_End = 0xff57, XK_Insert = 0xff63, XK_KP_Multiply = 0xffaa,
    XK_KP_Add = 0xffab, XK_KP_Subtract = 0xffad, XK_F2 = 0xffbf, XK_F4 = 0xffc1, XK_Shift_L = 0xffe1,
    XK_Control_L = 0xffe3, XK_Alt_L = 0xffe9, XK_Delete = 0xffff,
};

const quint32 kKeys[] = {XK_Tab, XK_Tab, XK_Return, XK_Escape, XK_BackSpace, XK_Delete, XK_Left, XK_Right,
                         XK_Up, XK_Down, XK_Home, XK_End, XK_Page_Up, XK_Page_Down, ' ', XK_F2, XK_F4,
                         XK_Insert, XK_KP_Add, XK_KP_Subtract, XK_KP_Multiply, 'a', 'c', 'v', 'x', 'z'};
const quint32 kModifiers[] = {XK_Shift_L, XK_Control_L, XK_Alt_L};
const char kTyped[] = "abcxyz0189 .,-/";

// Places in the window's client area: the two tabs, and the tree's first rows.
const QPoint kPersonTab(35, 18), kEnterpriseTab(100, 18);
const QPoint kTreeFirstRow(66, 87);
constexpr int kTreeRowHeight = 17;

} // namespace

class e2e_Abuse : public QObject {
    Q_OBJECT
private slots:
    void stormThenClose();
};

void e2e_Abuse::stormThenClose()
{
    const unsigned seed = qEnvironmentVariableIsSet("ABUSE_SEED") ? qEnvironmentVariableIntValue("ABUSE_SEED") : 20261222u;
    qInfo("seed %u (ABUSE_SEED=%u replays this storm)", seed, seed);
    std::mt19937 random(seed);
    auto chance = [&random](int percent) { return int(random() % 100) < percent; };
    auto pick = [&random](const auto &list) { return list[random() % std::size(list)]; };

    XServer x;
    QVERIFY2(x.start(), qPrintable(x.error()));
    ProgramProcess program;
    QString error;
    const xcb_window_t window = startProgramWindow(x, XServer::WindowManager::None, program, &error);
    QVERIFY2(window, qPrintable(error));
    QVERIFY(x.hasAtom(window, "WM_PROTOCOLS", "_NET_WM_PING"));
    for (quint32 keysym : kKeys)
        QVERIFY2(x.hasKey(keysym), qPrintable(QString::number(keysym, 16)));

    // Where the window was first shown: the storm may resize it by the status bar's grip,
    // which the aimed steps do not follow, as a user's hand would not.
    const QRect area = x.geometry(window);
    auto randomPoint = [&] {
        return area.topLeft() + QPoint(int(random() % uint(area.width())), int(random() % uint(area.height())));
    };
    auto click = [&](QPoint onScreen, quint8 button = 1) {
        x.movePointer(onScreen);
        x.sendButton(button, true);
        x.sendButton(button, false);
    };
    auto key = [&](quint32 keysym) {
        x.sendKey(keysym, true);
        x.sendKey(keysym, false);
    };

    const int steps = 2500;
    int pings = 0;
    for (int step = 0; step < steps; ++step) {
        const int what = int(random() % 100);
        if (what < 28) {
            const bool modified = chance(20);
            const quint32 modifier = pick(kModifiers);
            if (modified)
                x.sendKey(modifier, true);
            key(pick(kKeys));
            if (modified)
                x.sendKey(modifier, false);
        } else if (what < 42) {
            key(quint32(kTyped[random() % (sizeof kTyped - 1)]));
        } else if (what < 64) {
            const QPoint p = randomPoint();
            const quint8 button = chance(85) ? 1 : 3;
            click(p, button);
            if (chance(15))
                click(p, button);
        } else if (what < 74) {
            const QPoint from = randomPoint(), to = randomPoint();
            x.movePointer(from);
            x.sendButton(1, true);
            for (int i = 1; i <= 4; ++i)
                x.movePointer(from + (to - from) * i / 4);
            x.sendButton(1, false);
        } else if (what < 84) {
            x.movePointer(randomPoint());
            const quint8 button = chance(80) ? quint8(4 + random() % 2) : quint8(6 + random() % 2);
            for (int turns = 1 + int(random() % 3); turns > 0; --turns) {
                x.sendButton(button, true);
                x.sendButton(button, false);
            }
        } else if (what < 98) {
            if (chance(50)) {
                click(area.topLeft() + (chance(50) ? kPersonTab : kEnterpriseTab));
            } else {
                const bool back = chance(50);
                x.sendKey(XK_Control_L, true);
                if (back)
                    x.sendKey(XK_Shift_L, true);
                key(XK_Tab);
                if (back)
                    x.sendKey(XK_Shift_L, false);
                x.sendKey(XK_Control_L, false);
            }
        } else {
            // An in-place edit of a node: open the enterprise page, pick a node by a double
            // click (which also opens or closes a department), F2, a new text, Enter or Esc.
            // A click on a node that is already selected starts an edit of its own once the
            // double-click time has passed, and F2 does nothing until then; a double click
            // cancels that edit, whichever click started it. The first three rows are there
            // however the departments are opened.
            key(XK_Escape);
            click(area.topLeft() + kEnterpriseTab);
            const QPoint node = area.topLeft() + kTreeFirstRow + QPoint(0, kTreeRowHeight * int(random() % 3));
            click(node);
            click(node);
            QVERIFY2(x.ping(window), qPrintable(program.status()));
            key(XK_F2);
            for (int i = int(random() % 8); i > 0; --i)
                key(quint32(kTyped[random() % (sizeof kTyped - 1)]));
            key(chance(60) ? XK_Return : XK_Escape);
        }
        // Every few steps the program must have caught up with all of it.
        if (step % 10 == 9 || step == steps - 1) {
            ++pings;
            QVERIFY2(x.ping(window), qPrintable(QStringLiteral("step %1: the program does not answer; %2")
                                                    .arg(step).arg(program.status())));
            QVERIFY2(program.running(), qPrintable(program.unexpectedEnd(0)));
        }
    }
    qInfo("%d steps, answered %d pings", steps, pings);

    const QString failure = closeAndWaitForEnd(x, program, window);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

QTEST_GUILESS_MAIN(e2e_Abuse)
#include "e2e_abuse.moc"
