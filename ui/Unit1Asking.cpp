// The quiz and the revision: drawing or planning the questions, showing each
// one, judging the answer typed, recording it before its verdict shows.
#include "ui/Unit1.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "Days.h"
#include "French.h"

// An answer is recorded with the mode the window asks it in.
static_assert(ModeQuizSecond == kModeQuizSecond && ModeQuizFirst == kModeQuizFirst && ModeRevision == kModeRevision);

namespace {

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

}  // namespace

std::string RevisionProgressText(int asked, int total) {
    return "Révision : " + std::to_string(asked) + " sur " + std::to_string(total);
}

std::string RevisionEndText(int answers, int right) {
    return "Révision terminée : " + CountOf(answers, "réponse", "réponses") + ", " +
           CountOf(right, "bonne", "bonnes") + ".";
}

std::string NextDueText(const NextDue& next) {
    return " Prochaine révision : " + FrenchDate(next.date_ms) + " (" +
           CountOf(next.count, "mot", "mots") + ")";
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

void TForm1::Paint(TEdit& field, TColor color) {
    field.SetColor(color);
    field.SetAccessibleDescription(color == clGreen   ? "Bonne réponse"
                                   : color == clAmber ? "Presque juste"
                                   : color == clRed   ? "Mauvaise réponse"
                                                      : "");
}

void TForm1::Interrogationsur2imemot1Click(TObject*) { StartQuiz(ModeQuizSecond, Interrogationsur2imemot1); }

void TForm1::Interrogationsur1iermot1Click(TObject*) { StartQuiz(ModeQuizFirst, Interrogationsur1iermot1); }

std::string TForm1::ScoreText(std::string_view prefix) const {
    return std::string(prefix) + std::to_string(GoodCount) + " , Fausses : " + std::to_string(WrongCount);
}

void TForm1::StartQuiz(int mode, TMenuItem& item) {
    // Its answers are recorded: the memory opens while the first question waits.
    OpenMemory();
    StartAsking(mode, item, [this] { return ModeListSize > 0; }, [this] { BuildQuiz(); });
}

void TForm1::StartAsking(int mode, TMenuItem& item, const std::function<bool()>& ready,
                         const std::function<void()>& begin) {
    item.SetChecked(true);
    SetOverrulable(std::nullopt);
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
    // "Reponses" without its accent is the program's own text, as written.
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
            // The program's own text, as written.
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

Judgement TForm1::JudgeAnswer() {
    // On the disk before the verdict shows, so that no verdict seen is lost.
    const Judgement judgement = Judge(*ShownRecord);
    RecordAnswer(*ShownRecord, judgement);
    if (judgement.CountsRight()) {
        ++GoodCount;
    } else {
        ++WrongCount;
    }
    ShowVerdict(*ShownRecord, judgement);
    return judgement;
}

// The quizzes keep their exact comparison: their scores mean what they
// always meant. The revision's grades feed the memory model, which needs to
// know a word recalled with a slip from a word forgotten.
Judgement TForm1::Judge(const TInfo& entry) {
    if (Mode == ModeRevision)
        return RevisionJudge(AskedDirection()).Judge(revisionShown_, AnswerField().Text());
    return AnswerIsRight(entry) ? Judgement{Verdict::Right, {}, {}} : Judgement{};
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

void TForm1::ShowVerdict(const TInfo& entry, const Judgement& judgement) {
    TEdit& answer = AnswerField();
    const bool second = AskedDirection() == kAskSecond;
    const std::string_view expected = second ? entry.Term2() : entry.Term1();
    const bool showAnswers = AfficherReponsesBonnesFausses1.Checked();
    if (judgement.verdict == Verdict::Right) {
        Paint(answer, clGreen);
    } else if (judgement.verdict == Verdict::Near) {
        // What was expected, whatever the option: a near answer is a lesson too.
        Paint(answer, clAmber);
        answer.SetText(std::string(expected) +
                       (judgement.near.shared ? "(aussi : " : "(presque : ") + answer.Text() + ")");
    } else {
        Paint(answer, clRed);
        const std::string typed = answer.Text();
        if (!typed.empty() && showAnswers) {
            answer.SetText(std::string(expected) + "(et non : " + typed + ")");
        } else {
            answer.SetText(expected);
        }
    }
    // Both spellings are the program's own texts, as written: one per direction.
    if (showAnswers) Label8.SetCaption(ScoreText(second ? "Reponses Bonnes " : "Réponses Bonnes "));
    if (second) Edit5.SetText(entry.Comment());
    AutoRead(second ? 2 : 1, expected);
}

void TForm1::RecordAnswer(const TInfo& entry, const Judgement& judgement) {
    Review review;
    review.time_ms = NowMs();
    review.list = askedList_;
    review.key = entry.Key();
    review.direction = AskedDirection();
    review.correct = judgement.CountsRight();
    review.rating = static_cast<int>(RatingOf(judgement.verdict));
    review.duration_ms = std::max<std::int64_t>(0, review.time_ms - questionShownMs_);
    review.mode = Mode;
    MemoryWrite([this, &review] { Memory->RecordAnswer(review); });
    recorded_ = std::move(review);
}

// A revision works like a quiz on the list, but asks what the memory model
// says is due, and new words up to the day's allowance.
void TForm1::Revision1Click(TObject*) {
    // A session whose answers are not kept would schedule nothing.
    const bool told = NeedMemory();
    if (!Memory || !MemoryUnwritable.empty()) {
        if (!told) ShowMessage(NotRecordedMessage(MemoryUnwritable));
        return;
    }
    const auto plan = [this] {
        askedList_ = OpenListName();
        // The judges see the entries they were made of: they go first.
        for (auto& judge : revisionJudges_) judge.reset();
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
    std::vector<Question> plan =
        Memory->PlanRevision(askedList_, revisionKeys_, Memory->NewWordsLeftToday(askedList_, now),
                             QuestionsPerQuiz, now);
    if (plan.empty()) {
        revision_.reset();
        ShowMessage("Rien à réviser pour l'instant." + NextReviewText());
        return false;
    }
    // The entries asked, by key; a key listed twice is its first entry.
    std::unordered_set<std::string_view> asked;
    for (const Question& q : plan) asked.insert(q.key);
    revisionAsked_.clear();
    for (std::size_t i = 0; i < revisionEntries_.size(); ++i) {
        if (asked.contains(revisionEntries_[i]->Key()))
            revisionAsked_.emplace(revisionEntries_[i]->Key(), i);
    }
    revision_ = std::make_unique<TRevision>(std::move(plan));
    return true;
}

std::string TForm1::NextReviewText() {
    const std::optional<NextDue> next = Memory->NextReview(askedList_, revisionKeys_, NowMs());
    if (!next) return {};
    return NextDueText(*next);
}

void TForm1::RevisionQuestion() {
    SetOverrulable(std::nullopt);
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
        ShowMessage(RevisionEndText(answers, right) + NextReviewText());
        Counter = 0;
        StartFit(true);
        return;
    }
    revisionShown_ = revisionAsked_.at(revision_->Current().key);
    ShownRecord = revisionEntries_[revisionShown_];
    ShowQuestion(*ShownRecord);
    questionShownMs_ = NowMs();
    AwaitingAnswer = true;
    Counter = revision_->Asked();
    Label5.SetCaption(RevisionProgressText(revision_->Asked(), revision_->Total()));
}

void TForm1::RevisionCheck() {
    if (!revision_ || revision_->Done()) return;
    const int asked = revision_->Asked();
    TEdit& field = AnswerField();
    const std::string expected(AskedDirection() == kAskSecond ? ShownRecord->Term2()
                                                              : ShownRecord->Term1());
    const Judgement judgement = JudgeAnswer();
    // A wrong answer comes back later in the session, which grows by one; a
    // near one is a word recalled.
    revision_->Answer(judgement.CountsRight());
    AwaitingAnswer = false;
    Label5.SetCaption(RevisionProgressText(asked, revision_->Total()));
    if (judgement.verdict != Verdict::Right)
        SetOverrulable(Overrulable{recorded_, &field, expected, asked});
}

// Return checks the answer and brings the next question, as a default
// "Suivant->" would, and leaves the keyboard in the answer field: a new
// question's in a revision may be the other field, with the direction asked.
void TForm1::AnswerReturn() {
    if (!Asking() || !Button2.Visible() || !Button2.Enabled()) return;
    Button2Click(&Button2);
    if (Asking() && AwaitingAnswer) AnswerField().SetFocus();
}

TAnswerJudge& TForm1::RevisionJudge(int direction) {
    std::unique_ptr<TAnswerJudge>& judge = revisionJudges_[direction == kAskSecond ? 0 : 1];
    if (!judge) {
        // Typed on the side asked, shown on the other.
        std::vector<std::string_view> answers, questions;
        answers.reserve(revisionEntries_.size());
        questions.reserve(revisionEntries_.size());
        for (const TInfoPtr& entry : revisionEntries_) {
            answers.push_back(direction == kAskSecond ? entry->Term2() : entry->Term1());
            questions.push_back(direction == kAskSecond ? entry->Term1() : entry->Term2());
        }
        judge = std::make_unique<TAnswerJudge>(std::move(answers), std::move(questions),
                                               Memory->JudgeOptionsOf(askedList_));
    }
    return *judge;
}

void TForm1::SetOverrulable(std::optional<Overrulable> answer) {
    overrulable_ = std::move(answer);
    Comptermareponsejuste1.SetEnabled(overrulable_.has_value());
}

// The learner overrules the judge: the answer on show was right after all.
// Its record and card change with it, and a wrong one is not asked again.
void TForm1::Comptermareponsejuste1Click(TObject*) {
    if (Mode != ModeRevision || !overrulable_ || !revision_) return;
    const Overrulable answer = *overrulable_;
    SetOverrulable(std::nullopt);
    MemoryWrite([this, &answer] { Memory->CountAsRight(answer.review); });
    if (!answer.review.correct) {
        --WrongCount;
        ++GoodCount;
        revision_->CountLastRight();
    }
    Paint(*answer.field, clGreen);
    answer.field->SetText(answer.expected);
    // Both spellings are the program's own texts, as written: one per direction.
    if (AfficherReponsesBonnesFausses1.Checked())
        Label8.SetCaption(ScoreText(answer.review.direction == kAskSecond ? "Reponses Bonnes "
                                                                          : "Réponses Bonnes "));
    Label5.SetCaption(RevisionProgressText(answer.asked, revision_->Total()));
}
