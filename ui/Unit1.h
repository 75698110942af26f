// The main window: the list selector, the language labels, the fields of one
// entry, the menu of modes, and the stores it keeps for the whole run. One
// class in four files: its controls laid out (Unit1Layout.cpp), the quiz and
// the revision (Unit1Asking.cpp), the lists' dialog, import and export
// (Unit1Lists.cpp), and the rest (Unit1.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Clock.h"
#include "FichierGest.h"
#include "FitRun.h"
#include "Folder.h"
#include "Journal.h"
#include "Judge.h"
#include "ListNames.h"
#include "MemoryDb.h"
#include "Session.h"
#include "SysFile.h"
#include "speech/Speaker.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"
#include "ui/Unit5.h"
#include "ui/Unit6.h"
#include "ui/Unit7.h"
#include "ui/Unit8.h"
#include "vcl/Vcl.h"

inline constexpr int ModeEntry = 0;
inline constexpr int ModeReading = 1;
inline constexpr int ModeQuizSecond = 2;
inline constexpr int ModeQuizFirst = 3;
inline constexpr int ModeRevision = 4;

// "Nbre enregistrements : k sur n" while paging or quizzing; past the end of a
// list that a correction made longer, the entry is announced as modified.
std::string ProgressText(int counter, int count);
// "Nbre enregistrements : n", the size of the open list.
std::string CountText(int count);

// The engine that draws a quiz.
using TQuizEngine = std::mt19937;
// Draws `n` different positions (from 0) of a list of `count` entries. Each
// step takes a uniform b among the entries not yet drawn, counted from the
// second entry to the last and then the first, and draws the b-th of them.
std::vector<int> DrawQuiz(int count, int n, TQuizEngine& engine);
// "Révision : 3 sur 20": the question on show and the questions of the session.
std::string RevisionProgressText(int asked, int total);
// "Révision terminée : 21 réponses, 19 bonnes." and " Prochaine révision :
// 18/12/2026 (12 mots)", their numbers agreeing as French has them.
std::string RevisionEndText(int answers, int right);
std::string NextDueText(const NextDue& next);
// An answer or a stored term without the blanks and control characters
// (codes 0 to 32) around it; any other character, a no-break space too, stays.
std::string_view TrimAnswer(std::string_view text);

class TForm1 : public TForm {
public:
    explicit TForm1(TComponent* Owner);
    ~TForm1() override;

    // Controls, in the order of creation.
    TLabel Label1;
    TLabel Label2;
    TLabel Label7;
    TEdit Edit1;
    TEdit Edit2;
    TGroupBox GroupBox1;
    TLabel Label3;
    TLabel Label4;
    TLabel Label5;
    TLabel Label6;
    TLabel Label8;
    TEdit Edit3;
    TEdit Edit4;
    TButton Button2;
    TEdit Edit5;
    TButton Button5;
    TComboBox ComboBox1;
    TButton Button1;
    TButton Button4;
    TButton Button3;
    TMainMenu MainMenu1;
    TMenuItem N1;
    TMenuItem Nouvelleliste1;
    TMenuItem Nombredequestions1;
    TMenuItem AfficherReponsesBonnesFausses1;
    TMenuItem Importeruneliste1;
    TMenuItem Exporterlaliste1;
    TMenuItem Tableaudelaliste1;
    TMenuItem Progres1;
    TMenuItem Reglagesdelarevision1;
    TMenuItem Q1;
    TMenuItem Mode1;
    TMenuItem Enregistrement1;
    TMenuItem Lecture1;
    TMenuItem Interrogationsur2imemot1;
    TMenuItem Interrogationsur1iermot1;
    TMenuItem Revision1;
    TMenuItem N2;
    TMenuItem Comptermareponsejuste1;
    TMenuItem Prononciation1;
    TMenuItem Ecouterlepremiermot1;
    TMenuItem Ecouterledeuxiememot1;
    TMenuItem Lireautomatiquement1;
    TMenuItem Aproposde1;
    TMenuItem MnemovaV1001;
    TOpenDialog OpenDialog1;
    TSaveDialog SaveDialog1;

    // Held for the whole run: one program per folder.
    std::unique_ptr<sysfile::FolderLock> FolderLock;
    // Every change to the stores below but the quiz store goes through it.
    TJournal Journal;
    // State of the run. A store that could not be loaded stays absent.
    std::unique_ptr<TInfos> InfoStore;
    std::unique_ptr<TInfos> QuizStore;
    std::unique_ptr<TInfos> ListsStore;
    std::unique_ptr<TInfos> CurrentList;
    TInfoPtr LabelsRecord;
    TInfoPtr ShownRecord;
    int Mode = ModeEntry;
    int ModeListSize = 0;
    int Counter = 0;
    int GoodCount = 0;
    int WrongCount = 0;
    bool AwaitingAnswer = false;
    int QuestionsPerQuiz = 0;
    // The dialogs and windows, each made at its first showing: a start needs
    // none of them before the first paint, and most starts show few.
    std::unique_ptr<TForm2> Form2;
    std::unique_ptr<TForm3> Form3;
    std::unique_ptr<TForm4> Form4;
    std::unique_ptr<TForm5> Form5;
    std::unique_ptr<TForm6> Form6;
    std::unique_ptr<TForm7> Form7;
    std::unique_ptr<TForm8> Form8;
    // The answers and cards; absent when the database could not be opened,
    // and until its opening, which starts with the first quiz, reading mode or
    // the first use of the memory, is taken in (MemoryReady).
    std::unique_ptr<TMemoryDb> Memory;
    // Why answers are not recorded, when they are not.
    std::string MemoryUnwritable;
    // A use of the memory: opens it if need be, and takes the opening in,
    // with its boxes. True when it has just said that answers are not recorded.
    bool NeedMemory();

    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);
    // At start-up the list is read in the background (see TLoading); a list
    // picked later is read at once.
    void OpenSelectedList(TLoading loading = TLoading::Now);
    void ComboBox1Change(TObject* Sender);
    void Enregistrement1Click(TObject* Sender);
    void Q1Click(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Lecture1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button5Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void Button4Click(TObject* Sender);
    void Interrogationsur2imemot1Click(TObject* Sender);
    void Interrogationsur1iermot1Click(TObject* Sender);
    void BuildQuiz();
    void Nouvelleliste1Click(TObject* Sender);
    void Nombredequestions1Click(TObject* Sender);
    void MnemovaV1001Click(TObject* Sender);
    void Importeruneliste1Click(TObject* Sender);
    void Exporterlaliste1Click(TObject* Sender);
    void Tableaudelaliste1Click(TObject* Sender);
    void Revision1Click(TObject* Sender);
    void Progres1Click(TObject* Sender);
    void Reglagesdelarevision1Click(TObject* Sender);
    void Comptermareponsejuste1Click(TObject* Sender);
    void Ecouterlepremiermot1Click(TObject* Sender);
    void Ecouterledeuxiememot1Click(TObject* Sender);

    // Reading aloud, when "Lire automatiquement" is checked: a term in the
    // language of its field (1: the first, 2: the second), as a question or
    // a verdict shows it; both terms of the entry that reading mode shows.
    void AutoRead(int language, std::string_view term);
    void AutoReadEntry(const TInfo& entry);

    // Fits the memory model to the answers on a thread of its own, unless a
    // fit runs already; `automatic` fits only when one is due. Whatever comes
    // of it is told through OnFitProgress and OnFitEnded, on this thread.
    void StartFit(bool automatic);
    bool FitRunning() const { return fitRunning_; }
    std::function<void(double)> OnFitProgress;
    std::function<void(const FitReport&)> OnFitEnded;

    // Every quiz start seeds its draw afresh from the clock, or from this seed
    // when one is set, so that a draw can be replayed.
    void SetQuizSeed(std::optional<std::uint32_t> seed) { quizSeed_ = seed; }

private:
    // Whether a quiz or a revision runs.
    bool Asking() const { return Mode == ModeQuizSecond || Mode == ModeQuizFirst || Mode == ModeRevision; }
    // Refills the selector from the lists store and lands on its first or last
    // item, or on the item of the list named.
    enum class SelectorLanding { First, Last, Named };
    void RefillSelector(SelectorLanding landing, const std::string& list = {});
    // An answer field's colour, told to screen readers as well: green is a
    // right answer, amber a near one, red a wrong one.
    static void Paint(TEdit& field, TColor color);
    bool TakeFolder();
    void RecoverJournal();
    void RestoreSelector();
    // The name of the open list, from its file name.
    std::string OpenListName() const;
    std::string Label(int which) const;
    void ShowLabelCaptions();
    // Return in an answer field: "Suivant->" in a quiz or a revision.
    void AnswerReturn();
    void ShowEntry(const TInfoPtr& entry);
    void ReadingForward();
    void ReadingBackward();
    bool RepositionAfterChange();
    void StartQuiz(int mode, TMenuItem& item);
    // The steps that start a quiz and a revision alike: `ready` tells, once
    // the list is open again, whether there is anything to ask; `begin` sets
    // the questions up once the window has switched to `mode`.
    void StartAsking(int mode, TMenuItem& item, const std::function<bool()>& ready,
                     const std::function<void()>& begin);
    void QuizQuestion();
    void QuizCheck();
    // The term the question on show asks: kAskSecond or kAskFirst.
    int AskedDirection() const;
    TEdit& AnswerField() { return AskedDirection() == kAskSecond ? Edit4 : Edit3; }
    // What a question and a verdict show, in a quiz and in a revision alike.
    void ShowQuestion(const TInfo& entry);
    bool AnswerIsRight(const TInfo& entry);
    // The quizzes' exact verdict, or the revision's judge's.
    Judgement Judge(const TInfo& entry);
    // Judges the answer on show, records it, counts it and shows the verdict.
    Judgement JudgeAnswer();
    void ShowVerdict(const TInfo& entry, const Judgement& judgement);
    // Starts the database's opening on its thread, once in a run.
    void OpenMemory();
    // Takes in the database's opening, waiting for it if it is still running,
    // and shows its boxes. The opening's end and the first use of the memory
    // call it, whichever comes first; then it does nothing. True when it has
    // just said that answers are not recorded.
    bool MemoryReady();
    bool memoryAsked_ = false;
    std::future<TOpenOutcome> memoryOpening_;
    // Whether the opening found a fit due (written by the opening's thread
    // before its end, read once it is taken in).
    bool fitDueAtOpening_ = false;
    bool closing_ = false;  // FormDestroy has begun
    // Runs a change of the memory; when the database cannot take it, one box
    // says why and nothing more is recorded in this run.
    void MemoryWrite(const std::function<void()>& write);
    void RecordAnswer(const TInfo& entry, const Judgement& judgement);
    bool PlanRevision();
    void RevisionQuestion();
    void RevisionCheck();
    // " Prochaine révision : 18/12/2026 (12 mots)", or nothing when no card
    // of the list will come due.
    std::string NextReviewText();
    std::string ScoreText(std::string_view prefix) const;

    // What the selector showed when CurrentList was opened.
    std::string openText_;
    bool openWasItem_ = false;
    std::optional<std::uint32_t> quizSeed_;
    // The list that the quiz or the revision asks from, and when the question
    // on show was shown.
    std::string askedList_;
    std::int64_t questionShownMs_ = 0;
    // The running revision; the entries of its list, their keys, and the
    // entries it asks by key (their places in the list).
    std::unique_ptr<TRevision> revision_;
    std::vector<TInfoPtr> revisionEntries_;
    std::vector<std::string> revisionKeys_;
    std::unordered_map<std::string, std::size_t> revisionAsked_;
    // The place of the entry on show, and the revision's judge of each
    // direction, made at its first answer over the session's entries.
    std::size_t revisionShown_ = 0;
    std::unique_ptr<TAnswerJudge> revisionJudges_[2];
    TAnswerJudge& RevisionJudge(int direction);
    // The last answer as recorded.
    Review recorded_;
    // A verdict on show that was not right, which "Compter ma réponse juste"
    // may still turn right until the next question.
    struct Overrulable {
        Review review;
        TEdit* field;
        std::string expected;
        int asked;
    };
    std::optional<Overrulable> overrulable_;
    void SetOverrulable(std::optional<Overrulable> answer);

    // Speaks each text in the voice of its language's label.
    void Pronounce(const std::vector<std::pair<int, std::string>>& texts);
    void SoundUnavailable(const std::string& reason);
    bool soundUnavailable_ = false;
    std::set<std::string> labelsWithoutVoice_;
    // Last, so that it stops, and tells no more, before the rest goes.
    std::unique_ptr<speech::TSpeaker> speaker_;
    // The fits, through a connection of their own; stopped, as the speaker
    // is, before the rest goes.
    void FitEnded(const FitReport& report);
    bool fitRunning_ = false;
    TMemoryThread fitThread_;
};

extern TForm1* Form1;
