#include "ui/Unit1.h"

#include <exception>
#include <functional>
#include <utility>

#include "speech/Voices.h"

TForm1* Form1 = nullptr;

std::string CountText(int count) { return "Nbre enregistrements : " + std::to_string(count); }

namespace {

// The store's last record, where Add puts a new one.
TInfoPtr LastRecord(TInfos& store) {
    store.Rewind();
    while (store.Next()) {
    }
    return store.Count() > 0 ? store.Current() : nullptr;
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

TForm1::~TForm1() { DoDestroy(); }

void TForm1::FormCreate(TObject*) {
    if (!TakeFolder()) return;
    // Nothing is written while starting, but what a killed run left to recover.
    InfoStore = std::make_unique<TInfos>(kInfoFile);
    QuizStore = std::make_unique<TInfos>(kQuizFile);
    ListsStore = std::make_unique<TInfos>(kListsFile);
    LabelsRecord = InfoStore->Find(kLabelsKey);
    QuestionsPerQuiz = 20;
    if (ListsStore->Count() == 0) {
        Journal.Derive(*ListsStore, "Base", "Base", "Fichier de base ne peut-être supprimé", "", "");
    }
    // The first in sorted order, which need not be Base.
    RefillSelector(SelectorLanding::First);
    OpenSelectedList(TLoading::Background);
    Mode = ModeEntry;
    if (LabelsRecord) {
        Edit1.SetText(LabelsRecord->Term1());
        Edit2.SetText(LabelsRecord->Term2());
    } else {
        Journal.Derive(*InfoStore, kLabelsKey, Edit1.Text(), Edit2.Text(), "", "");
        LabelsRecord = InfoStore->Find(kLabelsKey);
    }
    ShowLabelCaptions();
    Label5.SetCaption(CountText(CurrentList->Count()));
    Label8.SetVisible(false);
    Button5.SetVisible(false);
    // The list's entries are read once the window is up: its first paint
    // needs only their count.
    Queue([this] {
        if (CurrentList) CurrentList->StartReading();
    });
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

void TForm1::OpenSelectedList(TLoading loading) {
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
    // At start-up, read on a thread once the window shows: its count is known
    // at once, and the first use of its entries waits for it.
    CurrentList = std::make_unique<TInfos>(ListFileName(ListNameOf(text)), loading);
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
    SetOverrulable(std::nullopt);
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

// The captions of the terms' fields name the stored labels.
void TForm1::ShowLabelCaptions() {
    if (!LabelsRecord) return;
    Label3.SetCaption("Mot (" + std::string(LabelsRecord->Term1()) + ") :");
    Label4.SetCaption("Mot (" + std::string(LabelsRecord->Term2()) + ") :");
}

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
            ShowLabelCaptions();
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
    // Its corrections and deletions reach the cards: the memory opens meanwhile.
    OpenMemory();
    Mode = ModeReading;
    Paint(Edit3, clWhite);
    Paint(Edit4, clWhite);
    Lecture1.SetChecked(true);
    SetOverrulable(std::nullopt);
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
    // An opening still running at a quick quit is waited for, so that it
    // tells no form that is going, and its boxes are shown all the same.
    closing_ = true;
    MemoryReady();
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

// Opening mnemova.db checks the whole file and prepares every statement, on
// a thread of its own. It is not a start-up's work: most starts record no
// answer before the user asks for a quiz, and a window that shows nothing of
// the memory needs none of it. It starts with a quiz or with reading mode, so
// that the file is open by the first answer or correction, or at the first
// use, which waits for it; every use waits for its end, so answers are
// recorded in order.
void TForm1::OpenMemory() {
    if (memoryAsked_) return;
    memoryAsked_ = true;
    memoryOpening_ = std::async(std::launch::async, [this] {
        TOpenOutcome outcome;
        try {
            outcome = TMemoryDb::Open(kMemoryDbFileName);
            // Asked here, so that a start with no fit due (most of them)
            // opens no second connection and no thread to learn it.
            if (outcome.db && outcome.unwritable.empty()) {
                try {
                    fitDueAtOpening_ =
                        AutomaticFitDue(outcome.db->LastFit(), outcome.db->AnswerCount(), NowMs());
                } catch (const EMemoryError&) {
                    fitDueAtOpening_ = true;  // the fit's own reading will say why, or fit
                }
            }
        } catch (const std::exception& error) {
            outcome.unwritable = error.what();
        }
        Queue([this] { MemoryReady(); });
        return outcome;
    });
}

bool TForm1::NeedMemory() {
    OpenMemory();
    return MemoryReady();
}

bool TForm1::MemoryReady() {
    if (!memoryOpening_.valid()) return false;
    TOpenOutcome outcome = memoryOpening_.get();
    Memory = std::move(outcome.db);
    MemoryUnwritable = outcome.unwritable;
    if (!outcome.keptAs.empty()) ShowMessage(KeptAsideMessage(outcome.keptAs));
    if (!MemoryUnwritable.empty()) ShowMessage(NotRecordedMessage(MemoryUnwritable));
    // A fit that the opening found due starts now; none starts at the end.
    if (!closing_ && fitDueAtOpening_) StartFit(true);
    return !MemoryUnwritable.empty();
}

// The fit reads and writes the file through a connection of its own, so the
// window answers on meanwhile; an answer waits for the fit's one short write.
void TForm1::StartFit(bool automatic) {
    if (fitRunning_) return;
    if (!Memory || !MemoryUnwritable.empty()) {
        if (automatic) return;
        FitReport refused;
        refused.result.refusal = "Ajustement impossible : " + MemoryUnwritable + ".";
        FitEnded(refused);
        return;
    }
    fitRunning_ = true;
    fitThread_.Run([this, path = Memory->Path(), automatic, now = NowMs()](const std::atomic<bool>& stop) {
        FitControl control;
        control.cancel = &stop;
        control.progress = [this](double share) {
            Queue([this, share] {
                if (Form8) Form8->FitProgressed(share);
                if (OnFitProgress) OnFitProgress(share);
            });
        };
        const FitReport report = FitDatabase(path, automatic, now, control);
        Queue([this, report] { FitEnded(report); });
    });
}

void TForm1::FitEnded(const FitReport& report) {
    fitRunning_ = false;
    // An automatic fit found nothing due as the learner asked for one.
    if (!report.due && Form8 && Form8->Fitting()) {
        StartFit(false);
    } else if (Form8) {
        Form8->FitEnded(report);
    }
    if (OnFitEnded) OnFitEnded(report);
}

void TForm1::MemoryWrite(const std::function<void()>& write) {
    NeedMemory();
    if (!Memory || !MemoryUnwritable.empty()) return;
    // The quizzes and the lists work on as they did without the memory.
    try {
        write();
    } catch (const EMemoryError& error) {
        MemoryUnwritable = error.what();
        ShowMessage(NotRecordedMessage(MemoryUnwritable));
    }
}

// The progress of the list that is open, or asked from while a quiz or a
// revision runs (its file was written when it started).
void TForm1::Progres1Click(TObject*) {
    if (!ListsStore) return;
    const bool told = NeedMemory();
    if (!Memory) {
        if (!told) ShowMessage(NotRecordedMessage(MemoryUnwritable));
        return;
    }
    const std::string list = CurrentList ? OpenListName() : askedList_;
    const std::vector<std::string> keys = CurrentList ? KeysOf(*CurrentList) : KeysOf(TInfos(ListFileName(list)));
    if (!Form6) Form6 = std::make_unique<TForm6>(this);
    Form6->ShowProgress(*Memory, list, keys);
    Form6->ShowModal();
}

// The revision's settings of the same list as "Progrès...".
void TForm1::Reglagesdelarevision1Click(TObject*) {
    // Start-up stopped before the lists were made: no dialog.
    if (!ListsStore) return;
    const bool told = NeedMemory();
    if (!Memory || !MemoryUnwritable.empty()) {
        if (!told) ShowMessage(NotRecordedMessage(MemoryUnwritable));
        return;
    }
    const std::string list = CurrentList ? OpenListName() : askedList_;
    if (list.empty()) return;
    if (!Form8) {
        Form8 = std::make_unique<TForm8>(this);
        Form8->Write = [this](const std::function<void()>& write) { MemoryWrite(write); };
        Form8->StartFit = [this] { StartFit(false); };
    }
    Form8->ShowSettings(*Memory, list);
    Form8->ShowModal();
    // A running revision judges its next answer by them.
    if (Mode == ModeRevision && list == askedList_ && Memory) {
        const JudgeOptions options = Memory->JudgeOptionsOf(list);
        for (auto& judge : revisionJudges_) {
            if (judge) judge->SetOptions(options);
        }
    }
}

std::string TForm1::OpenListName() const {
    if (!CurrentList) return {};
    const std::string& file = CurrentList->FileName();
    return file.substr(0, file.size() - kListExtension.size());
}

std::string TForm1::Label(int which) const {
    if (LabelsRecord) return std::string(which == 1 ? LabelsRecord->Term1() : LabelsRecord->Term2());
    return which == 1 ? kDefaultLabel1 : kDefaultLabel2;
}

void TForm1::Nombredequestions1Click(TObject*) {
    if (!ListsStore) return;
    if (!Form4) Form4 = std::make_unique<TForm4>(this);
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
    if (!ListsStore) return;
    if (!Form3) Form3 = std::make_unique<TForm3>(this);
    Form3->ShowModal();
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
