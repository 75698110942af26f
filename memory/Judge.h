// The judge of a typed answer in a revision: right for what a teacher would
// accept as the same answer, near ("presque juste") for a minor mistake of a
// learner who recalled the word, wrong for anything else. The grade the
// memory model takes follows the verdict, so this is the scheduler's only eye.
// The quizzes keep their exact comparison; this judge is the revision's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Fsrs.h"

// What a list's option makes of one kind of near-miss: "presque juste" (the
// default) or "faux".
enum class Tolerance { Near, Wrong };

struct JudgeOptions {
    Tolerance letterCase = Tolerance::Near;  // "Majuscules"
    Tolerance accents = Tolerance::Near;     // "Accents"
    Tolerance slips = Tolerance::Near;       // "Fautes de frappe"
    bool operator==(const JudgeOptions&) const = default;
};

enum class Verdict { Right, Near, Wrong };

// What made a near answer near. A slip may come with a difference of case or
// accents and is still one near-miss; `shared` is another entry's term typed
// for the same question.
struct NearMiss {
    bool letterCase = false;
    bool accents = false;
    bool slip = false;
    bool shared = false;
    bool operator==(const NearMiss&) const = default;
};

struct Judgement {
    Verdict verdict = Verdict::Wrong;
    NearMiss near;  // what was found, for a near verdict
    // For a shared near-miss: the entry (its place in the judge's list) whose
    // term was typed.
    std::optional<std::size_t> sharedEntry;
    // Right and near answers count as right answers.
    bool CountsRight() const { return verdict != Verdict::Wrong; }
    bool operator==(const Judgement&) const = default;
};

// The grade the memory model takes: right Good, near Hard, wrong Again.
Rating RatingOf(Verdict verdict);

// A revision's judge over one direction of a list: `answers[i]` is entry i's
// term on the side typed, `questions[i]` its term on the side shown (or no
// questions at all, when shared questions are not to be looked for; other
// counts are refused with std::invalid_argument). The texts
// are viewed, not copied, and must outlive the judge: a revision keeps its
// list's records for the session.
//
// Two indexes serve the whole session, each built at its first use rather
// than when the session starts: the folded terms of the side typed (so that a
// near-miss that is another entry's term is wrong without a scan of the list),
// and the entries by question (the shared questions).
class TAnswerJudge {
public:
    TAnswerJudge(std::vector<std::string_view> answers, std::vector<std::string_view> questions,
                 JudgeOptions options = {});
    ~TAnswerJudge();
    TAnswerJudge(TAnswerJudge&&) noexcept;
    TAnswerJudge& operator=(TAnswerJudge&&) noexcept;

    // `typed`, as it stands in the field, for entry `entry`'s term.
    Judgement Judge(std::size_t entry, std::string_view typed);
    // The other entries whose question is, under the judge's rules, the same
    // as `entry`'s, in list order.
    std::vector<std::size_t> SharingQuestion(std::size_t entry);

    const JudgeOptions& Options() const;
    void SetOptions(const JudgeOptions& options);
    std::size_t Entries() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// One answer judged on its own: `typed` against `expected`, with the other
// terms of the list on that side for the guard. Builds its sets for this one
// call; a session keeps a TAnswerJudge.
Judgement JudgeAnswer(std::string_view typed, std::string_view expected,
                      const std::vector<std::string_view>& otherTerms,
                      const JudgeOptions& options = {});

// The text with its accents removed (canonical decomposition, marks dropped,
// composed again); the learning simulation makes its learners' slips with it.
std::string WithoutAccents(std::string_view text);
