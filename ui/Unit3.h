// The About box.
#pragma once

#include "vcl/Vcl.h"

class TForm3 : public TForm {
public:
    explicit TForm3(TComponent* Owner);

    // Controls, in the order of creation.
    TButton Button1;
    TGroupBox GroupBox1;
    TLabel Label1;
    TLabel Label2;
    TLabel Label3;

    void Button1Click(TObject* Sender);
};
