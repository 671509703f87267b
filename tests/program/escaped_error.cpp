// The program's entry, run as the real one runs it, with an error that crosses Qt's code while
// the loop runs: a timer's call that no guard of the layer catches. The application object
// reports it through its box once the loop has ended, and the program ends with exit code 1,
// with Qt gone as after any other end. The box is written to standard output instead.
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
        std::fflush(stdout);
    });
    Application->CreateForm<TForm1>(Form1);
    QTimer::singleShot(0, Form1->widget(), [] { throw std::runtime_error("lost in Qt's code"); });
    Application->Run();
    std::puts("Run() returned after the error");
    return 0;
}
