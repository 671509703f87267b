// The end of the desktop session as it reaches the real program: a session manager's logout
// over XSMP (a manager of the tests' own, support/xsmp_manager.cpp), the manager going away,
// and SIGTERM and SIGHUP. Each ends the program as closing its window does: the form is torn
// down, and the exit code is 0, never a signal. SIGINT is left to kill it, as a shell expects.
#include "program_on_x.h"
#include "session_manager.h"
#include "weston_session.h"

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>

namespace {

// FormBuilding: a session bus holds the start until the signals are taken, then lets it go on;
// BusHung: the bus never answers, as a hung bus does.
enum class When { WindowShown, FormBuilding, BusHung };
// EndsAsACloseOrByTheSecond: the first signal ended the program as a close, unless the
// second came before its end, which then ended it at once.
enum class Outcome { EndsAsAClose, KilledByTheSignal, IgnoresIt, EndsAsACloseOrByTheSecond };

// Whether the process has taken `signal`: it is no longer pending for the process as a whole
// (a handler ran, or it was ignored), or it killed the process, which stays a zombie until the
// test reaps it. A signal sent with kill() is pending until one of the threads takes it.
bool signalTaken(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return true; // gone
    bool pending = false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("State:") && (line.contains("(zombie)") || line.contains("(dead)")))
            return true;
        if (line.startsWith("ShdPnd:"))
            pending = line.mid(7).trimmed().toULongLong(nullptr, 16) & (1ull << (signal - 1));
    }
    return !pending;
}

bool waitUntilTaken(qint64 pid, int signal)
{
    QDeadlineTimer deadline(kWindowTimeoutMs);
    while (!signalTaken(pid, signal)) {
        if (deadline.hasExpired())
            return false;
        QThread::usleep(100);
    }
    return true;
}

// The process's state letter in /proc (R, S, T for stopped, Z...); 0 when it has gone.
char processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')'); // past the command, which may hold spaces
    return end >= 0 && end + 2 < line.size() ? line.at(end + 2) : 0;
}

// Empty when the program ended by itself with 0, with no sanitizer report, and withdrew its
// window as it tore its form down (`window`, or any window when the test never learnt which);
// what happened instead otherwise.
QString endedAsAClose(XServer &x, ProgramProcess &program, xcb_window_t window)
{
    if (const QString failure = program.waitForEnd(0); !failure.isEmpty())
        return failure;
    const bool withdrawn = x.waitFor([&] {
        return window ? x.withdrawnWindows().contains(window) : !x.withdrawnWindows().isEmpty();
    }, 10000);
    return withdrawn ? QString()
                     : QStringLiteral("the program ended with 0, but never withdrew its window: its form was not torn down");
}

} // namespace

Q_DECLARE_METATYPE(When)
Q_DECLARE_METATYPE(Outcome)

class e2e_SessionEnd : public QObject {
    Q_OBJECT
private slots:
    void unixSignals_data();
    void unixSignals();
    void sessionManager_data();
    void sessionManager();
    void waylandSession();
    void signalDuringTheTearDown_data();
    void signalDuringTheTearDown();
};

void e2e_SessionEnd::unixSignals_data()
{
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<When>("when");
    QTest::addColumn<Outcome>("outcome");
    // systemd stopping the user's session, a shutdown, kill: SIGTERM; the terminal or the
    // session that started the program going away: SIGHUP.
    QTest::newRow("SIGTERM, window shown") << QList<int>{SIGTERM} << When::WindowShown << Outcome::EndsAsAClose;
    QTest::newRow("SIGHUP, window shown") << QList<int>{SIGHUP} << When::WindowShown << Outcome::EndsAsAClose;
    // Kept until the loop runs, and acted on then.
    QTest::newRow("SIGTERM during the form's building") << QList<int>{SIGTERM} << When::FormBuilding << Outcome::EndsAsAClose;
    QTest::newRow("SIGHUP during the form's building") << QList<int>{SIGHUP} << When::FormBuilding << Outcome::EndsAsAClose;
    // A second signal insists: it ends the program at once, as the signal does by default,
    // unless the first has ended it already.
    QTest::newRow("SIGTERM twice") << QList<int>{SIGTERM, SIGTERM} << When::WindowShown << Outcome::EndsAsACloseOrByTheSecond;
    QTest::newRow("SIGHUP, then SIGTERM") << QList<int>{SIGHUP, SIGTERM} << When::WindowShown << Outcome::EndsAsACloseOrByTheSecond;
    QTest::newRow("SIGTERM twice during the form's building")
        << QList<int>{SIGTERM, SIGTERM} << When::FormBuilding << Outcome::KilledByTheSignal;
    // A start held outside the loop for good (a session bus that accepts the connection and
    // never answers): the signal ends the program as it does by default once the loop has not
    // taken it for 2 seconds, and a second one ends it at once (by the second's signal).
    QTest::newRow("SIGTERM, the session bus hung") << QList<int>{SIGTERM} << When::BusHung << Outcome::KilledByTheSignal;
    QTest::newRow("SIGHUP, the session bus hung") << QList<int>{SIGHUP} << When::BusHung << Outcome::KilledByTheSignal;
    QTest::newRow("SIGTERM twice, the session bus hung") << QList<int>{SIGTERM, SIGTERM} << When::BusHung << Outcome::KilledByTheSignal;
    QTest::newRow("SIGHUP, then SIGTERM, the session bus hung")
        << QList<int>{SIGHUP, SIGTERM} << When::BusHung << Outcome::KilledByTheSignal;
    // Ctrl+C in the terminal stops the program as a shell expects.
    QTest::newRow("SIGINT, window shown") << QList<int>{SIGINT} << When::WindowShown << Outcome::KilledByTheSignal;
    // Started under nohup, the program keeps SIGHUP ignored.
    QTest::newRow("SIGHUP under nohup") << QList<int>{SIGHUP} << When::WindowShown << Outcome::IgnoresIt;
}

void e2e_SessionEnd::unixSignals()
{
    QFETCH(QList<int>, sent);
    QFETCH(When, when);
    QFETCH(Outcome, outcome);
    XServer x;
    QVERIFY2(x.start(), qPrintable(x.error()));
    ProgramProcess program;
    if (outcome == Outcome::IgnoresIt)
        program.setSignalAtStart(SIGHUP, SIG_IGN);
    if (sent.contains(SIGINT))
        program.setSignalAtStart(SIGINT, SIG_DFL);

    xcb_window_t window = 0;
    // While the form is built, its page control's tab row is the first widget that asks for
    // the accessibility bridge, which connects to the session bus and waits for it: a "bus"
    // of the test's own holds the program there, in the middle of the form's building,
    // until the signals are sent and taken.
    QTemporaryDir busDir;
    QLocalServer bus;
    if (when != When::WindowShown) {
        const QString path = busDir.filePath(QStringLiteral("bus"));
        QVERIFY2(bus.listen(path), qPrintable(bus.errorString()));
        program.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + path);
        QVERIFY(program.start(programPath(), {}, x.display()));
        QVERIFY2(x.waitFor([&] { return bus.hasPendingConnections() || !program.running(); }),
                 qPrintable("the program never connected to the session bus; " + program.status()));
        QVERIFY2(program.running(), qPrintable(program.status()));
    } else {
        QString error;
        window = startProgramWindow(x, XServer::WindowManager::None, program, &error);
        QVERIFY2(window, qPrintable(error));
    }

    for (int signal : sent) {
        if (!program.running())
            break; // an earlier one killed it
        QVERIFY(::kill(pid_t(program.processId()), signal) == 0);
        QVERIFY2(waitUntilTaken(program.processId(), signal),
                 qPrintable(QStringLiteral("the program did not take signal %1; ").arg(signal) + program.status()));
    }
    if (when == When::FormBuilding && outcome == Outcome::EndsAsAClose) {
        // No bus after all: the program goes on without one, and its loop starts.
        QVERIFY2(program.running(), qPrintable("the program did not outlive the signal; " + program.status()));
        delete bus.nextPendingConnection();
        bus.close();
    }

    switch (outcome) {
    case Outcome::EndsAsAClose: {
        const QString failure = endedAsAClose(x, program, window);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        break;
    }
    case Outcome::KilledByTheSignal:
        // Held outside the loop, within 3 seconds of the signal.
        QVERIFY2(program.waitForExit(when == When::BusHung ? 3000 : kExitTimeoutMs), qPrintable(program.status()));
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        QCOMPARE(program.exitCode(), sent.last());
        break;
    case Outcome::EndsAsACloseOrByTheSecond: {
        QVERIFY2(program.waitForExit(kExitTimeoutMs), qPrintable(program.status()));
        if (program.exitStatus() == QProcess::CrashExit) {
            QVERIFY2(program.exitCode() == sent.last(), qPrintable(program.status()));
            break;
        }
        const QString failure = endedAsAClose(x, program, window);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        break;
    }
    case Outcome::IgnoresIt: {
        // Two pings: a loop that the signal had ended would answer the first at the most.
        for (int ping = 0; ping < 2; ++ping)
            QVERIFY2(x.ping(window), qPrintable(program.status()));
        QVERIFY2(program.running() && x.withdrawnWindows().isEmpty(), qPrintable(program.status()));
        const QString failure = closeAndWaitForEnd(x, program, window);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        break;
    }
    }
}

void e2e_SessionEnd::sessionManager_data()
{
    // The manager's commands in order; each save waits for the program's answer.
    QTest::addColumn<QByteArrayList>("commands");
    QTest::addColumn<bool>("managerStays");
    // GNOME 43's logout: the end of the session asked, the end confirmed, Die, and
    // gnome-session exits at once: Qt's closing message meets a dead socket.
    QTest::newRow("GNOME 43 logout, the manager exits after Die")
        << QByteArrayList{"save-yourself global 1 any 0", "save-yourself global 1 none 1", "die-and-exit"} << false;
    // A manager that stays after Die (xsm): Qt closes the window, and the connection as it ends.
    QTest::newRow("Die, the manager stays") << QByteArrayList{"die"} << true;
    // The manager crashes or is killed while the loop runs: no Die comes.
    QTest::newRow("the manager goes away") << QByteArrayList{"exit"} << false;
}

void e2e_SessionEnd::sessionManager()
{
    QFETCH(QByteArrayList, commands);
    QFETCH(bool, managerStays);
    XServer x;
    QVERIFY2(x.start(), qPrintable(x.error()));
    SessionManager manager;
    QVERIFY2(manager.start(), qPrintable(manager.error()));
    ProgramProcess program;
    program.setEnvironment(QStringLiteral("SESSION_MANAGER"), manager.address());
    program.setEnvironment(QStringLiteral("ICEAUTHORITY"), manager.iceAuthority());
    QString error;
    const xcb_window_t window = startProgramWindow(x, XServer::WindowManager::None, program, &error);
    QVERIFY2(window, qPrintable(error));
    // Registered, and its first save done, as a new client of a session does.
    QVERIFY2(manager.waitForLine(QStringLiteral("registered "), kWindowTimeoutMs), qPrintable(manager.transcript()));
    QVERIFY2(manager.waitForLine(QStringLiteral("save-yourself-done 1"), kWindowTimeoutMs), qPrintable(manager.transcript()));

    for (const QByteArray &command : commands) {
        manager.send(command);
        if (command.startsWith("save-yourself "))
            QVERIFY2(manager.waitForLine(QStringLiteral("save-yourself-done 1"), kWindowTimeoutMs),
                     qPrintable(manager.transcript() + "\n" + program.status()));
    }
    const QString failure = endedAsAClose(x, program, window);
    QVERIFY2(failure.isEmpty(), qPrintable(failure + "\n" + manager.transcript()));
    if (managerStays) {
        // Qt closed its session as it went: the application's tear-down ran to its end.
        QVERIFY2(manager.waitForLine(QStringLiteral("close-connection"), kExitTimeoutMs), qPrintable(manager.transcript()));
        QVERIFY(manager.running());
    } else {
        QVERIFY2(manager.waitForExit(kExitTimeoutMs), qPrintable(manager.transcript()));
    }
}

// The same ends in a Wayland session, where the form's windows go with the compositor's
// connection at the tear-down; started and ended several times, since an end of Qt's Wayland
// connection can hang now and then.
void e2e_SessionEnd::waylandSession()
{
    WestonSession weston;
    QVERIFY2(weston.start({}), qPrintable(weston.error()));
    for (int round = 1; round <= 10; ++round) {
        const int signal = round % 2 ? SIGTERM : SIGHUP;
        const QString where = QStringLiteral("start %1, signal %2: ").arg(round).arg(signal);
        ProgramProcess program;
        weston.prepare(program);
        QVERIFY(program.start(programPath(), {}, QString()));
        QVERIFY2(WestonSession::waitFor([&] {
            const CompositorWindow window = weston.window(QStringLiteral("Form1"));
            return window.shown && window.pid == program.processId();
        }, kWindowTimeoutMs), qPrintable(where + program.status() + weston.log()));
        QVERIFY(::kill(pid_t(program.processId()), signal) == 0);
        const QString failure = program.waitForEnd(0);
        QVERIFY2(failure.isEmpty(), qPrintable(where + failure));
        QVERIFY2(WestonSession::waitFor([&] { return weston.window(QStringLiteral("Form1")).title.isEmpty(); }, kWindowTimeoutMs),
                 qPrintable(where + "the window is still there"));
    }
}

void e2e_SessionEnd::signalDuringTheTearDown_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("SIGTERM, then SIGTERM during the tear-down") << SIGTERM << SIGTERM;
    QTest::newRow("SIGHUP, then SIGTERM during the tear-down") << SIGHUP << SIGTERM;
}

// The loop takes the first signal and the tear-down begins; a compositor that no longer
// answers (stopped) holds it, while the program waits for its last answers. The end taken by
// the loop keeps its tear-down, however long; a signal that comes during it ends the program.
void e2e_SessionEnd::signalDuringTheTearDown()
{
    QFETCH(int, first);
    QFETCH(int, second);
    WestonSession weston;
    QVERIFY2(weston.start({}), qPrintable(weston.error()));
    ProgramProcess program;
    weston.prepare(program);
    QVERIFY(program.start(programPath(), {}, QString()));
    QVERIFY2(WestonSession::waitFor([&] {
        const CompositorWindow window = weston.window(QStringLiteral("Form1"));
        return window.shown && window.pid == program.processId();
    }, kWindowTimeoutMs), qPrintable(program.status() + weston.log()));
    const pid_t compositor = pid_t(weston.processId());
    QVERIFY(::kill(compositor, SIGSTOP) == 0);
    struct Resume {
        pid_t pid;
        ~Resume() { ::kill(pid, SIGCONT); }
    } resume{compositor};
    QVERIFY2(WestonSession::waitFor([&] { return processState(compositor) == 'T'; }, kWindowTimeoutMs),
             qPrintable("the compositor did not stop; " + weston.log()));
    QVERIFY(::kill(pid_t(program.processId()), first) == 0);
    QVERIFY2(waitUntilTaken(program.processId(), first), qPrintable(program.status()));
    // Taken by the loop, the end is not cut short: the tear-down waits for the compositor.
    QVERIFY2(!program.waitForExit(3000),
             qPrintable("the tear-down was not held: " + program.status() + "; the compositor's state: "
                        + QChar::fromLatin1(processState(compositor)) + "; its log:\n" + weston.log()));
    QVERIFY(::kill(pid_t(program.processId()), second) == 0);
    QVERIFY2(program.waitForExit(3000), qPrintable("a signal during the tear-down did not end the program; " + program.status()));
    QCOMPARE(program.exitStatus(), QProcess::CrashExit);
    QCOMPARE(program.exitCode(), second);
}

QTEST_GUILESS_MAIN(e2e_SessionEnd)
#include "e2e_session_end.moc"
