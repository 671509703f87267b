// The program's entry, run as the real one runs it, then a use of Application after Run():
// Run() ends the session (the forms, the application object, then Qt), and the use after it
// is refused with a clear error instead of bringing Qt up a second time. What the program
// sets up for the session's end (the signals' actions, libICE's I/O error handler, its pipe)
// is in place while the loop runs and as it was once Run() has returned. Built with the
// sanitizers, it also shows that Run() touches nothing of the object it has destroyed.
#include "exceptions.h"
#include "program.h"
#include "unit1.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTimer>

#include <X11/ICE/ICElib.h>

#include <csignal>
#include <cstdio>

namespace {

// What the program may change for the session's end, as it stands.
struct EndHandling {
    void (*term)(int), (*hup)(int), (*pipe)(int);
    IceIOErrorHandler ice;
    bool operator==(const EndHandling &) const = default;
};

void (*actionOf(int signal))(int)
{
    struct sigaction action;
    sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

EndHandling endHandling()
{
    const IceIOErrorHandler ice = IceSetIOErrorHandler(nullptr);
    IceSetIOErrorHandler(ice);
    return {actionOf(SIGTERM), actionOf(SIGHUP), actionOf(SIGPIPE), ice};
}

QSet<QString> openPipes()
{
    QSet<QString> pipes;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System))
        if (const QString target = QFile::symLinkTarget(fds.filePath(fd)); target.contains(QLatin1String("pipe:")))
            pipes << target;
    return pipes;
}

} // namespace

int main()
{
    const EndHandling before = endHandling();
    const QSet<QString> pipesBefore = openPipes();
    Application->Initialize();
    Application->CreateForm<TForm1>(Form1);
    EndHandling whileRunning = before;
    // The window is closed as soon as the loop runs, as a user would close it.
    QTimer::singleShot(0, Form1->widget(), [&whileRunning] {
        whileRunning = endHandling();
        Form1->close();
    });
    Application->Run();
    if (QCoreApplication::instance() || Application.get()) {
        std::fputs("Qt or the application object outlived Run()\n", stderr);
        return 1;
    }
    if (whileRunning.term == before.term || whileRunning.hup == before.hup || whileRunning.pipe != SIG_IGN ||
        whileRunning.ice == before.ice) {
        std::fputs("the session's end was not caught while the loop ran\n", stderr);
        return 1;
    }
    if (!(endHandling() == before)) {
        std::fputs("a signal's action or libICE's handler was not put back when Run() returned\n", stderr);
        return 1;
    }
    if (const QSet<QString> left = openPipes() - pipesBefore; !left.isEmpty()) {
        std::fprintf(stderr, "%d pipes left open after Run()\n", int(left.size()));
        return 1;
    }
    try {
        (void)Application->MainForm();
    } catch (const Exception &e) {
        if (QCoreApplication::instance()) {
            std::fputs("the use after Run() brought Qt up again\n", stderr);
            return 1;
        }
        if (!e.message().contains(QLatin1String("after Run()"))) {
            std::fprintf(stderr, "unclear error: %s\n", e.what());
            return 1;
        }
        std::puts("the use after Run() was refused: 1 passed, 0 failed");
        return 0;
    }
    std::fputs("the use after Run() was not refused\n", stderr);
    return 1;
}
