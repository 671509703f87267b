// The program under test as a child process: started on a given display (or none), with
// its standard error collected, and what a sanitizer said about it.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <utility>
#include <vector>

class ProgramProcess {
public:
    ProgramProcess();
    ~ProgramProcess(); // ends the program if it still runs
    ProgramProcess(const ProgramProcess &) = delete;
    ProgramProcess &operator=(const ProgramProcess &) = delete;

    // Starts `executable` on `display`; an empty display leaves the program without any
    // (no DISPLAY, no WAYLAND_DISPLAY, no QT_QPA_PLATFORM). The sanitizers' settings
    // and everything else of the test's environment are passed on.
    bool start(const QString &executable, const QStringList &arguments, const QString &display);
    // A variable of the program's environment on top of the test's and of what start()
    // sets (DISPLAY, XDG_RUNTIME_DIR: a Wayland session gives its own), for the next start().
    void setEnvironment(const QString &name, const QString &value) { m_environment.insert(name, value); }
    // A variable of the test's environment that the program is not to have.
    void unsetEnvironment(const QString &name) { m_unset << name; }
    // Bounds the program's memory from the next start(), so that a test that starts it at
    // absurd settings fails instead of the machine: a resident size beyond `bytes` ends it
    // (looked at every 10 ms while the test handles events), and outside the sanitizers'
    // builds, whose shadow memory needs a huge address space, the kernel also bounds its
    // address space at four times that.
    void setMemoryLimit(qint64 bytes) { m_memoryLimit = bytes; }
    // The program's peak resident size so far (VmHWM), or -1 when it does not run.
    qint64 peakResidentBytes() const;
    // What `signal` does when the program starts: SIG_IGN as nohup starts a program with
    // SIGHUP, SIG_DFL as a terminal's shell starts one with SIGINT (a shell's background
    // job has it ignored). Otherwise the test's own.
    void setSignalAtStart(int signal, void (*disposition)(int)) { m_signalsAtStart.push_back({signal, disposition}); }

    // Waits for the program to end, handling events meanwhile; false on time-out.
    bool waitForExit(int timeoutMs);
    // Waits for the program to end (it was closed, or lost its display): empty when it ended
    // by itself with `code` and no sanitizer report, otherwise what happened instead.
    QString waitForEnd(int code);
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    qint64 processId() const { return m_process.processId(); }
    int exitCode() const { return m_process.exitCode(); }
    // NormalExit: the program ended by itself, not by a signal (abort, crash).
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    // The signal that killed the program, by number and name ("signal 15 (SIGTERM, ...)").
    QString signalName() const;

    // Everything the program wrote to standard error so far.
    QString standardError();
    // Whether the program still runs or how it ended, then its standard error: what a
    // test reports when the program did not do what it waited for.
    QString status();
    // Empty when the program ended by itself with `code` and no sanitizer report;
    // otherwise what happened instead, with its standard error.
    QString unexpectedEnd(int code);
    // The first report of AddressSanitizer, LeakSanitizer or UndefinedBehaviorSanitizer on
    // standard error, or an empty string.
    QString sanitizerReport();

private:
    QProcess m_process;
    QProcessEnvironment m_environment;
    QStringList m_unset;
    std::vector<std::pair<int, void (*)(int)>> m_signalsAtStart;
    QTemporaryDir m_runtimeDir;
    QByteArray m_stderr;
    qint64 m_memoryLimit = 0;
    // The address space that the kernel bounds the program to, or 0 for none.
    rlim_t m_addressSpaceLimit = 0;
    QTimer m_memoryWatch;
    // The resident size at which the limit ended the program, or 0.
    qint64 m_endedAtBytes = 0;
};

// Makes `process` end when the test does, however the test ends (a crash, a sanitizer
// halting it, CTest killing it at its time-out), so that no server or program outlives it.
void endWithTheTest(QProcess &process);
// Ends a helper the test started (a server, a bus, a compositor): asked first, then killed.
void stopProcess(QProcess &process);

// The executables under test, as built.
QString programPath();
QString programWithoutDescriptionPath();
// The folder of a platform plugin, "unloadable", that Qt finds and cannot load.
QString unloadablePlatformFolder();
