// The program: no arguments; everything it keeps lives in the working directory.
#include "ui/Unit1.h"
#include "vcl/Forms.h"

int main() {
    Application->Initialize();
    Application->SetTitle("Mnemova");
    Application->CreateForm(Form1);
    Application->Run();
    return 0;
}
