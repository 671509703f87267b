/*
 * Runs the desktop portal and its GTK backend as child processes on a test's bus and changes the
 * desktop settings they serve. start() builds one environment, writes the first settings with
 * gsettings, then launches the backend and the portal in turn, waiting for each one's bus name.
 * The setters all go through set(), which runs gsettings in that same environment, so start() has
 * to come first. Errors are returned as text, and an empty string means success.
 */
#include "gnome_portal.h"

#include "program_process.h"
#include "x_server.h"

#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <tuple>

GnomePortal::GnomePortal()
{
    endWithTheTest(m_backend);
    endWithTheTest(m_frontend);
}

GnomePortal::~GnomePortal()
{
    // The portal goes before the backend it calls. Both have ended by the time m_config removes
    // the folder with their settings.
    stopProcess(m_frontend);
    stopProcess(m_backend);
    QDBusConnection::disconnectFromBus(QStringLiteral("gnome-portal"));
}

QString GnomePortal::start(const QString &busAddress, const QString &display, bool highContrast, double textScaling)
{
    const QString frontend = QStringLiteral("/usr/libexec/xdg-desktop-portal");
    const QString backend = QStringLiteral("/usr/libexec/xdg-desktop-portal-gtk");
    if (!QFile::exists(frontend) || !QFile::exists(backend) || QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty())
        return QStringLiteral("the portal needs xdg-desktop-portal, xdg-desktop-portal-gtk and gsettings "
                              "(apt-get install xdg-desktop-portal xdg-desktop-portal-gtk libglib2.0-bin)");
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    m_env.insert(QStringLiteral("DISPLAY"), display);
    m_env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    // With the key file backend, settings live in a file below XDG_CONFIG_HOME. The portal's
    // processes and gsettings share both values, which is how a change made by one reaches the
    // others and the tester's own settings stay as they are.
    m_env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    // GTK would otherwise prefer a Wayland display to the X display given here.
    m_env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Written before the processes start, so that they find the values at their first reading.
    if (QString error = setHighContrast(highContrast); !error.isEmpty())
        return error;
    if (textScaling != 1)
        if (QString error = setTextScaling(textScaling); !error.isEmpty())
            return error;
    m_bus = QDBusConnection::connectToBus(busAddress, QStringLiteral("gnome-portal"));
    // The portal asks for its documents' service, which the bus would start: a file system
    // mounted in the bus's runtime folder, still there when the test removes that folder.
    // The name held here answers nothing, and the portal does without it.
    m_bus.registerService(QStringLiteral("org.freedesktop.portal.Documents"));
    // The backend first, so that the portal finds it rather than having the bus start one
    // without the session's settings.
    for (auto [process, program, name] : {std::tuple{&m_backend, backend, "org.freedesktop.impl.portal.desktop.gtk"},
                                          {&m_frontend, frontend, "org.freedesktop.portal.Desktop"}}) {
        process->setProcessEnvironment(m_env);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start(program, {});
        QElapsedTimer waited;
        waited.start();
        while (!m_bus.interface()->isServiceRegistered(QString::fromLatin1(name))) {
            // A program that could not be started is also not running, so it ends the wait at
            // once. The time limit counts for each of the two separately.
            if (process->state() == QProcess::NotRunning || waited.elapsed() > kWindowTimeoutMs)
                return QStringLiteral("%1 did not come up on the bus").arg(program);
            QTest::qWait(20);
        }
    }
    return {};
}

QString GnomePortal::setHighContrast(bool on)
{
    return set(QStringLiteral("org.gnome.desktop.a11y.interface"), QStringLiteral("high-contrast"),
               on ? QStringLiteral("true") : QStringLiteral("false"));
}

QString GnomePortal::setTextScaling(double factor)
{
    // QString::number writes a point whatever the locale, 1.25 as "1.25", which gsettings can
    // parse.
    return set(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("text-scaling-factor"), QString::number(factor));
}

QString GnomePortal::setColorScheme(const QString &scheme)
{
    return set(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"), scheme);
}

QString GnomePortal::set(const QString &schema, const QString &key, const QString &value)
{
    QProcess gsettings;
    gsettings.setProcessEnvironment(m_env);
    gsettings.start(QStringLiteral("gsettings"), {QStringLiteral("set"), schema, key, value});
    // The wait also fails if gsettings could not be started or took too long; a value it rejects
    // shows in the exit code, with the reason on its error output.
    if (!gsettings.waitForFinished(kExitTimeoutMs) || gsettings.exitStatus() != QProcess::NormalExit || gsettings.exitCode() != 0)
        return QStringLiteral("gsettings failed: ") + QString::fromLocal8Bit(gsettings.readAllStandardError());
    return {};
}
