// The main window's controls: their places, texts, keys and handlers.
#include "ui/Unit1.h"

// Members are built in their order of declaration, not the order written here, so each parent must
// stay declared before the controls that take its address. GroupBox1 comes before Label3 to
// Button5, MainMenu1 before N1, and N1 before its items. Moving a parent below its children in the
// class would hand them an object not yet built.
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
      Tableaudelaliste1(&N1),
      Progres1(&N1),
      Reglagesdelarevision1(&N1),
      Q1(&N1),
      Mode1(&MainMenu1),
      Enregistrement1(&Mode1),
      Lecture1(&Mode1),
      Interrogationsur2imemot1(&Mode1),
      Interrogationsur1iermot1(&Mode1),
      Revision1(&Mode1),
      N2(&Mode1),
      Comptermareponsejuste1(&Mode1),
      Prononciation1(&MainMenu1),
      Ecouterlepremiermot1(&Prononciation1),
      Ecouterledeuxiememot1(&Prononciation1),
      Lireautomatiquement1(&Prononciation1),
      Aproposde1(&MainMenu1),
      MnemovaV1001(&Aproposde1),
      OpenDialog1(this),
      SaveDialog1(this) {
    SetCaption("Mnemova ");
    // A single border does not resize, which the fixed pixel bounds below rely on: every control
    // keeps the place set here in a 435 by 416 client area.
    SetBorderStyle(TFormBorderStyle::bsSingle);
    SetPosition(TPosition::poScreenCenter);
    SetColor(clBtnFace);
    SetClientSize(435, 416);

    // Each label names the control it is tied to as its focus control, so the label and its field
    // stay paired.
    Label1.SetBounds(17, 40, 90, 13);
    Label1.SetCaption("Libellé du premier :");
    Label1.SetFocusControl(&Edit1);
    Label2.SetBounds(17, 67, 100, 13);
    Label2.SetCaption("Libellé du deuxieme :");
    Label2.SetFocusControl(&Edit2);
    Label7.SetBounds(20, 101, 69, 13);
    Label7.SetCaption("Liste actuelle :");
    Label7.SetFocusControl(&ComboBox1);

    // The two language labels start from their defaults and take no longer text than a term does.
    // They are out of the Tab order, so Tab moves among the fields of the entry instead.
    Edit1.SetBounds(131, 37, 287, 21);
    Edit1.SetText(kDefaultLabel1);
    Edit1.SetMaxLength(kMaxTermLength);
    Edit1.SetTabStop(false);
    Edit1.SetTabOrder(0);
    Edit2.SetBounds(131, 64, 287, 21);
    Edit2.SetText(kDefaultLabel2);
    Edit2.SetMaxLength(kMaxTermLength);
    Edit2.SetTabStop(false);
    Edit2.SetTabOrder(1);

    // The controls made inside the box are placed within its 419 by 217 area: Edit3 starts at 136
    // and is 274 wide, so it ends at 410.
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
    // The score line, hidden until a quiz or a revision starts with "Afficher Réponses
    // Bonnes/Fausses" checked. ScoreText rewrites it from GoodCount and WrongCount, which both
    // start at 0 as this caption does.
    Label8.SetBounds(3, 24, 310, 23);
    Label8.SetFont({"Tahoma", 19, true, clGreen});
    // "Reponses" without its accent is the program's own text, as written.
    Label8.SetCaption("Reponses Bonnes 0 , Fausses : 0");
    Label8.SetVisible(false);

    // Inside the box Tab goes Edit3, Edit4, Edit5, then Suivant and Précédent: Edit5 takes order 2
    // although it is made after Button2.
    Edit3.SetBounds(136, 72, 274, 21);
    Edit3.SetMaxLength(kMaxTermLength);
    Edit3.SetColor(clWhite);
    Edit3.SetTabOrder(0);
    Edit4.SetBounds(136, 112, 274, 21);
    Edit4.SetMaxLength(kMaxTermLength);
    Edit4.SetTabOrder(1);
    // In either term field, Return goes through AnswerReturn. That does nothing unless a quiz or a
    // revision runs and Suivant is shown and enabled, so in entry and reading modes Return leaves
    // the fields alone.
    Edit3.OnReturn = [this](TObject*) { AnswerReturn(); };
    Edit4.OnReturn = [this](TObject*) { AnswerReturn(); };
    // Hidden until StartAsking shows it for a quiz or a revision.
    Button2.SetBounds(332, 160, 75, 25);
    Button2.SetCaption("Suivant->");
    Button2.SetVisible(false);
    Button2.SetTabOrder(3);
    Button2.OnClick = [this](TObject* Sender) { Button2Click(Sender); };
    Edit5.SetBounds(136, 136, 274, 21);
    Edit5.SetMaxLength(kMaxTermLength);
    Edit5.SetTabOrder(2);
    // Sits just left of Suivant, 251 plus 75 ending at 326 before Suivant's 332. StartAsking hides
    // it again when asking starts.
    Button5.SetBounds(251, 160, 75, 25);
    Button5.SetCaption("<-Précédent");
    Button5.SetVisible(false);
    Button5.SetTabOrder(4);
    Button5.OnClick = [this](TObject* Sender) { Button5Click(Sender); };

    // Sorted, so the lists appear in alphabetical order whatever order they are added in. The text
    // here shows only until the selector is filled.
    ComboBox1.SetBounds(131, 93, 287, 21);
    ComboBox1.SetSorted(true);
    ComboBox1.SetItemHeight(13);
    ComboBox1.SetText("Base (Fichier de base ne peut-être supprimé)");
    ComboBox1.SetTabStop(false);
    ComboBox1.SetTabOrder(3);
    ComboBox1.OnChange = [this](TObject* Sender) { ComboBox1Change(Sender); };

    // Enregistrer is shown at start, matching entry mode; Supprimer and Modifier start hidden.
    // StartAsking hides all three while asking.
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
    // Auto-check lets a click toggle the option with no handler of its own. It starts checked, so
    // scores and the wrong answer typed show by default; every question and verdict reads
    // Checked() afresh.
    AfficherReponsesBonnesFausses1.SetAutoCheck(true);
    AfficherReponsesBonnesFausses1.SetChecked(true);
    Importeruneliste1.SetCaption("Importer une liste...");
    Importeruneliste1.OnClick = [this](TObject* Sender) { Importeruneliste1Click(Sender); };
    Exporterlaliste1.SetCaption("Exporter la liste...");
    Exporterlaliste1.OnClick = [this](TObject* Sender) { Exporterlaliste1Click(Sender); };
    Tableaudelaliste1.SetCaption("Tableau de la liste...");
    Tableaudelaliste1.SetShortCut(ShortCut('T', scCtrl));
    Tableaudelaliste1.OnClick = [this](TObject* Sender) { Tableaudelaliste1Click(Sender); };
    OpenDialog1.SetTitle("Importer une liste");
    // Each filter is a description and its patterns separated by "|", with several patterns of one
    // filter separated by ";". The last filter, "*", lets any file be picked.
    OpenDialog1.SetFilter(
        "Listes de mots (*.csv, *.tsv, *.txt, *.kvtml)|*.csv;*.tsv;*.txt;*.kvtml|CSV (*.csv)|*.csv|"
        "Texte séparé par des tabulations (*.tsv, *.txt)|*.tsv;*.txt|KDE (*.kvtml)|*.kvtml|"
        "Tous les fichiers|*");
    SaveDialog1.SetTitle("Exporter la liste");
    // The two tab-separated choices share a description but give different extensions, .tsv or
    // .txt.
    SaveDialog1.SetFilter(
        "CSV, séparateur point-virgule (*.csv)|*.csv|Texte séparé par des tabulations (*.tsv)|*.tsv|"
        "Texte séparé par des tabulations (*.txt)|*.txt");
    Progres1.SetCaption("Progrès...");
    Progres1.OnClick = [this](TObject* Sender) { Progres1Click(Sender); };
    Reglagesdelarevision1.SetCaption("Réglages de la révision...");
    Reglagesdelarevision1.OnClick = [this](TObject* Sender) { Reglagesdelarevision1Click(Sender); };
    Q1.SetCaption("Quitter");
    Q1.SetShortCut(vkF4);
    Q1.OnClick = [this](TObject* Sender) { Q1Click(Sender); };
    // These two handlers are attached after the other items, which does not matter: all are in
    // place before DoCreate.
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
    // The five modes form one radio group, so checking one unchecks the others; StartAsking relies
    // on this when it checks only its own item.
    for (TMenuItem* item :
         {&Enregistrement1, &Lecture1, &Interrogationsur2imemot1, &Interrogationsur1iermot1, &Revision1}) {
        item->SetRadioItem(true);
    }
    // Checked at start to match Mode, which starts as ModeEntry.
    Enregistrement1.SetChecked(true);
    Enregistrement1.OnClick = [this](TObject* Sender) { Enregistrement1Click(Sender); };
    N2.SetCaption("-");
    // Only while a revision's verdict that was not right is on show.
    Comptermareponsejuste1.SetCaption("Compter ma réponse juste");
    Comptermareponsejuste1.SetShortCut(scCtrl + 'J');
    // Off at start. SetOverrulable turns it on only while an overrulable verdict is on show, and
    // every new question turns it off again.
    Comptermareponsejuste1.SetEnabled(false);
    Comptermareponsejuste1.OnClick = [this](TObject* Sender) {
        Comptermareponsejuste1Click(Sender);
    };

    Prononciation1.SetCaption("Prononciation");
    Ecouterlepremiermot1.SetCaption("Écouter le premier mot");
    Ecouterlepremiermot1.SetShortCut(vkF11);
    Ecouterlepremiermot1.OnClick = [this](TObject* Sender) { Ecouterlepremiermot1Click(Sender); };
    Ecouterledeuxiememot1.SetCaption("Écouter le deuxième mot");
    Ecouterledeuxiememot1.SetShortCut(vkF12);
    Ecouterledeuxiememot1.OnClick = [this](TObject* Sender) { Ecouterledeuxiememot1Click(Sender); };
    Lireautomatiquement1.SetCaption("Lire automatiquement");
    // Unchecked at start and with no handler: AutoRead and AutoReadEntry read its check each time
    // they are called.
    Lireautomatiquement1.SetAutoCheck(true);

    Aproposde1.SetCaption("A propos de...");
    MnemovaV1001.SetCaption("Mnemova ");

    // The handlers are attached last, once every control is set up, so FormCreate, which DoCreate
    // runs, finds the window complete.
    OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
    OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
    DoCreate();
}
