// A private Wayland session for one end-to-end test: Debian's weston with its headless
// backend and the pixman renderer, optionally with XWayland, and the test module
// weston_control.so, which gives it a seat with a keyboard (as a user's session has) and lets
// the test see the windows as the compositor has them, close them and type into them.
#pragma once

#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

#include <functional>

class ProgramProcess;

// A window as the compositor has it.
struct CompositorWindow {
    qint64 pid = 0;        // the process of the Wayland client that made it
    bool shown = false;    // mapped and not minimised
    bool focused = false;  // it has the seat's keyboard focus
    bool maximized = false;
    int scale = 1;         // the scale its content is drawn at
    QRect geometry;        // the window without its shadow, in the compositor's space
    QString title;
};

class WestonSession {
public:
    struct Options {
        bool xwayland = false;
        int scale = 1;        // the output's scale; its size is 1024 x 640 in the compositor's space
        bool screenshots = false; // weston's screenshooter allowed (its --debug), for capture()
    };

    WestonSession();
    ~WestonSession(); // ends the compositor
    WestonSession(const WestonSession &) = delete;
    WestonSession &operator=(const WestonSession &) = delete;

    // Starts weston and waits until its shell is up; false with error() if not.
    bool start(const Options &options);
    const QString &error() const { return m_error; }
    // The compositor ends at once (SIGKILL), as when it crashes; XWayland goes with it.
    void kill();

    // For the programs of the session: WAYLAND_DISPLAY, the session's XDG_RUNTIME_DIR and,
    // with XWayland, its DISPLAY, as a desktop session hands them to its programs.
    void prepare(ProgramProcess &program) const;
    QString waylandDisplay() const { return m_socketName; }
    // The compositor's process, for a test that stops it to hold its clients.
    qint64 processId() const { return m_weston.processId(); }
    // XWayland's display (":N"), empty without XWayland.
    const QString &xDisplay() const { return m_xDisplay; }

    QList<CompositorWindow> windows();
    // The first window of that title, or one with an empty title when there is none.
    CompositorWindow window(const QString &title);
    // The first output, in the compositor's space.
    QRect output();
    // Asks every window of that title to close, as the compositor's close button does;
    // how many it asked.
    int closeWindow(const QString &title);
    // Presses the keys (Linux input codes) in order and releases them in reverse.
    bool pressKeys(const QList<quint32> &keys);
    // What the output shows in `area` (the compositor's space), taken by weston-screenshooter
    // in a session started with screenshots; null if not.
    QImage capture(const QRect &area);

    // Processes events until `condition` holds; false if `timeoutMs` passed first.
    static bool waitFor(const std::function<bool()> &condition, int timeoutMs);
    // The compositor's log, for a failure report.
    QString log() const;

private:
    // One command and its answer line; with countedLines, the answer is a count and that
    // many lines follow it. Empty when the compositor does not answer.
    QStringList ask(const QByteArray &command, bool countedLines = false);

    QString m_error;
    QTemporaryDir m_runtimeDir;
    QString m_socketName;
    QString m_controlPath;
    QString m_xDisplay;
    QProcess m_weston;
};
