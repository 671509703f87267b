// The program on an X server of its own, as most end-to-end tests run it: the server (with a
// window manager if asked), the program started on it and its main window waited for; at the
// end, the window closed as the user closes it and the program's exit checked. Tests with
// another setup (a bus, a keyboard layout, another executable, a start in the taskbar) use
// the pieces on their own server and program.
#pragma once

#include "program_process.h"
#include "x_server.h"

// Starts `program` (`executable` with `arguments`) on `x` and waits until its window "Form1"
// is on the screen, active under a window manager, and the program has answered a ping (it
// has handled its own start). The window, or 0 with the reason in `error`.
xcb_window_t startProgramWindow(XServer &x, XServer::WindowManager wm, ProgramProcess &program, QString *error,
                                const QStringList &arguments = {}, const QString &executable = programPath());
// A close request to the window, as a window manager sends one when the user closes it
// (WM_DELETE_WINDOW), then the program's waitForEnd(0).
QString closeAndWaitForEnd(XServer &x, ProgramProcess &program, xcb_window_t window);

class ProgramOnX {
public:
    XServer x;
    ProgramProcess program;
    xcb_window_t window = 0;

    // The server, the window manager and the program, as startProgramWindow() says.
    bool start(XServer::WindowManager wm = XServer::WindowManager::None, const QStringList &arguments = {});
    const QString &error() const { return m_error; }
    // The window's client area on the screen, and a left click at a place inside it.
    QPoint clientOrigin() { return x.geometry(window).topLeft(); }
    void click(QPoint inClient);
    // The close as closeAndWaitForEnd() makes it.
    QString close() { return closeAndWaitForEnd(x, program, window); }

private:
    QString m_error;
};
