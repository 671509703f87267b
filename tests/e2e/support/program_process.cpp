// Runs the program under test and keeps what it says on standard error.
#include "program_process.h"
#include "x_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTest>

#include <QFile>

#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The program's resident size now, from /proc (its second field, in pages), or -1.
qint64 residentBytes(qint64 pid)
{
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (pid <= 0 || !statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

} // namespace

ProgramProcess::ProgramProcess()
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardOutputFile(QProcess::nullDevice());
    // Ends with the test (endWithTheTest), starts with the signal dispositions the test asked
    // for, and within its address space limit where one is set.
    m_process.setChildProcessModifier([this] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (const auto &[signal, disposition] : m_signalsAtStart)
            std::signal(signal, disposition);
        if (m_addressSpaceLimit > 0) {
            const rlimit limit{m_addressSpaceLimit, m_addressSpaceLimit};
            setrlimit(RLIMIT_AS, &limit);
        }
    });
    m_memoryWatch.setInterval(10);
    QObject::connect(&m_memoryWatch, &QTimer::timeout, [this] {
        if (!running()) {
            m_memoryWatch.stop();
            return;
        }
        if (const qint64 resident = residentBytes(processId()); resident > m_memoryLimit) {
            m_endedAtBytes = resident;
            m_process.kill();
            m_memoryWatch.stop();
        }
    });
}

ProgramProcess::~ProgramProcess()
{
    if (running()) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool ProgramProcess::start(const QString &executable, const QStringList &arguments, const QString &display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Nor the session manager of the desktop the tests run in: a program would register
    // with it, and end when it ends. A test with a manager of its own gives it.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "XAUTHORITY",
                             "RESOURCE_NAME", "DESKTOP_STARTUP_ID", "SESSION_MANAGER"})
        env.remove(QString::fromLatin1(name));
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    // A runtime folder of its own, so Qt has nothing to warn about and nothing is shared,
    // unless the test gives it a session's.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    env.insert(m_environment);
    for (const QString &name : m_unset)
        env.remove(name);
    // Without a session bus, libdbus launches one by forking from a thread of Qt's. Under the
    // sanitizers a fork while another thread allocates can leave the child stuck on the
    // sanitizer's lock, and the program waiting for it. An address where no bus answers makes
    // the program go without one instead.
    if (!env.contains(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")))
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + m_runtimeDir.filePath(QStringLiteral("no-session-bus")));
    m_process.setProcessEnvironment(env);
    if (m_memoryLimit > 0) {
#if !defined(__SANITIZE_ADDRESS__)
        m_addressSpaceLimit = rlim_t(m_memoryLimit) * 4;
#endif
        m_endedAtBytes = 0;
        m_memoryWatch.start();
    }
    m_process.start(executable, arguments);
    return m_process.waitForStarted(kWindowTimeoutMs);
}

qint64 ProgramProcess::peakResidentBytes() const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(processId()));
    if (!running() || !status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

bool ProgramProcess::waitForExit(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (running() && !deadline.hasExpired()) {
        m_process.waitForFinished(20);
        QCoreApplication::processEvents();
    }
    return !running();
}

QString ProgramProcess::waitForEnd(int code)
{
    if (!waitForExit(kExitTimeoutMs))
        return QStringLiteral("the program did not end; ") + status();
    return unexpectedEnd(code);
}

QString ProgramProcess::standardError()
{
    m_stderr += m_process.readAllStandardError();
    return QString::fromUtf8(m_stderr);
}

QString ProgramProcess::status()
{
    QString state;
    if (m_endedAtBytes)
        state = QStringLiteral("the program was ended at %1 MiB resident, over its limit of %2 MiB")
                    .arg(m_endedAtBytes >> 20).arg(m_memoryLimit >> 20);
    else if (running())
        state = QStringLiteral("the program is running");
    else if (exitStatus() != QProcess::NormalExit)
        state = QStringLiteral("the program was killed by ") + signalName();
    else
        state = QStringLiteral("the program ended with exit code %1").arg(exitCode());
    return state + QStringLiteral("; standard error:\n") + standardError();
}

QString ProgramProcess::unexpectedEnd(int code)
{
    if (running())
        return QStringLiteral("the program is still running; standard error:\n") + standardError();
    if (exitStatus() != QProcess::NormalExit)
        return status();
    if (exitCode() != code)
        return QStringLiteral("exit code %1 instead of %2; standard error:\n%3").arg(exitCode()).arg(code).arg(standardError());
    const QString report = sanitizerReport();
    if (!report.isEmpty())
        return QStringLiteral("a sanitizer reported:\n") + report;
    return {};
}

QString ProgramProcess::signalName() const
{
    // A program killed by a signal has that signal for its exit code; a shell shows 128 + it.
    const int signal = exitCode();
    const char *abbreviation = sigabbrev_np(signal);
    return QStringLiteral("signal %1 (SIG%2, a shell's %3)")
        .arg(signal)
        .arg(QString::fromLatin1(abbreviation ? abbreviation : "?"))
        .arg(128 + signal);
}

QString ProgramProcess::sanitizerReport()
{
    static const QRegularExpression report(
        QStringLiteral("^(==\\d+==ERROR: \\w+Sanitizer|.*runtime error:|SUMMARY: \\w+Sanitizer)"),
        QRegularExpression::MultilineOption);
    const QString text = standardError();
    const QRegularExpressionMatch match = report.match(text);
    return match.hasMatch() ? text.mid(match.capturedStart(), 8000) : QString();
}

void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

void endWithTheTest(QProcess &process)
{
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

QString programPath() { return QStringLiteral(E2E_PROGRAM); }
QString programWithoutDescriptionPath() { return QStringLiteral(E2E_PROGRAM_NODESCRIPTION); }
QString unloadablePlatformFolder() { return QStringLiteral(E2E_UNLOADABLE_PLATFORM_DIR); }
