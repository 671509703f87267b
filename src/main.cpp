// The program's entry.
#include "program.h"
#include "unit1.h"

int main()
{
    Application->Initialize();
    Application->CreateForm<TForm1>(Form1);
    // The forms are gone once this returns; Form1 must not be used afterwards.
    Application->Run();
    return 0;
}
