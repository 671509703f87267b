// The program's entry.
#include "application.h"
#include "unit1.h"

int main()
{
    Application->Initialize();
    Application->CreateForm<TForm1>(Form1);
    Application->Run();
    return 0;
}
