// For the test scripts: asks the window of a title on $DISPLAY to close, as a window manager
// does when the user closes it (WM_DELETE_WINDOW). Exit code 0 once sent, 1 if no such
// window appeared within ten seconds, 2 without a display.
//
//   close_window TITLE
#include "x_server.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: close_window TITLE\n", stderr);
        return 2;
    }
    XServer x;
    if (!x.attach(qEnvironmentVariable("DISPLAY"))) {
        std::fprintf(stderr, "close_window: %s\n", qPrintable(x.error()));
        return 2;
    }
    const xcb_window_t window = x.waitForViewable(QString::fromLocal8Bit(argv[1]), 10000);
    if (!window) {
        std::fprintf(stderr, "close_window: no window \"%s\" on %s\n", argv[1], qPrintable(x.display()));
        return 1;
    }
    x.sendCloseRequest(window);
    // A reply to a later request: the server has handled the close request before this
    // client goes. Disconnecting at once lost it now and then.
    (void)x.isViewable(window);
    return 0;
}
