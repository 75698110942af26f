// The learning simulation: the revision's real scheduler and session rules
// (memory/) teach simulated learners, against the quiz's uniform draw (the
// window's own draw function) and Leitner boxes, with the same learners, the
// same budget of answers and the same seeds. 1,000 words asked in one direction,
// 30 days, each day at 18:00 sixty answers of ten seconds each.
//
// The words have real terms, drawn for each seed from a French-German
// vocabulary (bench/fixtures): the learner is shown the French term and types
// the German one. A word recalled is typed right, or with probability 0.08
// with a near-miss (case, accents or one slip, equally likely); a word not
// recalled is left blank. The quizzes and Leitner boxes judge exactly, as the
// quiz's check step does; the revision is run twice, once judging exactly and
// once with the revision's own judge (memory/Judge), whose near verdict is
// the grade Hard and counts right. What the learner recalled is a success of
// its true memory whatever was typed.
//
// The revision runs a third time fitted to the learner as the program fits
// it: the memory layer's own fit, due by its own rule (once 100 answers are
// scored, then every 250 answers, at most once a day) when a session ends, a
// kept set folding every card again.
//
// Prints, for each world and way, the words known at the end of day 30 (true
// recall >= 0.9), the sum of true recall then, and that sum at the end of each
// of days 1 to 30 averaged, as the mean and the spread over the seeds; for the
// revision with the defaults and fitted, the learner's true recall of the due
// cards asked on days 15 to 30 against the recall the schedule predicted for
// them; then the targets (known on day 30: the revision with its judge at
// least 1.2 x the uniform draw's in world A and 2 x in world B, and at least
// 1.1 x the revision judging exactly in world A; fitted, at least 1.2 x the
// defaults in world C and 0.97 x in world A, with a calibration gap within
// 0.03 in both), and exits non-zero when one is missed.
//
//   learning_sim [--seeds N] [--new-per-day N]
// --new-per-day sets the revision's daily allowance of new words (20, the
// default, is what the targets are judged on); it is there to measure what
// that rule costs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Cards.h"
#include "Clock.h"
#include "Days.h"
#include "Figures.h"
#include "FitRun.h"
#include "Fsrs.h"
#include "Judge.h"
#include "LearningWorlds.h"
#include "Session.h"
#include "ui/Unit1.h"

namespace {

constexpr int kWords = 1000;
constexpr int kDays = 30;
constexpr int kAnswersPerDay = 60;
constexpr std::int64_t kAnswerMs = 10'000;
constexpr int kSessionsPerDay = 3;        // quizzes or revision sessions
constexpr int kQuestionsPerSession = 20;  // the program's default QuestionsPerQuiz
constexpr int kNewPerDay = 20;            // the default of "Nouveaux mots par jour"
constexpr double kKnown = 0.9;
constexpr int kDefaultSeeds = 20;
const char* const kList = "simulation";
constexpr double kUniformTarget[] = {1.2, 2.0};  // worlds A and B
constexpr double kJudgeTargetA = 1.1;            // the judge against exact judging, world A
// The revision fitted to the learner against its defaults: known words in
// world C, and no harm in world A; its calibration gap in A and C.
constexpr double kFittedTargetC = 1.2;
constexpr double kFittedFloorA = 0.97;
constexpr double kCalibrationTarget = 0.03;

// The real terms the simulated words take, for each seed a draw of kWords.
std::vector<TermPair> vocabulary;

// The time the memory layer reads: the simulated moment.
std::int64_t simulatedNow = 0;
std::int64_t Day1 = 0;  // local day number of the first day

// The learner at work on one day: each question takes ten seconds, is recalled
// with the true recall probability of that moment, typed, and followed by the
// right term; the day ends after sixty answers or when the way has nothing left.
class Desk {
public:
    Desk(Learner& learner, const std::vector<TermPair>& words, std::uint64_t seed,
         std::uint64_t typistSeed)
        : learner_(learner), words_(words), rng_(seed), typist_(typistSeed) {}
    void StartDay(std::int64_t ms) {
        simulatedNow = ms;
        left_ = kAnswersPerDay;
    }
    bool Open() const { return left_ > 0; }
    // What the learner typed for `word`.
    std::string Ask(int word) {
        simulatedNow += kAnswerMs;
        lastRecall_ = learner_.Recall(word, NowMs());
        const bool recalled = std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < lastRecall_;
        learner_.Answer(word, recalled, NowMs());
        --left_;
        return typist_.Type(words_[word].second, recalled);
    }
    // The verdict the way gave the answer.
    void Judged(Verdict verdict) {
        ++answers_;
        right_ += verdict != Verdict::Wrong;
        near_ += verdict == Verdict::Near;
    }
    const std::vector<TermPair>& Words() const { return words_; }
    // The true recall of the word last asked, as it was asked.
    double LastRecall() const { return lastRecall_; }
    long Answers() const { return answers_; }
    long Right() const { return right_; }
    long Near() const { return near_; }

private:
    Learner& learner_;
    const std::vector<TermPair>& words_;
    std::mt19937_64 rng_;
    Typist typist_;
    int left_ = 0;
    double lastRecall_ = 0;
    long answers_ = 0, right_ = 0, near_ = 0;
};

// The quiz's check step: the typed text and the term, without their blanks
// at either end, the same bytes.
Verdict ExactVerdict(std::string_view typed, std::string_view term) {
    return TrimAnswer(typed) == TrimAnswer(term) ? Verdict::Right : Verdict::Wrong;
}

// The answer to `word`, asked at the desk and judged exactly.
bool AskExactly(Desk& desk, int word) {
    const Verdict verdict = ExactVerdict(desk.Ask(word), desk.Words()[word].second);
    desk.Judged(verdict);
    return verdict == Verdict::Right;
}

// The recall of the due cards a revision asks, over the days it is measured
// on: the learner's true recall, and the recall the schedule predicted.
struct CalibrationGap {
    double truth = 0, predicted = 0;
    long asked = 0;
    double Gap() const { return asked > 0 ? (predicted - truth) / static_cast<double>(asked) : 0.0; }
};
constexpr int kCalibrationFirstDay = 15;  // of days 1 to 30

class Way {
public:
    virtual ~Way() = default;
    virtual void Day(Desk& desk) = 0;
    virtual CalibrationGap Calibration() const { return {}; }
};

// The quiz: each quiz a fresh draw of 20 of the list's entries, through the
// window's own draw; no answer changes what is drawn.
class UniformWay : public Way {
public:
    explicit UniformWay(std::uint64_t seed)
        : engine_(static_cast<TQuizEngine::result_type>(seed)) {}
    void Day(Desk& desk) override {
        for (int quiz = 0; quiz < kSessionsPerDay; ++quiz) {
            for (const int position : DrawQuiz(kWords, kQuestionsPerSession, engine_)) {
                if (!desk.Open()) return;
                AskExactly(desk, position);
            }
        }
    }

private:
    TQuizEngine engine_;
};

class LeitnerWay : public Way {
public:
    LeitnerWay() : boxes_(kWords, kNewPerDay) {}
    void Day(Desk& desk) override {
        boxes_.StartDay(LocalDayNumber(NowMs()));
        while (!boxes_.Done() && desk.Open()) boxes_.Answer(AskExactly(desk, boxes_.Current()));
    }

private:
    Leitner boxes_;
};

std::string KeyOf(int word) {
    char key[16];
    std::snprintf(key, sizeof key, "mot%04d", word);
    return key;
}

// "Révision": each session planned by the memory layer from the cards as
// they stand, worked through its session rules, each answer judged (exactly,
// or by the revision's judge over the list's terms) and folded into its card
// as the database records it.
class RevisionWay : public Way {
public:
    RevisionWay(int newPerDay, const std::vector<TermPair>& words, bool teachersJudge)
        : newPerDay_(newPerDay), cards_(kWords), firstDay_(kWords, -1) {
        for (int w = 0; w < kWords; ++w) keys_.push_back(KeyOf(w));
        // The learners study one direction; the revision plans both, and asks
        // a word's other direction from the day after its first answer. The
        // other direction's card of a word begun stands as answered long ago
        // and due in no time the simulation reaches, so that the plan holds
        // this direction alone; a word not begun has no card, and is new.
        for (const std::string& key : keys_) {
            otherDirection_.push_back(Card{kList, key, kAskFirst, kMaxStability, 5.0, 0,
                                           std::numeric_limits<std::int64_t>::max(), 1, 0});
        }
        if (teachersJudge) {
            // Asked for the second term, shown the first.
            std::vector<std::string_view> answers, questions;
            for (const TermPair& pair : words) {
                answers.push_back(pair.second);
                questions.push_back(pair.first);
            }
            judge_.emplace(std::move(answers), std::move(questions));
        }
    }

    void Day(Desk& desk) override {
        for (int session = 0; session < kSessionsPerDay && desk.Open(); ++session) {
            const std::int64_t now = NowMs();
            const std::int64_t today = LocalDayNumber(now);
            std::vector<Card> cards;
            for (std::size_t word = 0; word < cards_.size(); ++word) {
                if (!cards_[word]) continue;
                cards.push_back(*cards_[word]);
                cards.push_back(otherDirection_[word]);
            }
            // Introduced today: words whose first answer fell on today's local day.
            const auto introducedToday =
                static_cast<int>(std::count(firstDay_.begin(), firstDay_.end(), today));
            std::vector<Question> plan =
                PlanSession(keys_, cards, NewAllowanceLeft(newPerDay_, introducedToday),
                            kQuestionsPerSession, now, params_);
            if (plan.empty()) return;  // "Rien à réviser pour l'instant"
            TRevision revision(std::move(plan));
            while (!revision.Done() && desk.Open()) {
                const Question question = revision.Current();
                if (question.direction != kAskSecond) {
                    std::fprintf(stderr, "the plan asks direction %d of %s\n", question.direction,
                                 question.key.c_str());
                    std::exit(2);
                }
                const int word = std::atoi(question.key.c_str() + 3);
                const std::int64_t shown = NowMs();
                const std::string typed = desk.Ask(word);
                NoteCalibration(word, desk.LastRecall());
                const Verdict verdict =
                    judge_ ? judge_->Judge(static_cast<std::size_t>(word), typed).verdict
                           : ExactVerdict(typed, desk.Words()[word].second);
                desk.Judged(verdict);
                const bool correct = verdict != Verdict::Wrong;
                const Review review{.time_ms = NowMs(),
                                    .list = kList,
                                    .key = question.key,
                                    .direction = question.direction,
                                    .correct = correct,
                                    .rating = static_cast<int>(RatingOf(verdict)),
                                    .duration_ms = NowMs() - shown,
                                    .mode = kModeRevision};
                if (!cards_[word]) firstDay_[word] = LocalDayNumber(review.time_ms);
                cards_[word] = ApplyReview(cards_[word], review, params_);
                answers_.push_back(review);
                revision.Answer(correct);
            }
            SessionEnded();
        }
    }

    CalibrationGap Calibration() const override { return calibration_; }

protected:
    // What the program does as a session ends, besides showing its score.
    virtual void SessionEnded() {}
    // The set the cards are folded and planned with; each card the fold of its answers.
    void UseParams(const FsrsParams& params) {
        params_ = params;
        std::fill(cards_.begin(), cards_.end(), std::nullopt);
        for (const Review& r : answers_) {
            const int word = std::atoi(r.key.c_str() + 3);
            cards_[word] = ApplyReview(cards_[word], r, params_);
        }
    }
    const std::vector<Review>& Answers() const { return answers_; }
    const FsrsParams& Params() const { return params_; }

private:
    // A due card asked from day kCalibrationFirstDay on: its true recall
    // against the recall its card predicted, over whole local days as the
    // plan counts them.
    void NoteCalibration(int word, double truth) {
        const std::optional<Card>& card = cards_[word];
        const std::int64_t now = NowMs();
        if (!card || card->due_ms > now) return;
        if (LocalDayNumber(now) - Day1 + 1 < kCalibrationFirstDay) return;
        const auto elapsed = static_cast<double>(LocalDayNumber(now) - LocalDayNumber(card->last_ms));
        calibration_.truth += truth;
        calibration_.predicted += Retrievability(elapsed, card->stability, params_);
        ++calibration_.asked;
    }

    FsrsParams params_ = kDefaultParams;
    std::vector<Review> answers_;
    CalibrationGap calibration_;

    int newPerDay_;
    std::vector<std::string> keys_;
    std::vector<std::optional<Card>> cards_;  // of the direction studied, by word
    std::vector<Card> otherDirection_;
    std::vector<std::int64_t> firstDay_;  // local day of each word's first answer
    std::optional<TAnswerJudge> judge_;   // none: exact judging
};

// "Révision" fitted to the learner as the program fits it: when a session
// ends, the memory layer's own rule says whether a fit is due (once enough
// answers are scored, then every 250 answers, at most once a day); the fit is
// the memory layer's, judged against the set in use, and a kept set folds
// every card again.
class FittedRevisionWay : public RevisionWay {
public:
    using RevisionWay::RevisionWay;
    int Kept() const { return kept_; }

protected:
    void SessionEnded() override {
        const std::int64_t now = NowMs();
        const auto answers = static_cast<std::int64_t>(Answers().size());
        if (!AutomaticFitDue(lastFit_, answers, now)) return;
        const FitResult fit = FitParameters(AnswerHistories(Answers()), Params());
        if (!fit.Ran()) return;
        lastFit_ = FitRecord{now, answers};
        if (!fit.kept) return;
        ++kept_;
        UseParams(fit.fitted);
    }

private:
    std::optional<FitRecord> lastFit_;
    int kept_ = 0;
};

enum class WayId { Uniform, Leitner, RevisionExact, Revision, RevisionFitted };
constexpr WayId kWays[] = {WayId::Uniform, WayId::Leitner, WayId::RevisionExact, WayId::Revision,
                           WayId::RevisionFitted};
const char* const kWayNames[] = {"uniform draw (3 quizzes of 20)",
                                 "Leitner (7 boxes, 20 new a day)", "Revision, judged exactly",
                                 "Revision, judged by its judge", "Revision, fitted (by its judge)"};

struct Outcome {
    double known30 = 0, sum30 = 0, meanSum = 0, seen30 = 0, answersPerDay = 0, rightShare = 0,
           nearShare = 0;
    CalibrationGap calibration;
};

std::unique_ptr<Learner> DrawLearner(char world, std::uint64_t seed) {
    std::seed_seq seq{static_cast<unsigned>(seed), static_cast<unsigned>(world), 1u};
    std::mt19937_64 rng(seq);
    if (world == 'A') return std::make_unique<FsrsLearner>(FsrsLearner::Draw(kWords, rng));
    if (world == 'C') return std::make_unique<FsrsLearner>(FsrsLearner::Draw(kWords, rng, ForgetfulParams()));
    return std::make_unique<HlrLearner>(HlrLearner::Draw(kWords, rng));
}

Outcome Run(char world, WayId wayId, std::uint64_t seed, int newPerDay) {
    std::unique_ptr<Learner> learner = DrawLearner(world, seed);
    // The same words and the same answer stream for every way, so that the
    // ways differ only in what they ask and how they judge.
    std::seed_seq wordSeq{static_cast<unsigned>(seed), static_cast<unsigned>(world), 3u};
    std::mt19937_64 wordRng(wordSeq);
    std::vector<TermPair> words = vocabulary;
    std::shuffle(words.begin(), words.end(), wordRng);
    words.resize(kWords);
    std::seed_seq answerSeq{static_cast<unsigned>(seed), static_cast<unsigned>(world), 2u};
    std::mt19937_64 answerSeed(answerSeq);
    const std::uint64_t recallSeed = answerSeed();
    Desk desk(*learner, words, recallSeed, answerSeed());
    std::unique_ptr<Way> way;
    switch (wayId) {
        case WayId::Uniform:
            way = std::make_unique<UniformWay>(seed);
            break;
        case WayId::Leitner:
            way = std::make_unique<LeitnerWay>();
            break;
        case WayId::RevisionExact:
            way = std::make_unique<RevisionWay>(newPerDay, words, false);
            break;
        case WayId::Revision:
            way = std::make_unique<RevisionWay>(newPerDay, words, true);
            break;
        case WayId::RevisionFitted:
            way = std::make_unique<FittedRevisionWay>(newPerDay, words, true);
            break;
    }
    Outcome out;
    for (int d = 0; d < kDays; ++d) {
        desk.StartDay(LocalMidnightMs(Day1 + d) + 18 * 3'600'000LL);
        way->Day(desk);
        // Measured as the day ends, six hours after the day's answers.
        const std::int64_t end = LocalMidnightMs(Day1 + d + 1);
        double sum = 0;
        int known = 0, seen = 0;
        for (int w = 0; w < kWords; ++w) {
            const double p = learner->Recall(w, end);
            sum += p;
            if (p >= kKnown) ++known;
            if (p > 0) ++seen;
        }
        out.meanSum += sum / kDays;
        if (d == kDays - 1) {
            out.known30 = known;
            out.sum30 = sum;
            out.seen30 = seen;
        }
    }
    out.calibration = way->Calibration();
    out.answersPerDay = static_cast<double>(desk.Answers()) / kDays;
    out.rightShare = static_cast<double>(desk.Right()) / static_cast<double>(desk.Answers());
    out.nearShare = static_cast<double>(desk.Near()) / static_cast<double>(desk.Answers());
    return out;
}

struct Spread {
    double mean = 0, sd = 0, min = 0, max = 0;
};

Spread SpreadOf(const std::vector<double>& xs) {
    Spread s;
    s.min = *std::min_element(xs.begin(), xs.end());
    s.max = *std::max_element(xs.begin(), xs.end());
    for (const double x : xs) s.mean += x / static_cast<double>(xs.size());
    for (const double x : xs) s.sd += (x - s.mean) * (x - s.mean);
    s.sd = xs.size() > 1 ? std::sqrt(s.sd / static_cast<double>(xs.size() - 1)) : 0.0;
    return s;
}

std::string Cell(const Spread& s) {
    char text[64];
    std::snprintf(text, sizeof text, "%6.1f ± %4.1f", s.mean, s.sd);
    return text;
}

// A ratio of means; none of nothing.
std::string Ratio(const Spread& a, const Spread& b) {
    char text[32];
    if (b.mean > 0) {
        std::snprintf(text, sizeof text, "%.2f", a.mean / b.mean);
    } else {
        std::snprintf(text, sizeof text, "%s", a.mean > 0 ? "inf" : "-");
    }
    return text;
}

// A ratio of means as a figure to judge: none known by either way is no gain.
double Gain(const Spread& a, const Spread& b) {
    if (b.mean > 0) return a.mean / b.mean;
    return a.mean > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// The fitted revision against the revision with the defaults: the known
// words on day 30, and how far the recall the schedule predicted for the due
// cards it asked on days 15 to 30 lay from the learner's true recall. Targets
// in worlds A and C; world B as measured.
bool ReportFitted(char world, const Spread known[], const std::vector<CalibrationGap> gaps[]) {
    const int r = static_cast<int>(WayId::Revision), f = static_cast<int>(WayId::RevisionFitted);
    for (const int i : {r, f}) {
        std::vector<double> truth, predicted, gap;
        for (const CalibrationGap& g : gaps[i]) {
            if (g.asked == 0) continue;
            truth.push_back(g.truth / static_cast<double>(g.asked));
            predicted.push_back(g.predicted / static_cast<double>(g.asked));
            gap.push_back(g.Gap());
        }
        if (gap.empty()) continue;
        std::printf("%s: due cards asked on days %d-30, true recall %.3f, predicted %.3f, gap %+.3f ± %.3f\n",
                    kWayNames[i], kCalibrationFirstDay, SpreadOf(truth).mean, SpreadOf(predicted).mean,
                    SpreadOf(gap).mean, SpreadOf(gap).sd);
    }
    std::printf("fitted / defaults: known %s\n", Ratio(known[f], known[r]).c_str());
    if (world == 'B') return true;
    const std::string name = std::string("world ") + world + ": ";
    const double knownTarget = world == 'C' ? kFittedTargetC : kFittedFloorA;
    const bool knownMet = known[f].mean > 0 && Figure(name + "known day 30, fitted / defaults",
                                                      Gain(known[f], known[r]), TAim::AtLeast, knownTarget);
    std::vector<double> gap;
    for (const CalibrationGap& g : gaps[f]) gap.push_back(g.Gap());
    // The gap's size: too high and too low a prediction both mis-schedule.
    const bool gapMet = Figure(name + "calibration gap days 15-30, fitted", std::abs(SpreadOf(gap).mean),
                               TAim::AtMost, kCalibrationTarget);
    return knownMet && gapMet;
}

int Usage() {
    std::fprintf(stderr, "usage: learning_sim [--seeds N] [--new-per-day N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int seeds = kDefaultSeeds;
    int newPerDay = kNewPerDay;
    for (int i = 1; i < argc; ++i) {
        if (i + 1 < argc && std::strcmp(argv[i], "--seeds") == 0) {
            seeds = std::atoi(argv[++i]);
        } else if (i + 1 < argc && std::strcmp(argv[i], "--new-per-day") == 0) {
            newPerDay = std::atoi(argv[++i]);
        } else {
            return Usage();
        }
    }
    if (seeds < 1 || newPerDay < 0 || newPerDay > 200) return Usage();

    // Local days are the learner's days: a fixed zone, and a January without
    // clock changes.
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);  // Paris, without the zone files
    ::tzset();
    SetClockForTesting([] { return simulatedNow; });
    Day1 = 20458;  // Monday 5 January 2026
    try {
        vocabulary = LoadVocabulary(MNEMOVA_VOCABULARY);
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    if (vocabulary.size() < static_cast<std::size_t>(kWords)) {
        std::fprintf(stderr, "%s: %zu pairs, %d needed\n", MNEMOVA_VOCABULARY, vocabulary.size(),
                     kWords);
        return 2;
    }
    std::printf(
        "%d words in one direction, real terms drawn from %zu French-German pairs, %d days, at "
        "18:00 each day %d answers of %lld s; a recalled word typed with a near-miss with "
        "probability %.2f; %d seeds; measured at the end of each day\n",
        kWords, vocabulary.size(), kDays, kAnswersPerDay, static_cast<long long>(kAnswerMs / 1000),
        Typist::kSlipRate, seeds);
    if (newPerDay != kNewPerDay) std::printf("revision: %d new words a day\n", newPerDay);

    constexpr int kWayCount = static_cast<int>(std::size(kWays));
    bool allMet = true;
    for (const char world : {'A', 'B', 'C'}) {
        std::printf("\nworld %c: %s\n", world,
                    world == 'A'   ? "FSRS-6 memory, w0..w3 x e^u, u ~ N(0, 0.5^2), initial "
                                     "difficulty + v, v ~ N(0, 1.5^2)"
                    : world == 'B' ? "half-life regression, h = 2^(-1 + right - 0.8 wrong + delta), "
                                     "delta ~ N(0, 0.7^2)"
                                   : "FSRS-6 memory as in A, but w0..w3 x 0.3 and w8 - 0.6");
        std::printf("%-34s %-15s %-15s %-17s %-10s %s\n", "way (mean ± sd over seeds)",
                    "known day 30", "recall day 30", "mean recall 1-30", "words seen",
                    "answers/day  right  near");
        Spread known[kWayCount], sum30[kWayCount], meanSum[kWayCount];
        std::vector<CalibrationGap> gaps[kWayCount];
        for (const WayId id : kWays) {
            std::vector<double> k, s, m, n, a, g, h;
            for (int seed = 1; seed <= seeds; ++seed) {
                const Outcome o = Run(world, id, static_cast<std::uint64_t>(seed), newPerDay);
                k.push_back(o.known30);
                s.push_back(o.sum30);
                m.push_back(o.meanSum);
                n.push_back(o.seen30);
                a.push_back(o.answersPerDay);
                g.push_back(o.rightShare);
                h.push_back(o.nearShare);
                gaps[static_cast<int>(id)].push_back(o.calibration);
            }
            const int i = static_cast<int>(id);
            known[i] = SpreadOf(k);
            sum30[i] = SpreadOf(s);
            meanSum[i] = SpreadOf(m);
            std::printf("%-34s %-15s %-15s %-17s %6.1f     %5.1f       %3.0f %%  %4.1f %%\n",
                        kWayNames[i], Cell(known[i]).c_str(), Cell(sum30[i]).c_str(),
                        Cell(meanSum[i]).c_str(), SpreadOf(n).mean, SpreadOf(a).mean,
                        100 * SpreadOf(g).mean, 100 * SpreadOf(h).mean);
        }
        const int u = static_cast<int>(WayId::Uniform), l = static_cast<int>(WayId::Leitner),
                  x = static_cast<int>(WayId::RevisionExact), r = static_cast<int>(WayId::Revision);
        std::printf("revision / uniform: known %s, recall day 30 %s, mean recall %s\n",
                    Ratio(known[r], known[u]).c_str(), Ratio(sum30[r], sum30[u]).c_str(),
                    Ratio(meanSum[r], meanSum[u]).c_str());
        std::printf("revision / Leitner: known %s, recall day 30 %s, mean recall %s\n",
                    Ratio(known[r], known[l]).c_str(), Ratio(sum30[r], sum30[l]).c_str(),
                    Ratio(meanSum[r], meanSum[l]).c_str());
        std::printf("its judge / exact judging: known %s, recall day 30 %s, mean recall %s\n",
                    Ratio(known[r], known[x]).c_str(), Ratio(sum30[r], sum30[x]).c_str(),
                    Ratio(meanSum[r], meanSum[x]).c_str());
        allMet = ReportFitted(world, known, gaps) && allMet;
        if (world == 'C') continue;
        const double target = kUniformTarget[world == 'A' ? 0 : 1];
        const std::string name = std::string("world ") + world + ": known day 30, ";
        allMet = Figure(name + "revision / uniform", Gain(known[r], known[u]), TAim::AtLeast, target) &&
                 allMet;
        if (world == 'A') {
            allMet = Figure(name + "its judge / exact judging", Gain(known[r], known[x]), TAim::AtLeast,
                            kJudgeTargetA) &&
                     allMet;
        }
    }
    return allMet ? 0 : 1;
}
