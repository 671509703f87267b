// Starts dbus-daemon and at-spi-bus-launcher as a desktop session does.
#include "session_bus.h"

#include "program_process.h"
#include "x_server.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

// Brings up two child processes in order: dbus-daemon, whose address is read from its standard
// output, then at-spi-bus-launcher, which gets that address in its environment. A D-Bus connection
// of the test's own then polls the first bus until the second has registered there. Both waits in
// start() share one deadline. The destructor ends the launcher before the daemon it depends on.
SessionBus::SessionBus()
{
    endWithTheTest(m_sessionBus);
    endWithTheTest(m_accessibilityBus);
}

SessionBus::~SessionBus()
{
    stopProcess(m_accessibilityBus);
    stopProcess(m_sessionBus);
    // The address is set shortly before start() makes this named connection, so an empty one means
    // there is none to drop.
    if (!m_address.isEmpty())
        QDBusConnection::disconnectFromBus(QStringLiteral("e2e-session"));
}

bool SessionBus::start()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    const QString launcher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
    if (daemon.isEmpty() || !QFileInfo(launcher).isExecutable()) {
        m_error = QStringLiteral("the buses need dbus-daemon and at-spi-bus-launcher (apt-get install dbus at-spi2-core)");
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    m_sessionBus.setProcessEnvironment(env);
    m_sessionBus.setStandardErrorFile(QProcess::nullDevice());
    // The desktop's session bus without its services started on demand (session_bus.conf).
    m_sessionBus.start(daemon, {QStringLiteral("--config-file=" E2E_SESSION_BUS_CONFIG), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                                QStringLiteral("--address=unix:dir=") + m_runtimeDir.path(),
                                QStringLiteral("--print-address=1")});
    // With unix:dir= the daemon picks the socket's name itself, so the address is known only from
    // what it prints. The text can arrive in pieces, and the newline shows that it is complete.
    QByteArray printed;
    QDeadlineTimer deadline(kWindowTimeoutMs);
    while (!printed.contains('\n') && !deadline.hasExpired() && m_sessionBus.state() != QProcess::NotRunning) {
        m_sessionBus.waitForReadyRead(100);
        printed += m_sessionBus.readAllStandardOutput();
    }
    if (!printed.contains('\n')) {
        m_error = QStringLiteral("dbus-daemon did not start");
        return false;
    }
    m_address = QString::fromUtf8(printed.trimmed());

    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    env.remove(QStringLiteral("DISPLAY"));
    // Its settings (ScreenReaderEnabled is a GSettings key) in memory: kept in the user's dconf
    // database they would need the dconf service, which this bus does not start, and would be
    // shared with every other session of the user.
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    m_accessibilityBus.setProcessEnvironment(env);
    m_accessibilityBus.setStandardErrorFile(QProcess::nullDevice());
    m_accessibilityBus.setStandardOutputFile(QProcess::nullDevice());
    // Started only now, since its environment needs the daemon's address; --launch-immediately has
    // it bring up the accessibility bus without waiting for a client to ask.
    m_accessibilityBus.start(launcher, {QStringLiteral("--launch-immediately")});

    QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("e2e-session"));
    while (!deadline.hasExpired() && m_accessibilityBus.state() != QProcess::NotRunning) {
        // A connection that failed has no bus to ask, so isConnected() is tested first; the loop
        // then runs on until the deadline or the launcher's end.
        if (bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")))
            return true;
        QTest::qWait(50);
    }
    m_error = QStringLiteral("the accessibility bus did not come up on %1").arg(m_address);
    return false;
}
