// The dialog that sets the number of questions per quiz.
#pragma once

#include "vcl/Vcl.h"

class TForm4 : public TForm {
public:
    explicit TForm4(TComponent* Owner);
};
