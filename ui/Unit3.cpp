#include "ui/Unit3.h"

TForm3::TForm3(TComponent* Owner)
    : TForm(Owner),
      Button1(this),
      GroupBox1(this),
      Label1(&GroupBox1),
      Label2(&GroupBox1),
      Label3(&GroupBox1) {
    SetCaption("A propos de ");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poMainFormCenter);
    SetColor(clBtnFace);
    SetClientSize(323, 190);

    Button1.SetBounds(120, 157, 75, 25);
    Button1.SetCaption("OK");
    Button1.SetTabOrder(0);
    Button1.OnClick = [this](TObject* Sender) { Button1Click(Sender); };
    GroupBox1.SetBounds(8, 8, 307, 143);
    GroupBox1.SetTabOrder(1);
    // The frame has no title on screen; screen readers announce what it holds.
    GroupBox1.SetAccessibleName("A propos de Mnemova");
    // The labels size themselves to their captions, from their left edges.
    Label1.SetBounds(72, 21, 0, 0);
    Label1.SetCaption("Mnemova V 1.02");
    Label2.SetBounds(110, 40, 0, 0);
    Label2.SetCaption("11 Septembre 2007");
    Label3.SetBounds(120, 107, 0, 0);
    Label3.SetCaption("Par l'équipe Mnemova");
    DoCreate();
}

void TForm3::Button1Click(TObject*) { Close(); }
