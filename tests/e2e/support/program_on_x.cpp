/*
 * Brings a program up in steps, each a precondition of the next: process started, window viewable,
 * window active, ping answered. The first step that fails puts its reason and the program's status
 * into the caller's error string and gives 0. ProgramOnX starts its server before these steps and
 * keeps the resulting window for its clicks and its close.
 */
#include "program_on_x.h"

xcb_window_t startProgramWindow(XServer &x, XServer::WindowManager wm, ProgramProcess &program, QString *error,
                                const QStringList &arguments, const QString &executable)
{
    if (!program.start(executable, arguments, x.display())) {
        *error = QStringLiteral("%1 did not start: %2").arg(executable, program.status());
        return 0;
    }
    const xcb_window_t window = x.waitForViewable(QStringLiteral("Form1"));
    if (!window) {
        *error = QStringLiteral("no window \"Form1\" on the screen; ") + program.status();
        return 0;
    }
    // Only a window manager makes a window active, so with None this wait would just time out.
    if (wm != XServer::WindowManager::None && !x.waitFor([&] { return x.activeWindow() == window; })) {
        *error = QStringLiteral("the window manager did not make the window active; ") + program.status();
        return 0;
    }
    if (!x.ping(window)) {
        *error = QStringLiteral("the program does not answer; ") + program.status();
        return 0;
    }
    return window;
}

QString closeAndWaitForEnd(XServer &x, ProgramProcess &program, xcb_window_t window)
{
    x.sendCloseRequest(window);
    return program.waitForEnd(0);
}

bool ProgramOnX::start(XServer::WindowManager wm, const QStringList &arguments)
{
    if (!x.start(wm)) {
        m_error = x.error();
        return false;
    }
    window = startProgramWindow(x, wm, program, &m_error, arguments);
    return window != 0;
}

void ProgramOnX::click(QPoint inClient)
{
    // The origin is read again for each click, so a moved window is still hit: origin (100, 80)
    // and inClient (10, 5) give (110, 85).
    x.movePointer(clientOrigin() + inClient);
    x.sendButton(1, true);
    x.sendButton(1, false);
}
