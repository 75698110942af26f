/*
 * Builds the dialog that sets the number of questions per quiz: five radio buttons captioned 10 to
 * 50, placed over a framing radio group, and an OK button that only closes the form. The choice is
 * held solely in which button is checked.
 */
#include "ui/Unit4.h"

#include <utility>

TForm4::TForm4(TComponent* Owner)
    : TForm(Owner),
      RadioGroup1(this),
      RadioButton1(this),
      RadioButton2(this),
      RadioButton3(this),
      RadioButton4(this),
      RadioButton5(this),
      Button1(this) {
    SetCaption(" mots par interrogation");
    SetBorderStyle(TFormBorderStyle::bsSizeToolWin);
    SetPosition(TPosition::poMainFormCenter);
    SetColor(clBtnFace);
    SetClientSize(149, 194);

    RadioGroup1.SetBounds(8, 8, 137, 145);
    RadioGroup1.SetTabOrder(0);
    // The frame has no title on screen; screen readers announce what the
    // buttons choose.
    RadioGroup1.SetAccessibleName("Nombre de mots par interrogation");
    int top = 32;
    int order = 1;
    // Each button sits 23 pixels below the one before, at tops 32, 55, 78, 101 and 124, and takes
    // tab orders 1 to 5 after the group's 0, leaving 6 for OK.
    for (auto [button, caption] : {std::pair{&RadioButton1, "10"}, std::pair{&RadioButton2, "20"},
                                   std::pair{&RadioButton3, "30"}, std::pair{&RadioButton4, "40"},
                                   std::pair{&RadioButton5, "50"}}) {
        button->SetBounds(56, top, 113, 17);
        button->SetCaption(caption);
        button->SetTabOrder(order++);
        top += 23;
    }
    // The number of questions at every start.
    RadioButton2.SetChecked(true);

    Button1.SetBounds(24, 159, 75, 25);
    Button1.SetCaption("OK");
    Button1.SetTabOrder(6);
    Button1.OnClick = [this](TObject* Sender) { Button1Click(Sender); };
    DoCreate();
}

void TForm4::Button1Click(TObject*) { Close(); }
