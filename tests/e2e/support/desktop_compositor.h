// The compositors of the two big desktops, GNOME's mutter and KDE's kwin_wayland, each
// headless with one virtual output of 1280 x 1024 and no X server, as the Wayland session of
// one end-to-end test; on the test's own session bus, which the compositor also offers its
// services on. What each offers a test is used to watch and drive the window: KWin's
// scripting and its ScreenShot2 interface, mutter's remote-desktop input.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcessEnvironment>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class ProgramProcess;
class ScriptReports;

class DesktopCompositor {
public:
    enum class Kind { Mutter, KWin };

    explicit DesktopCompositor(Kind kind);
    ~DesktopCompositor(); // ends the compositor
    DesktopCompositor(const DesktopCompositor &) = delete;
    DesktopCompositor &operator=(const DesktopCompositor &) = delete;

    // Starts the compositor on the session bus at `busAddress` and waits for its socket and
    // its services; `dataDirs` go before the system's in its XDG_DATA_DIRS (where KWin looks
    // for a window's desktop entry and icon). False with error() if it did not come up.
    bool start(const QString &busAddress, const QStringList &dataDirs = {});
    const QString &error() const { return m_error; }
    QString name() const { return m_kind == Kind::Mutter ? QStringLiteral("mutter") : QStringLiteral("kwin_wayland"); }
    static QSize output() { return {1280, 1024}; }

    // For the programs of the session: WAYLAND_DISPLAY, XDG_RUNTIME_DIR, XDG_SESSION_TYPE, the
    // session bus; no DISPLAY.
    void prepare(ProgramProcess &program) const;

    // A window as KWin has it.
    struct Window {
        qint64 pid = 0;
        bool active = false;
        QString desktopFileName; // the desktop entry KWin found for the window's app_id
        QSize frame;             // with the frame KWin draws round it
        bool maximized = false;  // it fills the area that maximised windows fill
        QString uuid;
    };
    // KWin's windows of that title, read by a script; none under mutter, which offers no view
    // of its windows to a client.
    std::optional<QList<Window>> windows(const QString &title);
    // Asks the windows of that title to close as the compositor's own close does: KWin's
    // scripting closes them, under mutter Alt+F4 (its key for it) goes to the active window
    // through its remote-desktop input. False when it could not be asked.
    bool closeWindow(const QString &title);
    // The window as KWin shows it, with its frame and title bar (ScreenShot2); null if not.
    QImage captureWindow(const QString &uuid);
    // The compositor's log, for a failure report.
    QString log() const;

private:
    bool startKWin(QProcessEnvironment env);
    QDBusMessage call(const QString &service, const QString &path, const QString &interface, const QString &method,
                      const QVariantList &arguments = {});
    std::optional<QStringList> runKWinScript(const QString &source);
    bool pressMutterKeys(const QList<quint32> &keys);

    Kind m_kind;
    QString m_error;
    QTemporaryDir m_runtimeDir;
    QString m_socketName = QStringLiteral("wayland-desktop");
    QString m_busAddress;
    QProcess m_process;
    std::optional<QDBusConnection> m_bus;
    std::unique_ptr<ScriptReports> m_reports;
    QString m_remoteDesktopSession; // mutter's, once made
    int m_scripts = 0;
};
