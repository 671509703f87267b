// The tests' own XSMP session manager (support/xsmp_manager.cpp) as a child process: the
// program under test registers with it, and the test has it save, send Die or go away, and
// reads what it saw.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class SessionManager {
public:
    SessionManager();
    ~SessionManager(); // ends the manager if it still runs
    SessionManager(const SessionManager &) = delete;
    SessionManager &operator=(const SessionManager &) = delete;

    // Starts the manager and waits until it listens; false with error() if it did not.
    bool start();
    const QString &error() const { return m_error; }
    // For SESSION_MANAGER of the program under test, with ICEAUTHORITY (a file that does not
    // exist: the manager lets the machine's own connections in without one).
    const QString &address() const { return m_address; }
    QString iceAuthority() const { return m_home.filePath(QStringLiteral("ICEauthority")); }

    // One command of xsmp_manager's ("save-yourself global 1 any 0", "die", "die-and-exit",
    // "exit").
    void send(const QByteArray &command);
    // Waits for the next line the manager writes that starts with `prefix`, past the lines
    // that earlier waits took; the lines in between are passed over. False on time-out.
    bool waitForLine(const QString &prefix, int timeoutMs);
    // Everything the manager said so far, and its standard error.
    QString transcript();
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Waits for the manager to end by itself: false on time-out, or if it ended otherwise than
    // with exit code 0.
    bool waitForExit(int timeoutMs);

private:
    void readLines();

    QString m_error;
    QString m_address;
    QTemporaryDir m_home;
    QProcess m_process;
    QStringList m_lines;
    qsizetype m_next = 0;
    QByteArray m_partial;
};
