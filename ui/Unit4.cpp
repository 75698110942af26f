#include "ui/Unit4.h"

TForm4::TForm4(TComponent* Owner) : TForm(Owner) {
    SetCaption(" mots par interrogation");
    SetBorderStyle(TFormBorderStyle::bsSizeToolWin);
    SetPosition(TPosition::poMainFormCenter);
    SetClientSize(149, 194);
    DoCreate();
}
