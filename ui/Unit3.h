// The About box.
#pragma once

#include "vcl/Vcl.h"

class TForm3 : public TForm {
public:
    explicit TForm3(TComponent* Owner);
};
