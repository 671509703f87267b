// The program's entry, run as the real one runs it, then a use of Application after Run():
// Run() ends the session (the forms, the application object, then Qt), and the use after it
// is refused with a clear error instead of bringing Qt up a second time. Built with the
// sanitizers, it also shows that Run() touches nothing of the object it has destroyed.
#include "exceptions.h"
#include "program.h"
#include "unit1.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

int main()
{
    Application->Initialize();
    Application->CreateForm<TForm1>(Form1);
    // The window is closed as soon as the loop runs, as a user would close it.
    QTimer::singleShot(0, Form1->widget(), [] { Form1->close(); });
    Application->Run();
    if (QCoreApplication::instance() || Application.get()) {
        std::fputs("Qt or the application object outlived Run()\n", stderr);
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
