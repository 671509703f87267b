// Starts weston as a headless Wayland session and talks to its control module.
#include "weston_session.h"

#include "program_process.h"
#include "x_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <sys/prctl.h>
#include <sys/stat.h>

#include <csignal>
#include <unistd.h>

WestonSession::WestonSession()
{
    // The compositor has a process group of its own, as a session's compositor has: a test
    // stops it (SIGSTOP) to hold its clients, and the kernel sends SIGHUP and SIGCONT to a
    // group with a stopped process the moment the group is orphaned, which the tests' own
    // group is when the shell or the runner that started them in the background goes away
    // while they run: the compositor would die in the middle of the test. Its own group,
    // with the test for its parent, is never orphaned while the test runs.
    m_weston.setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
}

// The body runs before the members are destroyed, so the stop is made while the runtime folder
// with its sockets and log still exists.
WestonSession::~WestonSession() { stopProcess(m_weston); }

bool WestonSession::start(const Options &options)
{
    const QString weston = QStandardPaths::findExecutable(QStringLiteral("weston"));
    if (weston.isEmpty()) {
        m_error = QStringLiteral("weston is not installed (apt-get install weston)");
        return false;
    }
    if (options.xwayland && QStandardPaths::findExecutable(QStringLiteral("Xwayland")).isEmpty()) {
        m_error = QStringLiteral("Xwayland is not installed (apt-get install xwayland)");
        return false;
    }
    // XWayland's sockets go into /tmp/.X11-unix, which a booted system has (systemd-tmpfiles
    // makes it) and a bare root may not; without it weston cannot start XWayland.
    if (options.xwayland && !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix"))) {
        if (::mkdir("/tmp/.X11-unix", 01777) == 0)
            ::chmod("/tmp/.X11-unix", 01777); // past the umask
    }
    // The session's runtime folder is private (0700), as the one a login gives: the
    // compositor's socket and the control socket are in it.
    m_socketName = QStringLiteral("wayland-0");
    m_controlPath = m_runtimeDir.filePath(QStringLiteral("weston-control"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    env.insert(QStringLiteral("WESTON_CONTROL_SOCKET"), m_controlPath);
    m_weston.setProcessEnvironment(env);
    m_weston.setProcessChannelMode(QProcess::MergedChannels);
    m_weston.setStandardOutputFile(QProcess::nullDevice());
    QStringList arguments{QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--use-pixman"),
                          QStringLiteral("--socket=") + m_socketName, QStringLiteral("--idle-time=0"),
                          QStringLiteral("--no-config"), QStringLiteral("--width=1024"), QStringLiteral("--height=640"),
                          QStringLiteral("--scale=%1").arg(options.scale),
                          QStringLiteral("--modules=") + QStringLiteral(E2E_WESTON_CONTROL),
                          QStringLiteral("--log=") + m_runtimeDir.filePath(QStringLiteral("weston.log"))};
    if (options.xwayland)
        arguments << QStringLiteral("--xwayland");
    if (options.screenshots)
        arguments << QStringLiteral("--debug");
    m_weston.start(weston, arguments);
    if (!m_weston.waitForStarted(kWindowTimeoutMs)) {
        m_error = QStringLiteral("weston did not start");
        return false;
    }
    // Up as a user's session is when programs start: the desktop shell's client has put its
    // background and its panel on the screen, so that the work area that maximised windows
    // fill is final.
    const bool up = waitFor([&] {
        return m_weston.state() == QProcess::NotRunning || ask("shell").value(0).toInt() >= 2;
    }, kWindowTimeoutMs);
    if (!up || m_weston.state() == QProcess::NotRunning) {
        m_error = QStringLiteral("weston did not come up; its log:\n") + log();
        return false;
    }
    if (options.xwayland) {
        const QStringList display = ask("display");
        m_xDisplay = display.value(0);
        if (m_xDisplay.isEmpty()) {
            m_error = QStringLiteral("weston gave XWayland no display; its log:\n") + log();
            return false;
        }
    }
    return true;
}

void WestonSession::kill()
{
    // kill() only sends the signal; the wait lets the process be gone on return, unless the
    // timeout passes first.
    m_weston.kill();
    m_weston.waitForFinished(kExitTimeoutMs);
}

void WestonSession::prepare(ProgramProcess &program) const
{
    program.setEnvironment(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    program.setEnvironment(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    program.setEnvironment(QStringLiteral("WAYLAND_DISPLAY"), m_socketName);
    if (!m_xDisplay.isEmpty())
        program.setEnvironment(QStringLiteral("DISPLAY"), m_xDisplay);
}

// The result is all or nothing: a timeout or a connection closed too early gives an empty list,
// not a part of the answer. With countedLines, a first line of "3" raises expected from 1 to 4,
// and the list holds the count followed by its three lines.
QStringList WestonSession::ask(const QByteArray &command, bool countedLines)
{
    QLocalSocket socket;
    socket.connectToServer(m_controlPath);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(command + '\n');
    if (!socket.waitForBytesWritten(5000))
        return {};
    QStringList lines;
    qsizetype expected = 1;
    QDeadlineTimer deadline(kWindowTimeoutMs);
    while (lines.size() < expected && !deadline.hasExpired()) {
        // Lines already buffered are taken first, as waitForReadyRead() waits for new data. The
        // short wait lets the loop look at the deadline and notice a closed connection.
        if (!socket.canReadLine() && !socket.waitForReadyRead(100)) {
            if (socket.state() != QLocalSocket::ConnectedState)
                break;
            continue;
        }
        while (socket.canReadLine() && lines.size() < expected) {
            lines << QString::fromUtf8(socket.readLine()).chopped(1);
            if (countedLines && lines.size() == 1)
                expected += lines.front().toInt();
        }
    }
    return lines.size() == expected ? lines : QStringList();
}

QList<CompositorWindow> WestonSession::windows()
{
    QList<CompositorWindow> windows;
    const QStringList lines = ask("windows", true);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // pid shown focused maximized scale x y width height title
        const QStringList fields = lines[i].split(QLatin1Char(' '));
        if (fields.size() < 9)
            continue;
        CompositorWindow w;
        w.pid = fields[0].toLongLong();
        w.shown = fields[1] == QLatin1String("1");
        w.focused = fields[2] == QLatin1String("1");
        w.maximized = fields[3] == QLatin1String("1");
        w.scale = fields[4].toInt();
        w.geometry = QRect(fields[5].toInt(), fields[6].toInt(), fields[7].toInt(), fields[8].toInt());
        // The title comes last because it may hold spaces: split() cut it up, and joining
        // everything from field 9 restores it, repeated spaces included.
        w.title = fields.mid(9).join(QLatin1Char(' '));
        windows << w;
    }
    return windows;
}

CompositorWindow WestonSession::window(const QString &title)
{
    for (const CompositorWindow &w : windows())
        if (w.title == title)
            return w;
    return {};
}

QRect WestonSession::output()
{
    const QStringList fields = ask("output").value(0).split(QLatin1Char(' '));
    // An unanswered command becomes one empty field here, which gives a null rectangle.
    if (fields.size() != 4)
        return {};
    return QRect(fields[0].toInt(), fields[1].toInt(), fields[2].toInt(), fields[3].toInt());
}

int WestonSession::closeWindow(const QString &title)
{
    return ask("close " + title.toUtf8()).value(0, QStringLiteral("0")).toInt();
}

bool WestonSession::pressKeys(const QList<quint32> &keys)
{
    QByteArray command("keys");
    for (quint32 key : keys)
        command += ' ' + QByteArray::number(key);
    return ask(command) == QStringList{QStringLiteral("ok")};
}

QImage WestonSession::capture(const QRect &area)
{
    const QString screenshooter = QStandardPaths::findExecutable(QStringLiteral("weston-screenshooter"));
    QTemporaryDir folder;
    if (screenshooter.isEmpty() || !folder.isValid())
        return {};
    QProcess shot;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socketName);
    shot.setProcessEnvironment(env);
    shot.setWorkingDirectory(folder.path());
    shot.start(screenshooter, {});
    if (!shot.waitForFinished(kWindowTimeoutMs) || shot.exitCode() != 0)
        return {};
    // It names its file by the time: the one file of the folder.
    const QStringList files = QDir(folder.path()).entryList({QStringLiteral("*.png")}, QDir::Files);
    if (files.size() != 1)
        return {};
    const QImage screen(folder.filePath(files.first()));
    return screen.isNull() ? QImage() : screen.copy(area).convertToFormat(QImage::Format_RGB32);
}

bool WestonSession::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    // The condition is tried before the deadline is looked at, so it runs at least once even with
    // a timeout of 0. A slow condition can overrun the timeout, as it is not interrupted.
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    return true;
}

QString WestonSession::log() const
{
    QFile file(m_runtimeDir.filePath(QStringLiteral("weston.log")));
    // Only the last 6000 bytes, where the cause of a failure is likeliest to be; empty if the log
    // cannot be opened.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().right(6000)) : QString();
}
