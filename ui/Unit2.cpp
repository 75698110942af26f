#include "ui/Unit2.h"

TForm2::TForm2(TComponent* Owner) : TForm(Owner) {
    SetCaption("Gestion des listes");
    SetBorderStyle(TFormBorderStyle::bsToolWindow);
    SetPosition(TPosition::poMainFormCenter);
    SetClientSize(444, 178);
    DoCreate();
}
