// The session's end, from a signal or from the session manager's lost connection, brought to
// the loop through a pipe that the loop watches.
#include "session_end.h"

#include "guard.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <X11/ICE/ICElib.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// What a signal handler may touch, on whichever thread it runs: lock-free atomics and write().
static_assert(std::atomic<int>::is_always_lock_free);
constinit std::atomic<int> s_writeEnd{-1};
// The handlers that are running, so that the pipe is closed only once none can still write.
constinit std::atomic<int> s_inHandler{0};
// The first end signal that came (0: none yet); whether the loop has taken it; whether the
// loop has ended, by that end or another.
constinit std::atomic<int> s_received{0};
constinit std::atomic<bool> s_taken{false};
constinit std::atomic<bool> s_loopOver{false};
// How long the loop has to take an end signal before the signal does what it does by default.
constexpr unsigned kLoopGraceSeconds = 2;

constexpr int kEndSignals[] = {SIGTERM, SIGHUP};
// The actions before the program's: kept in plain arrays, nothing to destroy at the exit.
struct sigaction s_previousActions[std::size(kEndSignals)];
bool s_installed[std::size(kEndSignals)];
struct sigaction s_previousPipeAction;
struct sigaction s_previousAlarmAction;
bool s_alarmInstalled = false;
IceIOErrorHandler s_previousIceHandler = nullptr;

void markTheEnd()
{
    s_inHandler.fetch_add(1);
    if (const int fd = s_writeEnd.load(); fd >= 0) {
        const char byte = 1;
        // A full pipe already holds an end: nothing is lost when this write fails.
        [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
    }
    s_inHandler.fetch_sub(1);
}

// The signal does what it does by default, as in a program that never caught it: the process
// ends by it once the handler that calls this has returned and the signal is unblocked.
void endBySignal(int signal)
{
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    raise(signal);
}

// The loop has not taken the end in its time: the main thread is held outside it (a start
// waiting for a session bus that never answers, a tear-down waiting for a peer).
extern "C" void onLoopGraceOver(int)
{
    const int savedErrno = errno;
    if (!s_taken.load())
        if (const int signal = s_received.load(); signal != 0)
            endBySignal(signal);
    errno = savedErrno;
}

// Everything here is async-signal-safe: atomics, write(), sigaction(), alarm() and raise().
extern "C" void onEndSignal(int signal)
{
    const int savedErrno = errno;
    int none = 0;
    if (s_loopOver.load() || !s_received.compare_exchange_strong(none, signal)) {
        // A second end, or one after the loop: the user or the system insists.
        endBySignal(signal);
    } else {
        markTheEnd();
        struct sigaction grace = {};
        grace.sa_handler = onLoopGraceOver;
        sigemptyset(&grace.sa_mask);
        grace.sa_flags = SA_RESTART;
        s_alarmInstalled = sigaction(SIGALRM, &grace, &s_previousAlarmAction) == 0;
        alarm(kLoopGraceSeconds);
    }
    errno = savedErrno;
}

// The session manager's connection broke (it exited, crashed, or exited right after Die): the
// session is over. libICE's own handler would exit(1) at once, before the forms go, and a
// handler that just returns leaves Qt's notifier on a socket that is readable at every turn
// of the loop (at its end), while libICE, which has marked the connection broken, reads
// nothing from it: the loop would spin at full speed. An idle descriptor takes the socket's
// place (an eventfd that nobody writes is never readable; /dev/null always is), and libICE
// closes it with the connection as Qt ends. Called on the main thread, from Qt's reading of
// the connection or from its closing message as Qt ends.
void onIceIoError(IceConn connection)
{
    const int socket = IceConnectionNumber(connection);
    if (const int idle = eventfd(0, EFD_CLOEXEC); idle >= 0) {
        if (socket >= 0 && socket != idle)
            dup3(idle, socket, O_CLOEXEC);
        close(idle);
    }
    markTheEnd();
}

} // namespace

SessionEnd::SessionEnd()
{
    // Before anything: a write to the session manager's socket once it has gone, Qt's last
    // message to it as the program ends above all, fails with EPIPE instead.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &s_previousPipeAction);
    s_previousIceHandler = IceSetIOErrorHandler(onIceIoError);

    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep their actions: they end the program as they did
    m_readEnd = ends[0];
    s_writeEnd.store(ends[1]);
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
        struct sigaction current;
        s_installed[i] = sigaction(kEndSignals[i], nullptr, &current) == 0 && current.sa_handler != SIG_IGN &&
                         sigaction(kEndSignals[i], &action, &s_previousActions[i]) == 0;
    }
}

SessionEnd::~SessionEnd()
{
    stopListening();
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
        if (s_installed[i])
            sigaction(kEndSignals[i], &s_previousActions[i], nullptr);
    if (s_received.load() != 0 && s_alarmInstalled) {
        alarm(0);
        sigaction(SIGALRM, &s_previousAlarmAction, nullptr);
    }
    IceSetIOErrorHandler(s_previousIceHandler);
    sigaction(SIGPIPE, &s_previousPipeAction, nullptr);
    if (m_readEnd < 0)
        return;
    // A handler that began before its signal's action was put back may still be about to
    // write: it either sees no pipe, or is counted here and has finished before the close.
    const int writeEnd = s_writeEnd.exchange(-1);
    while (s_inHandler.load() != 0)
        sched_yield();
    close(writeEnd);
    close(m_readEnd);
}

void SessionEnd::listen()
{
    if (m_readEnd < 0 || m_notifier)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_readEnd, QSocketNotifier::Read);
    // The bytes stay in the pipe: the notifier fires in every loop until the program has
    // ended, so that an end that came while a box of the start-up ran its own loop ends the
    // main loop too, once it runs (within the 2 seconds that a signal gives it). The end is
    // the close's (the loop ends, Run() destroys the forms and returns, exit code 0), made
    // with exit() rather than quit(): nothing can refuse it, and no loop outlives it. Taken,
    // the end keeps the close's tear-down, however long that takes, unless another signal
    // comes, which ends the process at once.
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [] {
        guarded([] {
            if (s_received.load() != 0 && !s_taken.exchange(true))
                alarm(0);
            QCoreApplication::exit(0);
        });
    });
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] { guarded([] { s_loopOver.store(true); }); });
}

void SessionEnd::loopEnded() { s_loopOver.store(true); }

void SessionEnd::stopListening() { m_notifier.reset(); }
