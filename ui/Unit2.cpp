#include "ui/Unit2.h"

#include "ui/Unit1.h"

namespace {

constexpr int kEditLimit = 253;  // one less than the 254 characters of a record field

const char* const kBracketRefused = "\"(\" caractère interdit";
const char* const kFileCharactersRefused =
    R"(Caractères interdits dans le nom : \ / : * ? " < > |)";

// Where the last character of a UTF-8 text begins.
std::size_t LastCharacterStart(std::string_view text) {
    std::size_t i = text.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    return i;
}

// The checks that adding and re-describing a list share: empty fields stop
// silently; a name holding "(" is refused, since the selectors take a list's
// name back as the text before its first "(".
bool NameAndDescriptionAccepted(const std::string& name, const std::string& description) {
    if (name.empty() || description.empty()) return false;
    if (name.find('(') != std::string::npos) {
        ShowMessage(kBracketRefused);
        return false;
    }
    return true;
}

}  // namespace

std::string ListDescriptionOf(std::string_view displayText) {
    if (displayText.empty()) return {};
    const auto bracket = displayText.find('(');
    const std::size_t start = bracket == std::string_view::npos ? 0 : bracket + 1;
    const std::size_t end = LastCharacterStart(displayText);
    return end > start ? std::string(displayText.substr(start, end - start)) : std::string();
}

bool HasForbiddenFileNameCharacter(std::string_view name) {
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F) return true;
        if (std::string_view(R"(\/:*?"<>|)").find(static_cast<char>(c)) != std::string_view::npos) {
            return true;
        }
        // U+0080 to U+009F, the C1 controls, are 0xC2 0x80 to 0xC2 0x9F.
        if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
            return true;
        }
    }
    return false;
}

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
    Edit1.SetMaxLength(kEditLimit);
    Edit1.SetTabOrder(2);
    Label2.SetBounds(8, 40, 70, 13);
    Label2.SetCaption("Commentaire :");
    Label2.SetFocusControl(&Edit2);
    Edit2.SetBounds(87, 37, 347, 21);
    Edit2.SetText("Fichier secondaire");
    Edit2.SetMaxLength(kEditLimit);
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
    // The name becomes the name of the list's word file.
    if (HasForbiddenFileNameCharacter(name)) {
        ShowMessage(kFileCharactersRefused);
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
