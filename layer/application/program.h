// The program's application object: Qt, the application object and the thread that reads
// the system's fonts come up at the first use of Application, inside main, and go when Run()
// returns, in the reverse order. Nothing of it runs before main or after it.
#pragma once

#include "application.h"

class ProgramSession;

// Where the program reaches its application object. In a program, the first use (the entry's
// Application->Initialize()) brings up Qt and the application object, and Run() takes them
// down again before it returns: the forms with every component they own, then the
// application object, the font thread and Qt, so that the entry's return ends a process
// with nothing of Qt left. A use after that is an error (Exception), not a second Qt. A test
// makes its own application object and assigns it here; Run() leaves that one alone.
class ApplicationHandle : private ApplicationHost {
public:
    TApplication *operator->() { return m_application ? m_application : startProgram(); }
    operator TApplication *() const { return m_application; }
    TApplication *get() const { return m_application; }
    ApplicationHandle &operator=(TApplication *application);

private:
    TApplication *startProgram();
    void runEnded(TApplication &application, int exitCode) override;
    void applicationDestroyed(TApplication &application) override;

    TApplication *m_application = nullptr;
    ProgramSession *m_session = nullptr;
    bool m_ended = false;
};

// Nothing to construct or destroy: two pointers and a flag, null until the first use.
extern constinit ApplicationHandle Application;
