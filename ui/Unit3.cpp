#include "ui/Unit3.h"

TForm3::TForm3(TComponent* Owner) : TForm(Owner) {
    SetCaption("A propos de ");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poMainFormCenter);
    SetClientSize(323, 190);
    DoCreate();
}
