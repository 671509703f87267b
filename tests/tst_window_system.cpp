// The window system that the program decides on before Qt starts: the platform Qt will come
// up on, for each way a desktop, a user or a broken session leaves the environment. A
// compositor is stood in for by a socket that accepts connections, which is all that is asked
// of it before Qt starts.
#include "window_system.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using WindowSystem::Platform;

namespace {

// The variables that decide the platform; each row starts without any of them.
const char *const kVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_SESSION_TYPE",
                                  "QT_QPA_PLATFORM", "QT_QPA_PLATFORM_PLUGIN_PATH"};

// A listening socket at `path`, or -1.
int listeningSocket(const QString &path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    if (fd < 0 || name.size() >= qsizetype(sizeof address.sun_path))
        return -1;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(fd, 8) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

class tst_WindowSystem : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void platformBeforeQtStarts_data();
    void platformBeforeQtStarts();

private:
    QTemporaryDir m_runtimeDir;
    int m_compositor = -1;
    QHash<QByteArray, QByteArray> m_saved;
};

void tst_WindowSystem::init()
{
    for (const char *name : kVariables) {
        if (qEnvironmentVariableIsSet(name))
            m_saved.insert(name, qgetenv(name));
        qunsetenv(name);
    }
    m_saved.insert("XDG_RUNTIME_DIR", qgetenv("XDG_RUNTIME_DIR"));
    QVERIFY(m_runtimeDir.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtimeDir.path()));
}

void tst_WindowSystem::cleanup()
{
    if (m_compositor >= 0)
        close(m_compositor);
    m_compositor = -1;
    QFile::remove(m_runtimeDir.filePath(QStringLiteral("wayland-1")));
    QFile::remove(m_runtimeDir.filePath(QStringLiteral("wayland-0")));
    for (const char *name : kVariables)
        qunsetenv(name);
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it)
        qputenv(it.key().constData(), it.value());
    m_saved.clear();
}

void tst_WindowSystem::platformBeforeQtStarts_data()
{
    // "NAME=value" of the environment; Qt's arguments after the program's name.
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QStringList>("arguments");
    // The socket name a compositor listens on in the runtime folder, or none.
    QTest::addColumn<QString>("compositor");
    QTest::addColumn<Platform>("expected");
    const QString display = QStringLiteral("DISPLAY=:7");
    const QString running = QStringLiteral("wayland-1");
    const QString waylandOne = QStringLiteral("WAYLAND_DISPLAY=wayland-1");
    const QString waylandSession = QStringLiteral("XDG_SESSION_TYPE=wayland");

    QTest::newRow("an X11 session") << QStringList{display} << QStringList() << QString() << Platform::X11;
    QTest::newRow("no window system at all") << QStringList() << QStringList() << QString() << Platform::None;
    QTest::newRow("X11 from -display alone")
        << QStringList() << QStringList{"-display", ":7"} << QString() << Platform::X11;
    QTest::newRow("a Wayland session, XWayland's DISPLAY too")
        << QStringList{waylandOne, waylandSession, display} << QStringList() << running << Platform::Wayland;
    QTest::newRow("a compositor on WAYLAND_DISPLAY, no session type")
        << QStringList{waylandOne} << QStringList() << running << Platform::Wayland;
    // Without WAYLAND_DISPLAY, Wayland's client library connects to "wayland-0"; set but empty,
    // it names no socket, though Qt still tries Wayland first.
    QTest::newRow("XDG_SESSION_TYPE=wayland, a compositor on wayland-0")
        << QStringList{waylandSession} << QStringList() << QStringLiteral("wayland-0") << Platform::Wayland;
    QTest::newRow("WAYLAND_DISPLAY empty, a compositor on wayland-0")
        << QStringList{"WAYLAND_DISPLAY=", display} << QStringList() << QStringLiteral("wayland-0") << Platform::X11;

    // Qt falls back to X11 where Wayland cannot start, and the X display decides.
    QTest::newRow("a stale WAYLAND_DISPLAY") << QStringList{waylandOne, display} << QStringList() << QString()
                                             << Platform::X11;
    QTest::newRow("a stale WAYLAND_DISPLAY, no X display")
        << QStringList{waylandOne} << QStringList() << QString() << Platform::None;
    QTest::newRow("XDG_SESSION_TYPE=wayland without a compositor")
        << QStringList{waylandSession, display} << QStringList() << QString() << Platform::X11;
    QTest::newRow("QT_QPA_PLATFORM=wayland;xcb without a compositor")
        << QStringList{"QT_QPA_PLATFORM=wayland;xcb", waylandOne, display} << QStringList() << QString() << Platform::X11;
    QTest::newRow("a compositor on another display than WAYLAND_DISPLAY's")
        << QStringList{"WAYLAND_DISPLAY=wayland-2", display} << QStringList() << running << Platform::X11;
    // A platform plugin Qt does not have, as where qt6-wayland is not installed.
    QTest::newRow("a compositor, no plugin of the Wayland platform named")
        << QStringList{"QT_QPA_PLATFORM=wayland-nosuch;xcb", waylandOne, display} << QStringList() << running
        << Platform::X11;

    // The user's choice, and -platform over QT_QPA_PLATFORM.
    QTest::newRow("QT_QPA_PLATFORM=xcb in a Wayland session")
        << QStringList{"QT_QPA_PLATFORM=xcb", waylandOne, waylandSession, display} << QStringList() << running
        << Platform::X11;
    QTest::newRow("QT_QPA_PLATFORM=xcb, -platform wayland")
        << QStringList{"QT_QPA_PLATFORM=xcb", waylandOne, display} << QStringList{"-platform", "wayland"} << running
        << Platform::Wayland;
    QTest::newRow("--platform xcb in a Wayland session")
        << QStringList{waylandOne, display} << QStringList{"--platform", "xcb"} << running << Platform::X11;
    QTest::newRow("QT_QPA_PLATFORM=wayland without a compositor")
        << QStringList{"QT_QPA_PLATFORM=wayland", waylandOne, display} << QStringList() << QString() << Platform::None;
    QTest::newRow("QT_QPA_PLATFORM=xcb without an X display")
        << QStringList{"QT_QPA_PLATFORM=xcb", waylandOne} << QStringList() << running << Platform::None;
    QTest::newRow("QT_QPA_PLATFORM=offscreen") << QStringList{"QT_QPA_PLATFORM=offscreen", display} << QStringList()
                                               << QString() << Platform::Other;
    QTest::newRow("a platform Qt does not have, then X11")
        << QStringList{"QT_QPA_PLATFORM=nosuch;xcb", display} << QStringList() << QString() << Platform::X11;
    QTest::newRow("a platform Qt does not have")
        << QStringList{"QT_QPA_PLATFORM=nosuch", display} << QStringList() << QString() << Platform::None;
}

void tst_WindowSystem::platformBeforeQtStarts()
{
    QFETCH(QStringList, variables);
    QFETCH(QStringList, arguments);
    QFETCH(QString, compositor);
    QFETCH(Platform, expected);
    for (const QString &variable : variables)
        qputenv(variable.section(QLatin1Char('='), 0, 0).toLocal8Bit(), variable.section(QLatin1Char('='), 1).toLocal8Bit());
    if (!compositor.isEmpty()) {
        m_compositor = listeningSocket(m_runtimeDir.filePath(compositor));
        QVERIFY(m_compositor >= 0);
    }
    QList<QByteArray> argumentBytes{"Project1"};
    for (const QString &argument : arguments)
        argumentBytes << argument.toLocal8Bit();
    std::vector<const char *> argv;
    for (const QByteArray &argument : argumentBytes)
        argv.push_back(argument.constData());
    argv.push_back(nullptr);

    QCOMPARE(WindowSystem::platform(int(argv.size()) - 1, argv.data()), expected);
    // Asked again, the same: the compositor's connection was let go.
    QCOMPARE(WindowSystem::platform(int(argv.size()) - 1, argv.data()), expected);
}

QTEST_APPLESS_MAIN(tst_WindowSystem)
#include "tst_window_system.moc"
