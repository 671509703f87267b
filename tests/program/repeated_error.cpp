// The program's entry, run as the real one runs it, with an error that comes again while its
// box is open: a handler's error, then the same while the box's own loop runs (as a paint that
// fails at every turn). One box is shown; once it is closed, the program ends with exit code
// 1. The boxes are written to standard output instead; a program that carried on would close
// its window after a while and end with 0.
#include "guard.h"
#include "program.h"
#include "unit1.h"

#include <QTimer>

#include <cstdio>
#include <stdexcept>

int main()
{
    Application->Initialize();
    TApplication::setMessageBoxHandler([](const MessageBoxRequest &box) {
        std::printf("box: %s: %s\n", qUtf8Printable(box.caption), qUtf8Printable(box.text));
        for (int turn = 0; turn < 3; ++turn)
            guarded([] { throw std::runtime_error("the same again"); });
        std::printf("box closed\n");
        std::fflush(stdout);
    });
    Application->CreateForm<TForm1>(Form1);
    QTimer::singleShot(0, Form1->widget(), [] { guarded([] { throw std::runtime_error("a paint that fails"); }); });
    QTimer::singleShot(5000, Form1->widget(), [] { Form1->close(); });
    Application->Run();
    std::puts("Run() returned");
    return 0;
}
