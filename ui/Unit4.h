// The dialog that sets the number of questions per quiz.
#pragma once

#include "vcl/Vcl.h"

class TForm4 : public TForm {
public:
    explicit TForm4(TComponent* Owner);

    // Controls, in the order of creation. The radio buttons are the form's
    // own children, so they form one group; the radio group only frames them.
    TRadioGroup RadioGroup1;
    TRadioButton RadioButton1;
    TRadioButton RadioButton2;
    TRadioButton RadioButton3;
    TRadioButton RadioButton4;
    TRadioButton RadioButton5;
    TButton Button1;

    void Button1Click(TObject* Sender);
};
