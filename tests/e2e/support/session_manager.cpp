// Runs the tests' session manager and follows what it says.
#include "session_manager.h"

#include "program_process.h"
#include "x_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

// Talks to a child process in lines: commands go to its standard input, and what it writes to
// standard output is gathered in m_lines. waitForLine() moves m_next through that list, so a line
// is taken by at most one wait, and start() uses the same wait to learn the address. transcript()
// gathers lines too but leaves m_next alone, so a later wait still finds them.
SessionManager::SessionManager()
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    endWithTheTest(m_process);
}

SessionManager::~SessionManager()
{
    // The end of its input ends it, and with it its listening socket's file; killed, it
    // would leave that behind in /tmp/.ICE-unix.
    if (running()) {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

bool SessionManager::start()
{
    m_process.start(QStringLiteral(E2E_XSMP_MANAGER), {});
    if (!waitForLine(QStringLiteral("listening "), kWindowTimeoutMs)) {
        m_error = QStringLiteral("the session manager did not start: ") + transcript();
        return false;
    }
    m_address = m_lines.at(m_next - 1).mid(QStringLiteral("listening ").size());
    return true;
}

void SessionManager::send(const QByteArray &command)
{
    m_process.write(command + '\n');
    m_process.waitForBytesWritten(5000);
}

void SessionManager::readLines()
{
    m_partial += m_process.readAllStandardOutput();
    // Only complete lines move on: of "one", a newline and "tw", "one" joins m_lines and "tw"
    // stays in m_partial for its rest.
    for (qsizetype end; (end = m_partial.indexOf('\n')) >= 0;) {
        m_lines << QString::fromUtf8(m_partial.left(end));
        m_partial.remove(0, end + 1);
    }
}

bool SessionManager::waitForLine(const QString &prefix, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        readLines();
        for (; m_next < m_lines.size(); ++m_next) {
            if (m_lines.at(m_next).startsWith(prefix)) {
                ++m_next;
                return true;
            }
        }
        // Tested after the search, so a time-out of 0 still finds a line that has already arrived,
        // and an ended manager's unread output gets another pass before the wait gives up.
        if (deadline.hasExpired() || (!running() && !m_process.bytesAvailable()))
            return false;
        m_process.waitForReadyRead(20);
        QCoreApplication::processEvents();
    }
}

QString SessionManager::transcript()
{
    readLines();
    QString text = QStringLiteral("the session manager said:\n") + m_lines.join(QLatin1Char('\n'));
    if (!running())
        text += QStringLiteral("\n(it ended with %1)").arg(m_process.exitCode());
    return text + QStringLiteral("\nits standard error:\n") + QString::fromLocal8Bit(m_process.readAllStandardError());
}

bool SessionManager::waitForExit(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (running() && !deadline.hasExpired()) {
        m_process.waitForFinished(20);
        QCoreApplication::processEvents();
    }
    return !running() && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}
