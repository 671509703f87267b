// The end of the desktop session as it reaches the program: SIGTERM (a shutdown, the session
// stopped, kill), SIGHUP (the terminal or the session that started it gone) and the session
// manager's connection breaking. Each ends the loop as closing the main window does.
#pragma once

#include <memory>

class QSocketNotifier;

// Set up before Qt starts and taken down after it has gone (program.cpp), so that an end that
// comes at any time in between is kept: a signal only writes a byte into a pipe of its own,
// which the loop reads as soon as it runs. SIGINT is left as it is (Ctrl+C kills the program,
// as a shell expects), and so is a signal that the program was started with ignored (SIGHUP
// under nohup). Writes to a peer that went away fail instead of killing the process (SIGPIPE).
// The program's end is never held by a caught signal, though: one that the loop cannot take
// in its time, a second one and one during the tear-down end the process as Qt's own
// programs end at the first SIGTERM.
class SessionEnd {
public:
    SessionEnd();
    ~SessionEnd(); // every signal's action, SIGPIPE's and libICE's handler as they were
    SessionEnd(const SessionEnd &) = delete;
    SessionEnd &operator=(const SessionEnd &) = delete;

    // Once Qt is up: an end that came before, or comes later, ends the loop when it runs.
    // An end signal that the loop has not taken within 2 seconds (the main thread is held
    // elsewhere) ends the process as the signal does by default; so does a second one, and
    // any that comes after loopEnded().
    void listen();
    // The loop has ended (by an end, a close or an error): what follows is the tear-down.
    void loopEnded();
    // Before Qt goes.
    void stopListening();

private:
    int m_readEnd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
