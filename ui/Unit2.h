// The list management dialog.
#pragma once

#include "vcl/Vcl.h"

class TForm2 : public TForm {
public:
    explicit TForm2(TComponent* Owner);
};
