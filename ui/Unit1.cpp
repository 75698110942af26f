#include "ui/Unit1.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <unordered_set>
#include <utility>

#include "speech/Voices.h"

TForm1* Form1 = nullptr;

namespace {

constexpr int kEditLimit = 253;  // one less than the 254 characters of a record field

std::string CountText(int count) { return "Nbre enregistrements : " + std::to_string(count); }

// An answer field's colour, told to screen readers as well: green is a right
// answer, red a wrong one.
void Paint(TEdit& field, TColor color) {
    field.SetColor(color);
    field.SetAccessibleDescription(color == clGreen ? "Bonne réponse" : color == clRed ? "Mauvaise réponse" : "");
}

// The store's last record, where Add puts a new one.
TInfoPtr LastRecord(TInfos& store) {
    store.Rewind();
    while (store.Next()) {
    }
    return store.Count() > 0 ? store.Current() : nullptr;
}

// The store's records in order; its cursor is left where it was.
std::vector<TInfoPtr> EntriesOf(TInfos& store) {
    const int position = store.Position();
    std::vector<TInfoPtr> entries;
    entries.reserve(static_cast<std::size_t>(store.Count()));
    store.Rewind();
    while (store.Next()) entries.push_back(store.Current());
    store.Rewind();
    for (int i = 0; i < position; ++i) store.Next();
    return entries;
}

// The keys of the store's records, in order.
std::vector<std::string> KeysOf(const TInfos& store) {
    std::vector<std::string> keys;
    keys.reserve(static_cast<std::size_t>(store.Count()));
    for (int i = 0; i < store.Count(); ++i) keys.emplace_back(store.At(i).Key());
    return keys;
}

// Runs `undo` when its scope is left by an exception, which then goes on its way.
class OnUnwind {
public:
    explicit OnUnwind(std::function<void()> undo)
        : undo_(std::move(undo)), pending_(std::uncaught_exceptions()) {}
    OnUnwind(const OnUnwind&) = delete;
    OnUnwind& operator=(const OnUnwind&) = delete;
    ~OnUnwind() {
        if (std::uncaught_exceptions() > pending_) undo_();
    }

private:
    std::function<void()> undo_;
    int pending_;
};

}  // namespace

std::string ProgressText(int counter, int count) {
    if (counter > count) return "Nbre enregistrements : -element modifié- sur " + std::to_string(count);
    return "Nbre enregistrements : " + std::to_string(counter) + " sur " + std::to_string(count);
}

std::string RevisionProgressText(int asked, int total) {
    return "Révision : " + std::to_string(asked) + " sur " + std::to_string(total);
}

std::vector<int> DrawQuiz(int count, int n, TQuizEngine& engine) {
    // Candidates are numbered 0 .. count-1 in their order: candidate c is the
    // entry at position c + 1, and the last candidate is the first entry.
    std::vector<int> drawnCandidates;  // kept sorted
    std::vector<int> positions;
    for (int t = 0; t < n; ++t) {
        int c = std::uniform_int_distribution<int>(0, count - t - 1)(engine);
        // The b-th candidate not yet drawn: step over those drawn at or before it.
        for (const int d : drawnCandidates) {
            if (d <= c) ++c;
        }
        drawnCandidates.insert(std::upper_bound(drawnCandidates.begin(), drawnCandidates.end(), c), c);
        positions.push_back((c + 1) % count);
    }
    return positions;
}

std::string_view TrimAnswer(std::string_view text) {
    // Bytes up to 32 never occur inside a multi-byte UTF-8 character.
    auto blank = [](char ch) { return static_cast<unsigned char>(ch) <= 32; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

TForm1::TForm1(TComponent* Owner)
    : TForm(Owner),
      Label1(this),
      Label2(this),
      Label7(this),
      Edit1(this),
      Edit2(this),
      GroupBox1(this),
      Label3(&GroupBox1),
      Label4(&GroupBox1),
      Label5(&GroupBox1),
      Label6(&GroupBox1),
      Label8(&GroupBox1),
      Edit3(&GroupBox1),
      Edit4(&GroupBox1),
      Button2(&GroupBox1),
      Edit5(&GroupBox1),
      Button5(&GroupBox1),
      ComboBox1(this),
      Button1(this),
      Button4(this),
      Button3(this),
      MainMenu1(this),
      N1(&MainMenu1),
      Nouvelleliste1(&N1),
      Nombredequestions1(&N1),
      AfficherReponsesBonnesFausses1(&N1),
      Importeruneliste1(&N1),
      Exporterlaliste1(&N1),
      Progres1(&N1),
      Q1(&N1),
      Mode1(&MainMenu1),
      Enregistrement1(&Mode1),
      Lecture1(&Mode1),
      Interrogationsur2imemot1(&Mode1),
      Interrogationsur1iermot1(&Mode1),
      Revision1(&Mode1),
      Prononciation1(&MainMenu1),
      Ecouterlepremiermot1(&Prononciation1),
      Ecouterledeuxiememot1(&Prononciation1),
      Lireautomatiquement1(&Prononciation1),
      Aproposde1(&MainMenu1),
      MnemovaV1001(&Aproposde1),
      OpenDialog1(this),
      SaveDialog1(this) {
    SetCaption("Mnemova ");
    SetBorderStyle(TFormBorderStyle::bsSingle);
    SetPosition(TPosition::poScreenCenter);
    SetColor(clBtnFace);
    SetClientSize(435, 416);

    Label1.SetBounds(17, 40, 90, 13);
    Label1.SetCaption("Libellé du premier :");
    Label1.SetFocusControl(&Edit1);
    Label2.SetBounds(17, 67, 100, 13);
    Label2.SetCaption("Libellé du deuxieme :");
    Label2.SetFocusControl(&Edit2);
    Label7.SetBounds(20, 101, 69, 13);
    Label7.SetCaption("Liste actuelle :");
    Label7.SetFocusControl(&ComboBox1);

    Edit1.SetBounds(131, 37, 287, 21);
    Edit1.SetText("Français");
    Edit1.SetMaxLength(kEditLimit);
    Edit1.SetTabStop(false);
    Edit1.SetTabOrder(0);
    Edit2.SetBounds(131, 64, 287, 21);
    Edit2.SetText("Autre langue....");
    Edit2.SetMaxLength(kEditLimit);
    Edit2.SetTabStop(false);
    Edit2.SetTabOrder(1);

    GroupBox1.SetBounds(8, 120, 419, 217);
    GroupBox1.SetCaption("Données");
    GroupBox1.SetTabOrder(2);
    Label3.SetBounds(8, 72, 25, 13);
    Label3.SetCaption("Mot :");
    Label3.SetFocusControl(&Edit3);
    Label4.SetBounds(8, 112, 25, 13);
    Label4.SetCaption("Mot :");
    Label4.SetFocusControl(&Edit4);
    Label5.SetBounds(8, 157, 111, 13);
    Label5.SetCaption("Nbre enregistrements :");
    Label6.SetBounds(8, 131, 70, 13);
    Label6.SetCaption("Commentaire :");
    Label6.SetFocusControl(&Edit5);
    Label8.SetBounds(3, 24, 310, 23);
    Label8.SetFont({"Tahoma", 19, true, clGreen});
    Label8.SetCaption("Reponses Bonnes 0 , Fausses : 0");
    Label8.SetVisible(false);

    Edit3.SetBounds(136, 72, 274, 21);
    Edit3.SetMaxLength(kEditLimit);
    Edit3.SetColor(clWhite);
    Edit3.SetTabOrder(0);
    Edit4.SetBounds(136, 112, 274, 21);
    Edit4.SetMaxLength(kEditLimit);
    Edit4.SetTabOrder(1);
    Button2.SetBounds(332, 160, 75, 25);
    Button2.SetCaption("Suivant->");
    Button2.SetVisible(false);
    Button2.SetTabOrder(3);
    Button2.OnClick = [this](TObject* Sender) { Button2Click(Sender); };
    Edit5.SetBounds(136, 136, 274, 21);
    Edit5.SetMaxLength(kEditLimit);
    Edit5.SetTabOrder(2);
    Button5.SetBounds(251, 160, 75, 25);
    Button5.SetCaption("<-Précédent");
    Button5.SetVisible(false);
    Button5.SetTabOrder(4);
    Button5.OnClick = [this](TObject* Sender) { Button5Click(Sender); };

    ComboBox1.SetBounds(131, 93, 287, 21);
    ComboBox1.SetSorted(true);
    ComboBox1.SetItemHeight(13);
    ComboBox1.SetText("Base (Fichier de base ne peut-être supprimé)");
    ComboBox1.SetTabStop(false);
    ComboBox1.SetTabOrder(3);
    ComboBox1.OnChange = [this](TObject* Sender) { ComboBox1Change(Sender); };

    Button1.SetBounds(176, 343, 75, 25);
    Button1.SetCaption("Enregistrer");
    Button1.SetTabOrder(4);
    Button1.OnClick = [this](TObject* Sender) { Button1Click(Sender); };
    Button4.SetBounds(8, 343, 75, 25);
    Button4.SetCaption("Supprimer");
    Button4.SetVisible(false);
    Button4.SetTabOrder(5);
    Button4.OnClick = [this](TObject* Sender) { Button4Click(Sender); };
    Button3.SetBounds(352, 343, 75, 25);
    Button3.SetCaption("Modifier");
    Button3.SetVisible(false);
    Button3.SetTabOrder(6);
    Button3.OnClick = [this](TObject* Sender) { Button3Click(Sender); };

    N1.SetCaption("Fichier");
    Nouvelleliste1.SetCaption("Gestion  des listes...");
    Nouvelleliste1.SetShortCut(vkF2);
    Nombredequestions1.SetCaption("Nombre de mots par interrogation...");
    Nombredequestions1.SetShortCut(vkF5);
    AfficherReponsesBonnesFausses1.SetCaption("Afficher Réponses Bonnes/Fausses");
    AfficherReponsesBonnesFausses1.SetShortCut(vkF3);
    AfficherReponsesBonnesFausses1.SetAutoCheck(true);
    AfficherReponsesBonnesFausses1.SetChecked(true);
    Importeruneliste1.SetCaption("Importer une liste...");
    Importeruneliste1.OnClick = [this](TObject* Sender) { Importeruneliste1Click(Sender); };
    Exporterlaliste1.SetCaption("Exporter la liste...");
    Exporterlaliste1.OnClick = [this](TObject* Sender) { Exporterlaliste1Click(Sender); };
    OpenDialog1.SetTitle("Importer une liste");
    OpenDialog1.SetFilter(
        "Listes de mots (*.csv, *.tsv, *.txt, *.kvtml)|*.csv;*.tsv;*.txt;*.kvtml|CSV (*.csv)|*.csv|"
        "Texte séparé par des tabulations (*.tsv, *.txt)|*.tsv;*.txt|KDE (*.kvtml)|*.kvtml|"
        "Tous les fichiers|*");
    SaveDialog1.SetTitle("Exporter la liste");
    SaveDialog1.SetFilter(
        "CSV, séparateur point-virgule (*.csv)|*.csv|Texte séparé par des tabulations (*.tsv)|*.tsv|"
        "Texte séparé par des tabulations (*.txt)|*.txt");
    Progres1.SetCaption("Progrès...");
    Progres1.OnClick = [this](TObject* Sender) { Progres1Click(Sender); };
    Q1.SetCaption("Quitter");
    Q1.SetShortCut(vkF4);
    Q1.OnClick = [this](TObject* Sender) { Q1Click(Sender); };
    Nouvelleliste1.OnClick = [this](TObject* Sender) { Nouvelleliste1Click(Sender); };
    Nombredequestions1.OnClick = [this](TObject* Sender) { Nombredequestions1Click(Sender); };
    MnemovaV1001.OnClick = [this](TObject* Sender) { MnemovaV1001Click(Sender); };

    Mode1.SetCaption("Mode");
    Enregistrement1.SetCaption("Enregistrement");
    Enregistrement1.SetShortCut(vkF6);
    Lecture1.SetCaption("Lecture");
    Lecture1.SetShortCut(vkF7);
    Lecture1.OnClick = [this](TObject* Sender) { Lecture1Click(Sender); };
    Interrogationsur2imemot1.SetCaption("Interrogation sur 2ième mot");
    Interrogationsur2imemot1.SetShortCut(vkF8);
    Interrogationsur2imemot1.OnClick = [this](TObject* Sender) { Interrogationsur2imemot1Click(Sender); };
    Interrogationsur1iermot1.SetCaption("Interrogation sur 1ier mot");
    Interrogationsur1iermot1.SetShortCut(vkF9);
    Interrogationsur1iermot1.OnClick = [this](TObject* Sender) { Interrogationsur1iermot1Click(Sender); };
    Revision1.SetCaption("Révision");
    Revision1.SetShortCut(vkF10);
    Revision1.OnClick = [this](TObject* Sender) { Revision1Click(Sender); };
    for (TMenuItem* item :
         {&Enregistrement1, &Lecture1, &Interrogationsur2imemot1, &Interrogationsur1iermot1, &Revision1}) {
        item->SetRadioItem(true);
    }
    Enregistrement1.SetChecked(true);
    Enregistrement1.OnClick = [this](TObject* Sender) { Enregistrement1Click(Sender); };

    Prononciation1.SetCaption("Prononciation");
    Ecouterlepremiermot1.SetCaption("Écouter le premier mot");
    Ecouterlepremiermot1.SetShortCut(vkF11);
    Ecouterlepremiermot1.OnClick = [this](TObject* Sender) { Ecouterlepremiermot1Click(Sender); };
    Ecouterledeuxiememot1.SetCaption("Écouter le deuxième mot");
    Ecouterledeuxiememot1.SetShortCut(vkF12);
    Ecouterledeuxiememot1.OnClick = [this](TObject* Sender) { Ecouterledeuxiememot1Click(Sender); };
    Lireautomatiquement1.SetCaption("Lire automatiquement");
    Lireautomatiquement1.SetAutoCheck(true);

    Aproposde1.SetCaption("A propos de...");
    MnemovaV1001.SetCaption("Mnemova ");

    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
    DoCreate();
}

TForm1::~TForm1() { DoDestroy(); }

void TForm1::FormCreate(TObject*) {
    if (!TakeFolder()) return;
    OpenMemory();
    // Nothing is written while starting, but what a killed run left to recover.
    InfoStore = std::make_unique<TInfos>("info.vqz");
    QuizStore = std::make_unique<TInfos>("random.vqz");
    ListsStore = std::make_unique<TInfos>("listes.vqz");
    LabelsRecord = InfoStore->Find(kLabelsKey);
    Form2 = std::make_unique<TForm2>(this, Journal);
    Form3 = std::make_unique<TForm3>(this);
    Form4 = std::make_unique<TForm4>(this);
    Form5 = std::make_unique<TForm5>(this);
    Form6 = std::make_unique<TForm6>(this);
    // Removing a list forgets its cards; its answers stay, as history.
    Form2->OnListRemoved = [this](const std::string& name) {
        MemoryWrite([this, &name] { Memory->DeleteList(name); });
    };
    QuestionsPerQuiz = 20;
    if (ListsStore->Count() == 0) {
        Journal.Derive(*ListsStore, "Base", "Base", "Fichier de base ne peut-être supprimé", "", "");
    }
    ListsStore->Rewind();
    ComboBox1.Items().Clear();
    while (ListsStore->Next()) ComboBox1.Items().Add(ListDisplayText(*ListsStore->Current()));
    // The first in sorted order, which need not be Base.
    ComboBox1.SetItemIndex(0);
    OpenSelectedList();
    Mode = ModeEntry;
    if (LabelsRecord) {
        Edit1.SetText(LabelsRecord->Term1());
        Edit2.SetText(LabelsRecord->Term2());
    } else {
        Journal.Derive(*InfoStore, kLabelsKey, Edit1.Text(), Edit2.Text(), "", "");
        LabelsRecord = InfoStore->Find(kLabelsKey);
    }
    Label3.SetCaption("Mot (" + std::string(LabelsRecord->Term1()) + ") :");
    Label4.SetCaption("Mot (" + std::string(LabelsRecord->Term2()) + ") :");
    Label5.SetCaption(CountText(CurrentList->Count()));
    Label8.SetVisible(false);
    Button5.SetVisible(false);
}

// Two programs in one folder would each write back their own copy of the
// stores over the other's: the second one leaves, before it reads anything.
// Where no lock can be taken at all, the program runs as it did before there
// was one, without the journal too, which is only safe for a single program.
bool TForm1::TakeFolder() {
    FolderLock = std::make_unique<sysfile::FolderLock>(kLockFileName);
    switch (FolderLock->Lock()) {
        case sysfile::FolderLock::State::HeldElsewhere:
            FolderLock.reset();
            ShowMessage("Mnemova est déjà ouvert dans ce dossier.");
            Application->Terminate();
            return false;
        case sysfile::FolderLock::State::Unavailable:
            ShowMessage("Le dossier ne peut être verrouillé (" +
                        std::string(sysfile::ErrorOf(FolderLock->Error()).what()) +
                        ") : un second Mnemova pourrait y être ouvert, et les modifications ne sont pas "
                        "gardées en cas d'arrêt inattendu.");
            FolderLock.reset();
            return true;
        case sysfile::FolderLock::State::Taken:
            RecoverJournal();
            return true;
    }
    return true;
}

// A journal left behind: the last run ended without writing its files.
void TForm1::RecoverJournal() {
    const TRecovery recovery = TJournal::Recover(kJournalFileName);
    if (recovery.Found && recovery.Failure.empty()) {
        ShowMessage("Modifications récupérées après un arrêt inattendu : " + std::to_string(recovery.Changes));
    }
    if (recovery.Damaged) {
        ShowMessage("Le journal des modifications est endommagé : seules les modifications qui précèdent le "
                    "dommage sont récupérées. Il est conservé sous le nom " + recovery.KeptAs);
    } else if (!recovery.Failure.empty()) {
        ShowMessage("Le journal des modifications n'a pu être appliqué (" + recovery.Failure +
                    ") ; les fichiers restent tels quels. Il est conservé sous le nom " + recovery.KeptAs);
    }
    // A journal that could not even be put aside is not written over.
    if (!sysfile::IsFile(kJournalFileName)) Journal.Open(kJournalFileName);
}

void TForm1::OpenSelectedList() {
    Counter = 0;
    GoodCount = 0;
    WrongCount = 0;
    const int selected = ComboBox1.ItemIndex();
    const std::string text = selected >= 0 ? ComboBox1.Items()[selected] : std::string();
    if (CurrentList) {
        // The list stays open when it cannot be written; the selector goes back
        // to it, so that it shows the list that new pairs go to.
        OnUnwind restore([this] { RestoreSelector(); });
        Journal.SaveToFile(*CurrentList);
    }
    CurrentList.reset();
    CurrentList = std::make_unique<TInfos>(ListFileName(ListNameOf(text)));
    openText_ = ComboBox1.Text();
    openWasItem_ = selected >= 0;
    Edit3.SetText("");
    Edit4.SetText("");
    Edit5.SetText("");
    CurrentList->Rewind();
    Label5.SetCaption(CountText(CurrentList->Count()));
}

void TForm1::RestoreSelector() {
    if (!openWasItem_) {
        ComboBox1.SetItemIndex(-1);
        ComboBox1.SetText(openText_);
        return;
    }
    // A list removed in the list dialog stays open until it is written: its
    // item comes back, so that the selector shows it and every handler that
    // opens the selected list takes it, never the empty name.
    if (ComboBox1.Items().IndexOf(openText_) < 0) ComboBox1.Items().Add(openText_);
    ComboBox1.SetItemIndex(ComboBox1.Items().IndexOf(openText_));
}

void TForm1::ComboBox1Change(TObject*) { OpenSelectedList(); }

void TForm1::Enregistrement1Click(TObject*) {
    Mode = ModeEntry;
    Enregistrement1.SetChecked(true);
    if (!CurrentList) OpenSelectedList();
    Button1.SetVisible(true);
    Button2.SetVisible(false);
    Button3.SetVisible(false);
    Button4.SetVisible(false);
    Button5.SetVisible(false);
    ComboBox1.SetEnabled(true);
    Paint(Edit3, clWhite);
    Paint(Edit4, clWhite);
    Label8.SetVisible(false);
}

void TForm1::Q1Click(TObject*) { Application->Terminate(); }

void TForm1::Button1Click(TObject*) {
    const std::string label1 = Edit1.Text();
    const std::string label2 = Edit2.Text();
    if (label1.empty() || label2.empty()) {
        ShowMessage("Le libellé du premier element et/ou le deuxième ne peuvent être vide!!!");
        return;
    }
    // Without a labels record (a start-up that failed half-way) the press
    // stores the labels as a change would, when there is a store to hold them.
    if (!LabelsRecord || label1 != LabelsRecord->Term1() || label2 != LabelsRecord->Term2()) {
        if (InfoStore) {
            Journal.Replace(*InfoStore, kLabelsKey, kLabelsKey, label1, label2, "", "");
            LabelsRecord = LastRecord(*InfoStore);
        }
    }
    const std::string term1 = Edit3.Text();
    const std::string term2 = Edit4.Text();
    if (term1.empty() || term2.empty()) return;
    // No list open after a failed opening, whose error box the user has seen:
    // the typed pair stays in the edits until a list can take it.
    if (!CurrentList) return;
    if (CurrentList->Exists(term1)) {
        ShowMessage(term1 + " : existe déjà dans le fichier");
        return;
    }
    Journal.Add(*CurrentList, term1, term1, term2, Edit5.Text(), "");
    Label5.SetCaption(CountText(CurrentList->Count()));
}

void TForm1::Lecture1Click(TObject*) {
    Mode = ModeReading;
    Paint(Edit3, clWhite);
    Paint(Edit4, clWhite);
    Lecture1.SetChecked(true);
    if (!CurrentList) OpenSelectedList();
    Counter = 0;
    ModeListSize = CurrentList->Count();
    Button1.SetVisible(false);
    if (ModeListSize <= 0) return;
    Button2.SetVisible(true);
    Button3.SetVisible(true);
    Button4.SetVisible(true);
    ComboBox1.SetEnabled(true);
    Label8.SetVisible(false);
    Button5.SetVisible(false);
    CurrentList->Rewind();
    CurrentList->Next();
    ShownRecord = CurrentList->Current();
    if (!ShownRecord) return;
    // The entry's own comment too: a comment left over from entry mode would
    // otherwise be stored as this entry's by a "Modifier" right away.
    ShowEntry(ShownRecord);
    AutoReadEntry(*ShownRecord);
    ++Counter;
    Label5.SetCaption(ProgressText(Counter, CurrentList->Count()));
}

void TForm1::Button2Click(TObject*) {
    if (Mode == ModeReading) {
        ReadingForward();
    } else if (Mode == ModeQuizSecond || Mode == ModeQuizFirst) {
        if (!AwaitingAnswer) {
            QuizQuestion();
        } else if (ShownRecord) {
            QuizCheck();
        }
    } else if (Mode == ModeRevision) {
        if (!AwaitingAnswer) {
            RevisionQuestion();
        } else if (ShownRecord) {
            RevisionCheck();
        }
    }
}

void TForm1::Button5Click(TObject*) {
    if (Mode == ModeReading) ReadingBackward();
}

void TForm1::ShowEntry(const TInfoPtr& entry) {
    Edit3.SetText(entry->Term1());
    Edit4.SetText(entry->Term2());
    Edit5.SetText(entry->Comment());
}

void TForm1::ReadingForward() {
    if (!CurrentList) return;
    if (CurrentList->Next()) {
        ShownRecord = CurrentList->Current();
        if (!ShownRecord) return;
        ShowEntry(ShownRecord);
        AutoReadEntry(*ShownRecord);
        ++Counter;
        Button5.SetVisible(true);
        Label5.SetCaption(ProgressText(Counter, CurrentList->Count()));
    } else {
        // Past the last entry: one press that shows nothing new, then the first.
        CurrentList->Rewind();
        Counter = 0;
    }
}

void TForm1::ReadingBackward() {
    if (!CurrentList) return;
    if (CurrentList->Previous()) {
        ShownRecord = CurrentList->Current();
        if (!ShownRecord) return;
        ShowEntry(ShownRecord);
        AutoReadEntry(*ShownRecord);
        --Counter;
        Label5.SetCaption(ProgressText(Counter, CurrentList->Count()));
    } else {
        CurrentList->Rewind();
        Button5.SetVisible(false);
        Counter = 0;
    }
}

// Puts the cursor before the entry that had the ordinal Counter, so that the
// entries after a changed one keep their ordinals. False when the list has
// become too short for that.
bool TForm1::RepositionAfterChange() {
    CurrentList->Rewind();
    for (int i = 1; i < Counter; ++i) {
        if (!CurrentList->Next()) return false;
    }
    return true;
}

void TForm1::Button3Click(TObject*) {
    const std::string term1 = Edit3.Text();
    const std::string term2 = Edit4.Text();
    if (!CurrentList || !ShownRecord || term1.empty() || term2.empty()) return;
    // One pair per first term, as entry mode keeps it: the correction may not
    // take another entry's first term. Keeping its own stays possible, also in
    // an old list where two entries share it.
    const TInfoPtr same = CurrentList->Find(term1);
    const bool ownKey = ShownRecord->Key() == term1 && CurrentList->IndexOf(ShownRecord) >= 0;
    if (same && same != ShownRecord && !ownKey) {
        ShowMessage(term1 + " : existe déjà dans le fichier");
        return;
    }
    // A correction goes to the end of the list. Its cards follow it to a new
    // first term, unless another entry still has the old one.
    const std::string oldKey(ShownRecord->Key());
    Journal.Replace(*CurrentList, ShownRecord, term1, term1, term2, Edit5.Text(), "");
    if (oldKey != term1 && !CurrentList->Exists(oldKey)) {
        MemoryWrite([&] { Memory->RenameKey(OpenListName(), oldKey, term1); });
    }
    if (!RepositionAfterChange()) return;
    ShowMessage("Ok remplacé (Remplacement effectué en fin de liste)");
    Button2Click(nullptr);
}

void TForm1::Button4Click(TObject*) {
    if (!CurrentList || !ShownRecord || Edit3.Text().empty() || Edit4.Text().empty()) return;
    // The deleted entry stays on show, so that "Modifier" can put it back.
    const std::string key(ShownRecord->Key());
    const bool listed = CurrentList->IndexOf(ShownRecord) >= 0;
    Journal.Remove(*CurrentList, ShownRecord);
    if (listed && !CurrentList->Exists(key)) MemoryWrite([&] { Memory->DeleteKey(OpenListName(), key); });
    if (!RepositionAfterChange()) return;
    ShowMessage("Ok supprimé");
}

void TForm1::FormDestroy(TObject*) {
    // Every store that exists is written, each on its own, so that one that
    // fails costs the others nothing; each failure gets its error box.
    bool written = true;
    if (CurrentList) {
        written = Guard([this] { Journal.SaveToFile(*CurrentList); }) && written;
        CurrentList.reset();
    }
    if (InfoStore) written = Guard([this] { Journal.SaveToFile(*InfoStore); }) && written;
    if (ListsStore) written = Guard([this] { Journal.SaveToFile(*ListsStore); }) && written;
    if (QuizStore) {
        QuizStore->Clear();
        Guard([this] { QuizStore->SaveToFile(); });
    }
    // Every change is in its file; a store that could not be written keeps
    // the journal for the next start.
    if (written) Journal.Close();
    InfoStore.reset();
    ListsStore.reset();
    QuizStore.reset();
}

void TForm1::Interrogationsur2imemot1Click(TObject*) { StartQuiz(ModeQuizSecond, Interrogationsur2imemot1); }

void TForm1::Interrogationsur1iermot1Click(TObject*) { StartQuiz(ModeQuizFirst, Interrogationsur1iermot1); }

std::string TForm1::ScoreText(std::string_view prefix) const {
    return std::string(prefix) + std::to_string(GoodCount) + " , Fausses : " + std::to_string(WrongCount);
}

void TForm1::StartQuiz(int mode, TMenuItem& item) {
    StartAsking(mode, item, [this] { return ModeListSize > 0; }, [this] { BuildQuiz(); });
}

void TForm1::StartAsking(int mode, TMenuItem& item, const std::function<bool()>& ready,
                         const std::function<void()>& begin) {
    item.SetChecked(true);
    Button5.SetVisible(false);
    // Writes back what was typed, so that the quiz asks from the list on disk.
    OpenSelectedList();
    Paint(Edit3, clWhite);
    Paint(Edit4, clWhite);
    Counter = 0;
    ModeListSize = CurrentList->Count();
    Button1.SetVisible(false);
    const bool showAnswers = AfficherReponsesBonnesFausses1.Checked();
    if (ready()) {
        askedList_ = OpenListName();
        Mode = mode;
        Button2.SetVisible(true);
        Button3.SetVisible(false);
        Button4.SetVisible(false);
        ComboBox1.SetEnabled(false);
        if (showAnswers) Label8.SetVisible(true);
        begin();
    }
    if (showAnswers) Label8.SetCaption(ScoreText("Reponses Bonnes "));
}

void TForm1::BuildQuiz() {
    // A quiz store that could not be loaded at start-up takes no quiz.
    if (!QuizStore || !CurrentList) return;
    const int count = CurrentList->Count();
    const int n = std::min(QuestionsPerQuiz, count);
    TQuizEngine engine(quizSeed_ ? *quizSeed_
                                 : static_cast<std::uint32_t>(
                                       std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    const std::vector<int> drawn = DrawQuiz(count, n, engine);
    QuizStore->Clear();
    for (const int p : drawn) {
        CurrentList->Rewind();
        for (int i = 0; i <= p; ++i) {
            if (!CurrentList->Next()) ShowMessage("erreur!!!!");
        }
        if (const TInfoPtr r = CurrentList->Current()) {
            QuizStore->Add(r->Key(), r->Term1(), r->Term2(), r->Comment(), r->Extra());
        }
    }
    // The list stays closed while the quiz runs; it is on disk as it stood.
    Journal.SaveToFile(*CurrentList);
    CurrentList.reset();
    QuizStore->Rewind();
    Edit3.SetText("");
    Edit4.SetText("");
    Edit5.SetText("");
    AwaitingAnswer = false;
}

void TForm1::QuizQuestion() {
    if (!QuizStore) return;
    const bool showAnswers = AfficherReponsesBonnesFausses1.Checked();
    Paint(AnswerField(), clWhite);
    Label8.SetVisible(showAnswers);
    if (showAnswers) Label8.SetCaption(ScoreText("Réponses Bonnes "));
    const int n = QuizStore->Count();
    if (QuizStore->Next()) {
        ShownRecord = QuizStore->Current();
        if (!ShownRecord) return;
        ShowQuestion(*ShownRecord);
        questionShownMs_ = NowMs();
        AwaitingAnswer = true;
        ++Counter;
        if (Counter <= n) Label5.SetCaption(ProgressText(Counter, n));
    } else {
        // End of the test: the same questions again from the first.
        QuizStore->Rewind();
        GoodCount = 0;
        WrongCount = 0;
        ShowMessage("------------------------FIN DU TEST------------------------");
        Counter = 0;
    }
}

void TForm1::QuizCheck() {
    JudgeAnswer();
    AwaitingAnswer = false;
    const int n = QuizStore ? QuizStore->Count() : 0;
    if (Counter <= n) Label5.SetCaption(ProgressText(Counter, n));
}

bool TForm1::JudgeAnswer() {
    // On the disk before the verdict shows, so that no verdict seen is lost.
    const bool right = AnswerIsRight(*ShownRecord);
    RecordAnswer(*ShownRecord, right);
    if (right) {
        ++GoodCount;
    } else {
        ++WrongCount;
    }
    ShowVerdict(*ShownRecord, right);
    return right;
}

int TForm1::AskedDirection() const {
    if (Mode == ModeRevision) return revision_ && !revision_->Done() ? revision_->Current().direction : kAskSecond;
    return Mode == ModeQuizFirst ? kAskFirst : kAskSecond;
}

void TForm1::ShowQuestion(const TInfo& entry) {
    if (AskedDirection() == kAskSecond) {
        Edit3.SetText(entry.Term1());
        Edit4.SetText("");
        Edit5.SetText("");
        AutoRead(1, entry.Term1());
    } else {
        Edit3.SetText("");
        Edit4.SetText(entry.Term2());
        Edit5.SetText(entry.Comment());
        AutoRead(2, entry.Term2());
    }
}

bool TForm1::AnswerIsRight(const TInfo& entry) {
    const std::string_view expected = AskedDirection() == kAskSecond ? entry.Term2() : entry.Term1();
    return TrimAnswer(AnswerField().Text()) == TrimAnswer(expected);
}

void TForm1::ShowVerdict(const TInfo& entry, bool right) {
    TEdit& answer = AnswerField();
    const bool second = AskedDirection() == kAskSecond;
    const std::string_view expected = second ? entry.Term2() : entry.Term1();
    const bool showAnswers = AfficherReponsesBonnesFausses1.Checked();
    if (right) {
        Paint(answer, clGreen);
    } else {
        Paint(answer, clRed);
        const std::string typed = answer.Text();
        if (!typed.empty() && showAnswers) {
            answer.SetText(std::string(expected) + "(et non : " + typed + ")");
        } else {
            answer.SetText(expected);
        }
    }
    if (showAnswers) Label8.SetCaption(ScoreText(second ? "Reponses Bonnes " : "Réponses Bonnes "));
    if (second) Edit5.SetText(entry.Comment());
    AutoRead(second ? 2 : 1, expected);
}

void TForm1::OpenMemory() {
    TOpenOutcome outcome;
    try {
        outcome = TMemoryDb::Open(kMemoryDbFileName);
    } catch (const EMemoryError& error) {
        outcome.unwritable = error.what();
    }
    Memory = std::move(outcome.db);
    MemoryUnwritable = outcome.unwritable;
    if (!outcome.keptAs.empty()) ShowMessage(KeptAsideMessage(outcome.keptAs));
    if (!MemoryUnwritable.empty()) ShowMessage(NotRecordedMessage(MemoryUnwritable));
}

void TForm1::MemoryWrite(const std::function<void()>& write) {
    if (!Memory || !MemoryUnwritable.empty()) return;
    // The quizzes and the lists work on as they did without the memory.
    try {
        write();
    } catch (const EMemoryError& error) {
        MemoryUnwritable = error.what();
        ShowMessage(NotRecordedMessage(MemoryUnwritable));
    }
}

void TForm1::RecordAnswer(const TInfo& entry, bool right) {
    Review review;
    review.time_ms = NowMs();
    review.list = askedList_;
    review.key = entry.Key();
    review.direction = AskedDirection();
    review.correct = right;
    review.rating = RatingFor(right);
    review.duration_ms = std::max<std::int64_t>(0, review.time_ms - questionShownMs_);
    review.mode = Mode;
    MemoryWrite([this, &review] { Memory->RecordAnswer(review); });
}

// A revision works like a quiz on the list, but asks what the memory model
// says is due, and new words up to the day's allowance.
void TForm1::Revision1Click(TObject*) {
    // A session whose answers are not kept would schedule nothing.
    if (!Memory || !MemoryUnwritable.empty()) {
        ShowMessage(NotRecordedMessage(MemoryUnwritable));
        return;
    }
    const auto plan = [this] {
        askedList_ = OpenListName();
        revisionEntries_ = EntriesOf(*CurrentList);
        revisionKeys_.clear();
        revisionKeys_.reserve(revisionEntries_.size());
        for (const TInfoPtr& entry : revisionEntries_) revisionKeys_.emplace_back(entry->Key());
        return PlanRevision();
    };
    const auto begin = [this] {
        // The list stays closed while the session runs. It was written back
        // and read again just now, so its file holds all it holds.
        CurrentList.reset();
        Edit3.SetText("");
        Edit4.SetText("");
        Edit5.SetText("");
        AwaitingAnswer = false;
    };
    StartAsking(ModeRevision, Revision1, plan, begin);
}

// A session of what is due now; false, with the message, when nothing is.
bool TForm1::PlanRevision() {
    const std::int64_t now = NowMs();
    const int introduced = Memory->NewIntroducedOn(askedList_, LocalMidnightMs(LocalDayNumber(now)));
    std::vector<Question> plan = Memory->PlanRevision(
        askedList_, revisionKeys_, NewAllowanceLeft(Memory->NewPerDay(askedList_), introduced), QuestionsPerQuiz, now);
    if (plan.empty()) {
        revision_.reset();
        ShowMessage("Rien à réviser pour l'instant." + NextReviewText());
        return false;
    }
    // The entries asked, by key; a key listed twice is its first entry.
    std::unordered_set<std::string_view> asked;
    for (const Question& q : plan) asked.insert(q.key);
    revisionAsked_.clear();
    for (const TInfoPtr& entry : revisionEntries_) {
        if (asked.contains(entry->Key())) revisionAsked_.emplace(entry->Key(), entry);
    }
    revision_ = std::make_unique<TRevision>(std::move(plan));
    return true;
}

std::string TForm1::NextReviewText() {
    const std::optional<NextDue> next = Memory->NextReview(askedList_, revisionKeys_, NowMs());
    if (!next) return {};
    return " Prochaine révision : " + FrenchDate(next->date_ms) + " (" + std::to_string(next->count) + " mots)";
}

void TForm1::RevisionQuestion() {
    const bool showAnswers = AfficherReponsesBonnesFausses1.Checked();
    Paint(Edit3, clWhite);
    Paint(Edit4, clWhite);
    Label8.SetVisible(showAnswers);
    if (showAnswers) Label8.SetCaption(ScoreText("Réponses Bonnes "));
    // After the end of a session the next press starts the next one.
    if (!revision_ && !PlanRevision()) return;
    if (revision_->Done()) {
        const int answers = revision_->Answers();
        const int right = revision_->Right();
        revision_.reset();
        GoodCount = 0;
        WrongCount = 0;
        ShowMessage("Révision terminée : " + std::to_string(answers) + " réponses, " + std::to_string(right) +
                    " bonnes." + NextReviewText());
        Counter = 0;
        return;
    }
    ShownRecord = revisionAsked_.at(revision_->Current().key);
    ShowQuestion(*ShownRecord);
    questionShownMs_ = NowMs();
    AwaitingAnswer = true;
    Counter = revision_->Asked();
    Label5.SetCaption(RevisionProgressText(revision_->Asked(), revision_->Total()));
}

void TForm1::RevisionCheck() {
    if (!revision_ || revision_->Done()) return;
    const int asked = revision_->Asked();
    const bool right = JudgeAnswer();
    // A wrong answer comes back later in the session, which grows by one.
    revision_->Answer(right);
    AwaitingAnswer = false;
    Label5.SetCaption(RevisionProgressText(asked, revision_->Total()));
}

// The progress of the list that is open, or asked from while a quiz or a
// revision runs (its file was written when it started).
void TForm1::Progres1Click(TObject*) {
    if (!Form6) return;
    if (!Memory) {
        ShowMessage(NotRecordedMessage(MemoryUnwritable));
        return;
    }
    const std::string list = CurrentList ? OpenListName() : askedList_;
    const std::vector<std::string> keys = CurrentList ? KeysOf(*CurrentList) : KeysOf(TInfos(ListFileName(list)));
    Form6->ShowProgress(*Memory, list, keys, MemoryUnwritable.empty());
    Form6->ShowModal();
}

void TForm1::Nouvelleliste1Click(TObject*) {
    if (Mode == ModeQuizSecond || Mode == ModeQuizFirst || Mode == ModeRevision) {
        ShowMessage("Gestion des listes disponible uniquement en mode lecture ou enregistrement");
        return;
    }
    // Start-up stopped before the lists or the dialog were made.
    if (!ListsStore || !Form2) return;
    Form2->ShowLists(*ListsStore);
    Form2->ShowModal();
    // Whatever the dialog did, the selector is refilled and lands on the list
    // that sorts last, which is then opened.
    ListsStore->Rewind();
    ComboBox1.SetText("");
    ComboBox1.Items().Clear();
    while (ListsStore->Next()) ComboBox1.Items().Add(ListDisplayText(*ListsStore->Current()));
    ComboBox1.SetItemIndex(ComboBox1.Items().Count() - 1);
    OpenSelectedList();
}

std::string TForm1::OpenListName() const {
    if (!CurrentList) return {};
    const std::string& file = CurrentList->FileName();
    return file.substr(0, file.size() - std::string_view(".vqz").size());
}

std::string TForm1::Label(int which) const {
    if (LabelsRecord) return std::string(which == 1 ? LabelsRecord->Term1() : LabelsRecord->Term2());
    return which == 1 ? "Français" : "Autre langue....";
}

void TForm1::Importeruneliste1Click(TObject*) {
    if (Mode == ModeQuizSecond || Mode == ModeQuizFirst || Mode == ModeRevision) {
        ShowMessage("Import disponible uniquement en mode lecture ou enregistrement");
        return;
    }
    if (!ListsStore || !Form5 || !CurrentList) return;
    if (!OpenDialog1.Execute()) return;
    Form5->Lists = ListsStore.get();
    Form5->OpenList = CurrentList.get();
    Form5->OpenName = OpenListName();
    Form5->ShowImport(OpenDialog1.FileName(), exchange::ReadFileBytes(OpenDialog1.FileName()), Label(1),
                      Label(2));
    Form5->ShowModal();
    if (!Form5->Accepted) return;

    // The pairs reach the list's file at once, in one save rather than one
    // journaled change each: a run killed before the save has imported
    // nothing. They are added to a store read from the file, never to the
    // open list in memory, which would otherwise hold pairs that the journal
    // knows nothing of if the save failed. The open list is written first, so
    // that its file holds its newest pairs, and is read again below.
    const std::string name = Form5->Name();
    const std::string description = Form5->Edit2.Text();
    const auto& pairs = Form5->Result.pairs;
    const bool intoOpenList = name == OpenListName();
    if (intoOpenList) Journal.SaveToFile(*CurrentList);
    TInfos list(ListFileName(name));
    exchange::AddPairs(list, pairs);
    Journal.SaveToFile(list);
    if (intoOpenList) CurrentList.reset();  // its file holds all it held, and the pairs
    const TInfoPtr existing = ListsStore->Find(name);
    if (!existing) {
        Journal.Add(*ListsStore, name, name, description, "", "");
    } else if (existing->Term2() != description) {
        Journal.Replace(*ListsStore, name, name, name, description, "", "");
    }
    // The selector is refilled as after the list dialog, and lands on the
    // imported list, which is then opened.
    ListsStore->Rewind();
    ComboBox1.SetText("");
    ComboBox1.Items().Clear();
    while (ListsStore->Next()) ComboBox1.Items().Add(ListDisplayText(*ListsStore->Current()));
    ComboBox1.SetItemIndex(ComboBox1.Items().IndexOf(ListDisplayText(*ListsStore->Find(name))));
    OpenSelectedList();
    ShowMessage("Liste importée : " + std::to_string(pairs.size()) + " paire(s) ajoutée(s), " +
                std::to_string(Form5->Result.refused.size()) + " ligne(s) refusée(s)");
}

void TForm1::Exporterlaliste1Click(TObject*) {
    if (Mode == ModeQuizSecond || Mode == ModeQuizFirst || Mode == ModeRevision) {
        ShowMessage("Export disponible uniquement en mode lecture ou enregistrement");
        return;
    }
    if (!CurrentList) return;
    SaveDialog1.SetFileName(OpenListName() + ".csv");
    SaveDialog1.SetFilterIndex(1);
    if (!SaveDialog1.Execute()) return;
    // A known extension decides the format; otherwise the chosen filter does,
    // and gives the file its extension.
    std::string path = SaveDialog1.FileName();
    exchange::TExportFormat format;
    if (!exchange::ExportFormatOf(path, format)) {
        const int filter = SaveDialog1.FilterIndex();
        format = filter == 1 ? exchange::TExportFormat::Csv : exchange::TExportFormat::Tsv;
        path += filter == 1 ? ".csv" : filter == 2 ? ".tsv" : ".txt";
    }
    exchange::ExportList(*CurrentList, path, format, Label(1), Label(2));
    ShowMessage("Liste exportée : " + std::to_string(CurrentList->Count()) + " paire(s)");
}

void TForm1::Nombredequestions1Click(TObject*) {
    if (!Form4) return;
    Form4->ShowModal();
    // The choice counts however the dialog was closed.
    const std::pair<const TRadioButton*, int> choices[] = {{&Form4->RadioButton1, 10},
                                                           {&Form4->RadioButton2, 20},
                                                           {&Form4->RadioButton3, 30},
                                                           {&Form4->RadioButton4, 40},
                                                           {&Form4->RadioButton5, 50}};
    for (const auto& [button, count] : choices) {
        if (button->Checked()) QuestionsPerQuiz = count;
    }
}

void TForm1::MnemovaV1001Click(TObject*) {
    if (Form3) Form3->ShowModal();
}

void TForm1::Ecouterlepremiermot1Click(TObject*) { Pronounce({{1, Edit3.Text()}}); }

void TForm1::Ecouterledeuxiememot1Click(TObject*) { Pronounce({{2, Edit4.Text()}}); }

void TForm1::AutoRead(int language, std::string_view term) {
    if (Lireautomatiquement1.Checked()) Pronounce({{language, std::string(term)}});
}

void TForm1::AutoReadEntry(const TInfo& entry) {
    if (Lireautomatiquement1.Checked()) Pronounce({{1, std::string(entry.Term1())}, {2, std::string(entry.Term2())}});
}

// The voice comes from the label as it stands in its field, so that a label
// just typed counts before it is stored.
void TForm1::Pronounce(const std::vector<std::pair<int, std::string>>& texts) {
    if (soundUnavailable_) return;
    std::vector<speech::TUtterance> utterances;
    try {
        for (const auto& [language, text] : texts) {
            if (TrimAnswer(text).empty()) continue;
            const std::string label = language == 1 ? Edit1.Text() : Edit2.Text();
            const std::optional<speech::TVoice> voice = speech::VoiceFor(label);
            if (voice) {
                utterances.push_back({voice->identifier, text});
            } else if (labelsWithoutVoice_.insert(label).second) {
                ShowMessage("Pas de voix pour « " + label +
                            " » : écrivez le nom de la langue dans son libellé (par exemple Anglais).");
            }
        }
    } catch (const speech::TSpeechError& e) {
        SoundUnavailable(e.what());
        return;
    }
    if (utterances.empty()) return;
    if (!speaker_) {
        // Told on the speaker's thread; the box belongs to this one.
        speaker_ = std::make_unique<speech::TSpeaker>(
            [this](const std::string& reason) { Queue([this, reason] { SoundUnavailable(reason); }); });
    }
    speaker_->Speak(std::move(utterances));
}

// One box, then silence for the rest of the run.
void TForm1::SoundUnavailable(const std::string& reason) {
    if (soundUnavailable_) return;
    soundUnavailable_ = true;
    ShowMessage("Aucune sortie son disponible : " + reason);
}
