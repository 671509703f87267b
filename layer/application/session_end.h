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
class SessionEnd {
public:
    SessionEnd();
    ~SessionEnd(); // every signal's action, SIGPIPE's and libICE's handler as they were
    SessionEnd(const SessionEnd &) = delete;
    SessionEnd &operator=(const SessionEnd &) = delete;

    // Once Qt is up: an end that came before, or comes later, ends the loop when it runs.
    void listen();
    // Before Qt goes.
    void stopListening();

private:
    int m_readEnd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
