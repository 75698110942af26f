#include "ui/Unit2.h"

namespace {

// The checks that adding and re-describing a list share: empty fields stop
// silently; a name holding "(" is refused, since the selectors take a list's
// name back as the text before its first "(".
bool NameAndDescriptionAccepted(const std::string& name, const std::string& description) {
    if (name.empty() || description.empty()) return false;
    if (name.find('(') != std::string::npos) {
        ShowMessage(ListNameRefusal(TListNameCheck::Bracket));
        return false;
    }
    return true;
}

}  // namespace

TForm2::TForm2(TComponent* Owner, TJournal& journal)
    : TForm(Owner),
      Label1(this),
      Edit1(this),
      Label2(this),
      Edit2(this),
      Button2(this),
      Button3(this),
      ComboBox1(this),
      Button1(this),
      Button4(this),
      Journal(journal) {
    SetCaption("Gestion des listes");
    SetBorderStyle(TFormBorderStyle::bsToolWindow);
    SetPosition(TPosition::poMainFormCenter);
    SetColor(clBtnFace);
    SetClientSize(444, 178);

    Label1.SetBounds(8, 8, 73, 13);
    Label1.SetCaption("Nouveau nom :");
    Label1.SetFocusControl(&Edit1);
    Edit1.SetBounds(87, 5, 347, 21);
    Edit1.SetText("Base2");
    Edit1.SetMaxLength(kMaxTermLength);
    Edit1.SetTabOrder(2);
    Label2.SetBounds(8, 40, 70, 13);
    Label2.SetCaption("Commentaire :");
    Label2.SetFocusControl(&Edit2);
    Edit2.SetBounds(87, 37, 347, 21);
    Edit2.SetText("Fichier secondaire");
    Edit2.SetMaxLength(kMaxTermLength);
    Edit2.SetTabOrder(3);

    Button2.SetBounds(87, 64, 162, 25);
    Button2.SetCaption("Ajouter nouvelle liste");
    Button2.SetTabOrder(4);
    Button2.OnClick = [this](TObject* Sender) { Button2Click(Sender); };
    Button3.SetBounds(248, 64, 186, 25);
    Button3.SetCaption("Modifier");
    Button3.SetTabOrder(5);
    Button3.OnClick = [this](TObject* Sender) { Button3Click(Sender); };

    ComboBox1.SetBounds(8, 100, 329, 21);
    ComboBox1.SetSorted(true);
    ComboBox1.SetItemHeight(13);
    ComboBox1.SetText("ComboBox1");
    ComboBox1.SetTabOrder(0);
    // No label stands beside the box of lists: it is named for screen readers.
    ComboBox1.SetAccessibleName("Listes");
    ComboBox1.OnChange = [this](TObject* Sender) { ComboBox1Change(Sender); };
    Button1.SetBounds(359, 96, 75, 25);
    Button1.SetCaption("Supprimer");
    Button1.SetTabOrder(1);
    Button1.OnClick = [this](TObject* Sender) { Button1Click(Sender); };

    Button4.SetBounds(192, 137, 75, 25);
    Button4.SetCaption("OK");
    Button4.SetTabOrder(6);
    Button4.OnClick = [this](TObject* Sender) { Button4Click(Sender); };
    DoCreate();
}

void TForm2::ShowLists(TInfos& store) {
    Store = &store;
    Store->Rewind();
    ComboBox1.SetText("");
    ComboBox1.Items().Clear();
    // The box sorts what it is given, and selects none of it.
    while (Store->Next()) ComboBox1.Items().Add(ListDisplayText(*Store->Current()));
}

void TForm2::ComboBox1Change(TObject*) {
    const int selected = ComboBox1.ItemIndex();
    const std::string text = selected >= 0 ? ComboBox1.Items()[selected] : std::string();
    Edit1.SetText(ListNameOf(text));
    Edit2.SetText(ListDescriptionOf(text));
}

void TForm2::Button1Click(TObject*) {
    const std::string name = Edit1.Text();
    if (!Store->Exists(name)) {
        ShowMessage("Cette liste n'existe pas!");
        return;
    }
    if (Store->Count() == 1) {
        ShowMessage("Dernière liste ne peut être supprimée");
        return;
    }
    Journal.DeleteByKey(*Store, name);
    if (OnListRemoved) OnListRemoved(name);
    // The word file stays: adding the name again brings its entries back.
    ShowMessage(
        "Liste supprimée! (note : le fichier est enlevé de la liste mais non supprimé "
        "physiquement)");
    ShowLists(*Store);
}

void TForm2::Button2Click(TObject*) {
    const std::string name = Edit1.Text();
    const std::string description = Edit2.Text();
    if (!NameAndDescriptionAccepted(name, description)) return;
    // The name becomes the name of the list's word file, which the folder
    // must be able to hold and which must not be one of the program's own.
    if (const TListNameCheck check = CheckNewListName(name); check != TListNameCheck::Accepted) {
        ShowMessage(ListNameRefusal(check));
        return;
    }
    if (Store->Exists(name)) {
        ShowMessage("Cette liste existe déjà!");
        return;
    }
    Journal.Add(*Store, name, name, description, "", "");
    ShowLists(*Store);
    ShowMessage("Liste ajoutée");
}

void TForm2::Button3Click(TObject*) {
    const std::string name = Edit1.Text();
    const std::string description = Edit2.Text();
    if (!NameAndDescriptionAccepted(name, description)) return;
    if (!Store->Exists(name)) {
        ShowMessage("Cette liste n'existe pas!");
        return;
    }
    // Records never change: the new one goes to the end of the store, and so
    // of its file; the sorted selectors look the same.
    Journal.Replace(*Store, name, name, name, description, "", "");
    ShowLists(*Store);
    ShowMessage("Liste modifiée!");
}

void TForm2::Button4Click(TObject*) { Close(); }
