// The program's start as its entry makes it, ended as soon as the loop has shown the window:
// what bench/reader_share.sh counts the instructions of, to see what reading the window's
// description costs beside everything else a start does.
#include "program.h"
#include "unit1.h"

#include <QTimer>

int main()
{
    Application->Initialize();
    Application->CreateForm<TForm1>(Form1);
    // Once the loop has handled what the show queued (the first frame among it).
    QTimer::singleShot(0, [] { Application->terminate(); });
    Application->Run();
    return 0;
}
