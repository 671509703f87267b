// A private X server for one end-to-end test: Xvfb on a display number it picks itself,
// optionally with a window manager, and a connection that looks at the program's windows
// and acts on them the way a window manager, a taskbar or a keyboard would.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <xcb/xcb.h>

// Generous enough for a sanitized build on a busy two-core machine; they only stop a hang.
constexpr int kWindowTimeoutMs = 60000;
constexpr int kExitTimeoutMs = 30000;

class XServer {
public:
    enum class WindowManager { None, Openbox };

    XServer();
    ~XServer();
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;

    // Starts Xvfb (1280 x 1024 unless told) and, if asked, the window manager; false with
    // error() if not.
    bool start(WindowManager wm = WindowManager::None, QSize screen = QSize(1280, 1024));
    const QString &error() const { return m_error; }
    // Connects to a server that runs already (DISPLAY of a script's own Xvfb) instead.
    bool attach(const QString &display);
    // Ends the server (and the window manager), as when the user's session ends; the
    // connection goes with it.
    void stop();
    // ":N", for the DISPLAY of the program under test.
    const QString &display() const { return m_display; }

    xcb_connection_t *connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    xcb_atom_t atom(const char *name);

    // A property's raw bytes; `found` tells an empty property from a missing one.
    QByteArray property(xcb_window_t window, const char *name, bool *found = nullptr);
    // A property of 32-bit items (CARDINAL, ATOM, WINDOW, WM_STATE, WM_HINTS).
    QList<quint32> values(xcb_window_t window, const char *name);
    // A property of NUL-separated strings (WM_CLASS).
    QStringList strings(xcb_window_t window, const char *name);
    // A text property (STRING or UTF8_STRING).
    QString text(xcb_window_t window, const char *name);
    bool hasAtom(xcb_window_t window, const char *property, const char *atomName);
    // Sets a STRING property, as xrdb sets the root's RESOURCE_MANAGER.
    void setText(xcb_window_t window, const char *name, const QByteArray &text);

    // The window's title as a window manager reads it.
    QString windowName(xcb_window_t window);
    // The first window of that title anywhere in the tree (inside a frame too), or 0.
    xcb_window_t findWindow(const QString &name);
    bool isViewable(xcb_window_t window);
    // The root's children: top-level windows, or the frames round them under a window manager.
    QList<xcb_window_t> topLevelWindows();
    // Whether the window manager is bypassed, as it is for menus, lists and tooltips.
    bool isOverrideRedirect(xcb_window_t window);
    // Whether both windows were made by the same client (X gives each client its own range).
    bool sameClient(xcb_window_t a, xcb_window_t b);
    // Waits for a window of that title to be on the screen; the window, or 0 on time-out.
    xcb_window_t waitForViewable(const QString &name, int timeoutMs = kWindowTimeoutMs);
    // The client area on the screen, and with the frame that a window manager put round it.
    QRect geometry(xcb_window_t window);
    QRect outerGeometry(xcb_window_t window);
    // The window's descendants, depth first, each before its children, children in stacking
    // order from the bottom.
    QList<xcb_window_t> descendants(xcb_window_t window);
    // The places and sizes of the window's viewable descendants, each relative to its parent
    // window, in the order of descendants().
    QList<QRect> viewableRectanglesInParents(xcb_window_t window);
    // What the screen shows in `area`, as a screenshot has it (32-bit RGB).
    QImage capture(const QRect &area);
    // What the screen shows in `area` once `window` has stopped drawing: the window has
    // answered a ping and two captures in a row are alike (on time-out, the last capture).
    QImage settledCapture(xcb_window_t window, const QRect &area);
    xcb_window_t inputFocus();
    // Root's _NET_ACTIVE_WINDOW, 0 when unset.
    xcb_window_t activeWindow();
    // The window manager's work area, or the whole screen without one.
    QRect workArea();
    // ICCCM WM_STATE: 1 normal, 3 iconic, 0 when the window is not managed.
    quint32 wmState(xcb_window_t window);

    // What a window manager sends when the user closes a window: WM_DELETE_WINDOW.
    void sendCloseRequest(xcb_window_t window);
    // What a taskbar sends when the user closes a window from its entry: _NET_CLOSE_WINDOW,
    // which the window manager passes on as a close request.
    void requestClose(xcb_window_t window);
    // What a taskbar sends when the user clicks a window's button: _NET_ACTIVE_WINDOW.
    void requestActivation(xcb_window_t window);
    // Presses the keys in order and releases them in reverse, as a person would (XTEST).
    bool pressKeys(const QList<quint32> &keysyms);
    // Single input events as the keyboard and the mouse give them (XTEST): a key by its
    // keysym (false if the keyboard has none), a button (1 left, 3 right, 4 to 7 the
    // wheel), and the pointer to a place on the screen.
    bool hasKey(quint32 keysym) { return keycode(keysym) != 0; }
    bool sendKey(quint32 keysym, bool press);
    // With a delay, the server takes the button that many milliseconds after the request
    // (and what the test sends after it later still), so that the events' times keep their
    // spacing however busy the test's own process is.
    void sendButton(quint8 button, bool press, int delayMs = 0);
    void movePointer(QPoint onScreen);
    // The keyboard's layouts and options as setxkbmap sets them ("us,ru", "grp:caps_toggle"),
    // for the programs started after it; false with error() if setxkbmap failed.
    bool setKeyboardLayouts(const QString &layouts, const QString &options = {});

    // CLIPBOARD owned by the test, as by another program: `text` is given to whoever pastes
    // (answered in processEvents).
    void offerClipboard(const QString &text);
    // How many times the offered text was given to a program that pasted it.
    int clipboardTextsGiven() const { return m_clipboardTextsGiven; }
    // The text in CLIPBOARD, asked of its owner as a program that pastes asks; a null string
    // when nobody owns it or its owner gave no text within `timeoutMs`.
    QString clipboardText(int timeoutMs = 5000);

    // Asks the window's program whether it still answers (_NET_WM_PING); true once its
    // reply came, which also means it has handled every event sent to it before, false
    // after `timeoutMs`.
    bool ping(xcb_window_t window, int timeoutMs = kWindowTimeoutMs);
    // Asks the window manager for something it answers at once (_NET_REQUEST_FRAME_EXTENTS
    // for a window of the test's own, never mapped); true once the answer came, which also
    // means it has handled whatever the server gave it before, such as a program's requests
    // that came before that program's answer to a ping.
    bool syncWithWindowManager(int timeoutMs = kWindowTimeoutMs);

    // The titles of the top-level windows that were seen mapping, in order.
    const QStringList &mappedWindowNames() const { return m_mappedNames; }
    // The windows that their own program withdrew, in order: a program that hides a window
    // tells the root so (a synthetic UnmapNotify, as ICCCM asks and Qt does), which the X
    // server never sends for the windows of a process that simply ends. A program's main
    // window is withdrawn when it is closed or its form destroyed.
    const QList<xcb_window_t> &withdrawnWindows() const { return m_withdrawn; }

    // Handles the X events that arrived and lets Qt's own events (process output) run.
    void processEvents();
    // Processes events until `condition` holds; false if `timeoutMs` passed first.
    bool waitFor(const std::function<bool()> &condition, int timeoutMs = kWindowTimeoutMs);

private:
    bool startXvfb(QSize screen);
    bool startOpenbox();
    xcb_window_t findIn(xcb_window_t parent, const QString &name);
    xcb_keycode_t keycode(quint32 keysym);
    // The test's own window, unmapped, that owns and asks for selections.
    xcb_window_t selectionWindow();
    void answerSelectionRequest(const xcb_selection_request_event_t &request);
    // A WM_PROTOCOLS message to the window, as a window manager sends one.
    void sendProtocolMessage(xcb_window_t window, xcb_atom_t protocol, quint32 data1, quint32 data2 = 0);
    // A client message to the root, as a pager or taskbar asks the window manager.
    void sendToWindowManager(xcb_window_t window, const char *type, quint32 data0, quint32 data1);

    QString m_error;
    QString m_display;
    QProcess m_xvfb;
    QProcess m_windowManager;
    std::unique_ptr<QTemporaryDir> m_home;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    QStringList m_mappedNames;
    QList<xcb_window_t> m_withdrawn;
    xcb_atom_t m_wmProtocols = XCB_ATOM_NONE;
    xcb_atom_t m_ping = XCB_ATOM_NONE;
    quint32 m_pingsSent = 0;
    quint32 m_lastPingAnswered = 0;
    xcb_window_t m_selectionWindow = 0;
    QString m_clipboardOffer;
    int m_clipboardTextsGiven = 0;
    bool m_selectionNotified = false;
    xcb_atom_t m_selectionProperty = XCB_ATOM_NONE;
};
