// The revision's judge of a typed answer: one table of cases, each rule alone
// and combined, the guard against another entry's word, the options set to
// "faux", and questions that several entries share.
#include "Judge.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// A verdict as the table writes it: "right", "wrong", or "near:" and what was
// found ("case", "accents", "slip", joined by "+"; "shared N" with the entry).
std::string Describe(const Judgement& j) {
    if (j.verdict == Verdict::Right) return "right";
    if (j.verdict == Verdict::Wrong) return "wrong";
    std::string kinds;
    auto add = [&](bool on, const char* name) {
        if (!on) return;
        if (!kinds.empty()) kinds += '+';
        kinds += name;
    };
    add(j.near.slip, "slip");
    add(j.near.letterCase, "case");
    add(j.near.accents, "accents");
    if (j.near.shared) {
        add(true, "shared");
        kinds += ' ' + (j.sharedEntry ? std::to_string(*j.sharedEntry) : std::string("?"));
    }
    return "near:" + kinds;
}

constexpr JudgeOptions kDefault{};
constexpr JudgeOptions kCaseWrong{.letterCase = Tolerance::Wrong};
constexpr JudgeOptions kAccentsWrong{.accents = Tolerance::Wrong};
constexpr JudgeOptions kSlipsWrong{.slips = Tolerance::Wrong};
constexpr JudgeOptions kAllWrong{Tolerance::Wrong, Tolerance::Wrong, Tolerance::Wrong};

struct Case {
    const char* typed;
    std::vector<std::string_view> answers;  // entry 0 is the one asked
    const char* expect;
    JudgeOptions options = kDefault;
    std::vector<std::string_view> questions = {};  // none: no shared questions
};

const std::string k253 = [] {
    std::string s;
    while (s.size() < 253) s += "abcdefghij klmnopqrstuvwxyz ";
    s.resize(253);
    s.back() = 'z';
    return s;
}();
// The same with one letter dropped in the middle, and with one more word.
const std::string k253Slip = k253.substr(0, 120) + k253.substr(121);
const std::string k253Other = k253.substr(0, 120) + "QQ" + k253.substr(122);
// 63 optional parts and one word: more than are tried in every combination.
const std::string kManyBrackets = [] {
    std::string s;
    for (int i = 0; i < 63; ++i) s += "(a)";
    return s + "mot";
}();
const std::string kManyKept = std::string(63, 'a') + "mot";
// 127 one-letter alternatives, and the same typed in the reverse order.
const std::string kManyAlternatives = [] {
    std::string s;
    for (int i = 0; i < 127; ++i) s += std::string(i ? "," : "") + static_cast<char>('a' + i % 26);
    return s;
}();
const std::string kManyReversed(kManyAlternatives.rbegin(), kManyAlternatives.rend());

const std::vector<Case> kCases = {
    // Exact, and the quiz's blanks at the ends.
    {"house", {"house"}, "right"},
    {"  house \t", {"house"}, "right"},
    {"house", {" house  "}, "right"},
    // Inner runs of blanks, tabs and no-break spaces among them.
    {"le   chat", {"le chat"}, "right"},
    {"le\tchat", {"le chat"}, "right"},
    {"le\u00A0chat", {"le chat"}, "right"},
    {"le chat", {"le\u202F\u00A0 chat"}, "right"},
    {"lechat", {"le chat"}, "near:slip"},
    // Canonical equivalence, either side decomposed.
    {"fene\u0302tre", {"fenêtre"}, "right"},
    {"fenêtre", {"fene\u0302tre"}, "right"},
    {"FENE\u0302TRE", {"fenêtre"}, "near:case"},
    {"fene\u0300tre", {"fenêtre"}, "near:accents"},
    // Typographic variants as the keyboard's.
    {"l'eau", {"l’eau"}, "right"},
    {"l’eau", {"l'eau"}, "right"},
    {"l`eau", {"l‘eau"}, "right"},
    {"l\u00B4eau", {"l'eau"}, "right"},
    {"\"oui\"", {"«oui»"}, "right"},
    {"“oui”", {"\"oui\""}, "right"},
    {"arc-en-ciel", {"arc–en—ciel"}, "right"},
    // One final ".", "!", "?" or "…" on either side.
    {"bonjour", {"bonjour !"}, "right"},
    {"bonjour.", {"bonjour"}, "right"},
    {"quoi ?", {"quoi…"}, "right"},
    {"ça va", {"ça va?"}, "right"},
    {"bonjour..", {"bonjour"}, "near:slip"},  // only one is dropped
    {".", {"bonjour"}, "wrong"},
    // "oe", "ae", "ss" for the letters keyboards lack; ß folds to ss.
    {"oeuvre", {"œuvre"}, "right"},
    {"Oeuvre", {"Œuvre"}, "right"},
    {"OEUVRE", {"ŒUVRE"}, "right"},
    {"ex aequo", {"ex æquo"}, "right"},
    {"Strasse", {"Straße"}, "right"},
    {"STRASSE", {"Straße"}, "near:case"},
    {"straße", {"STRASSE"}, "near:case"},
    {"œuvre", {"oeuvre"}, "right"},
    // Alternatives: any one of them, or all in any order, blanks around the
    // separators or none.
    {"pleased", {"contented, pleased, satisfied"}, "right"},
    {"satisfied", {"contented,pleased ,satisfied"}, "right"},
    {"ravi", {"heureux ; content / ravi"}, "right"},
    {"content", {"heureux;content/ravi"}, "wrong"},  // "/" without blanks does not separate
    {"content/ravi", {"heureux;content/ravi"}, "right"},
    {"ravi, heureux ; content", {"heureux ; content / ravi"}, "right"},
    {"satisfied / pleased,contented", {"contented, pleased, satisfied"}, "right"},
    {"heureux, content", {"heureux ; content / ravi"}, "wrong"},  // two of three
    {"contented, pleased, satisfied", {"pleased"}, "wrong"},
    {"km", {"km/h"}, "wrong"},
    {"plesed", {"contented, pleased, satisfied"}, "near:slip"},
    {"Satisfied, contented, plesed", {"contented, pleased, satisfied"}, "near:slip+case"},
    {"contented, pleased, pleased", {"contented, pleased, satisfied"}, "wrong"},
    // Optional parts in round brackets, at the start, in the middle, at the
    // end, against a word; separators inside brackets do not separate.
    {"go", {"(to) go"}, "right"},
    {"to go", {"(to) go"}, "right"},
    {"(to) go", {"(to) go"}, "right"},
    {"se souvenir", {"se souvenir (de)"}, "right"},
    {"se souvenir de", {"se souvenir (de)"}, "right"},
    {"faire attention", {"faire (bien) attention"}, "right"},
    {"faire bien attention", {"faire (bien) attention"}, "right"},
    {"ami", {"ami(e)"}, "right"},
    {"amie", {"ami(e)"}, "right"},
    {"aller", {"aller (à pied, en voiture)"}, "right"},
    {"partir", {"(s'en) aller, partir (de)"}, "right"},
    {"s'en aller", {"(s'en) aller, partir (de)"}, "right"},
    {"too go", {"(to) go"}, "near:slip"},
    {"go to", {"(to) go"}, "wrong"},
    {"mot", {kManyBrackets}, "right"},
    {kManyKept.c_str(), {kManyBrackets}, "right"},
    {"(a", {"(a"}, "right"},  // unpaired brackets are plain text
    // Case only, full Unicode folding.
    {"House", {"house"}, "near:case"},
    {"der hund", {"der Hund"}, "near:case"},
    {"ÉTÉ", {"été"}, "near:case"},
    // Accents only.
    {"fenetre", {"fenêtre"}, "near:accents"},
    {"Madchen", {"Mädchen"}, "near:accents"},
    {"élève", {"eleve"}, "near:accents"},
    {"FENETRE", {"fenêtre"}, "near:case+accents"},
    // One slip, when the matched answer has four letters or more.
    {"hose", {"house"}, "near:slip"},
    {"houses", {"house"}, "near:slip"},
    {"hoise", {"house"}, "near:slip"},
    {"hosue", {"house"}, "near:slip"},
    {"ohuse", {"house"}, "near:slip"},
    {"hart", {"heart"}, "near:slip"},
    {"chta", {"chat"}, "near:slip"},
    {"cat", {"car"}, "wrong"},
    {"chat", {"cha"}, "wrong"},
    {"huose", {"house"}, "near:slip"},
    {"hsoe", {"house"}, "wrong"},  // two slips
    {"shoe", {"hose"}, "wrong"},
    // A slip with case or accents is still one near-miss.
    {"Hosue", {"house"}, "near:slip+case"},
    {"fenetres", {"fenêtre"}, "near:slip+accents"},
    {"FENETRES", {"fenêtre"}, "near:slip+case+accents"},
    {"HOUSE", {"houses"}, "near:slip+case"},
    // Empty answers, blank terms.
    {"", {"house"}, "wrong"},
    {"   \t", {"house"}, "wrong"},
    {"", {"   "}, "wrong"},
    {"x", {"   "}, "wrong"},
    {"dog", {"house"}, "wrong"},
    // 253-character terms.
    {k253.c_str(), {k253}, "right"},
    {k253Slip.c_str(), {k253}, "near:slip"},
    {k253Other.c_str(), {k253}, "wrong"},
    {kManyReversed.c_str(), {kManyAlternatives}, "right"},
    {"q", {kManyAlternatives}, "right"},
    // The guard: a near-miss that folds to another entry's term is that word.
    {"ou", {"où"}, "near:accents"},
    {"ou", {"où", "ou"}, "wrong"},
    {"où", {"ou", "où"}, "wrong"},
    {"Ou", {"ou", "où"}, "wrong"},
    {"ou", {"où", "OU"}, "wrong"},
    {"hose", {"house", "hose"}, "wrong"},
    {"Hose", {"house", "hose"}, "wrong"},
    {"hosue", {"house", "hose"}, "near:slip"},
    {"schon", {"schön", "beau, joli", "schon mal"}, "near:accents"},
    {"ou", {"où", "ici, ou, là"}, "wrong"},  // another entry's alternative
    {"ou", {"où", "ou (bien)"}, "wrong"},    // or its optional part left out
    {"ou", {"où", "où"}, "near:accents"},    // the same word twice is not another
    {"ou, ici", {"où, ici", "ou"}, "wrong"},
    // Each option set to "faux".
    {"House", {"house"}, "wrong", kCaseWrong},
    {"STRASSE", {"Straße"}, "wrong", kCaseWrong},
    {"Hosue", {"house"}, "wrong", kCaseWrong},
    {"hosue", {"house"}, "near:slip", kCaseWrong},
    {"fenetre", {"fenêtre"}, "near:accents", kCaseWrong},
    {"fenetre", {"fenêtre"}, "wrong", kAccentsWrong},
    {"fenetres", {"fenêtre"}, "wrong", kAccentsWrong},
    {"fenêtres", {"fenêtre"}, "near:slip", kAccentsWrong},
    {"House", {"house"}, "near:case", kAccentsWrong},
    {"FENETRE", {"fenêtre"}, "wrong", kAccentsWrong},
    {"hose", {"house"}, "wrong", kSlipsWrong},
    {"House", {"house"}, "near:case", kSlipsWrong},
    {"fenetre", {"fenêtre"}, "near:accents", kSlipsWrong},
    {"House", {"house"}, "wrong", kAllWrong},
    {"fenetre", {"fenêtre"}, "wrong", kAllWrong},
    {"hose", {"house"}, "wrong", kAllWrong},
    {" Oeuvre (d'art) ! ", {"Œuvre"}, "wrong", kAllWrong},
    {" Oeuvre ! ", {"Œuvre (d’art)"}, "right", kAllWrong},
    // Shared questions: another entry's term for the same question.
    {"das Unternehmen",
     {"der Betrieb", "das Unternehmen"},
     "near:shared 1",
     kDefault,
     {"l'entreprise", "l'entreprise"}},
    {"das Unternehmen",
     {"der Betrieb", "das Unternehmen"},
     "wrong",
     kDefault,
     {"l'entreprise", "la société"}},
    {"die Firma",
     {"der Betrieb", "das Unternehmen", "die Firma"},
     "near:shared 2",
     kDefault,
     {"L’entreprise", "la firme", "L'entreprise !"}},
    {"die Firma",
     {"der Betrieb", "das Unternehmen", "die Firma"},
     "near:shared 2",
     kDefault,
     {"l'entreprise, la firme", "la firme", "la firme ; l'entreprise"}},
    {"der Betrieb",
     {"der Betrieb", "das Unternehmen"},
     "right",
     kDefault,
     {"l'entreprise", "l'entreprise"}},
    {"das unternehmen",
     {"der Betrieb", "das Unternehmen"},
     "wrong",
     kDefault,
     {"l'entreprise", "l'entreprise"}},
    {"das Unternehmen",
     {"der Betrieb", "das Unternehmen"},
     "near:shared 1",
     kAllWrong,
     {"l'entreprise", "l'entreprise"}},
    // The guard leaves the shared question's terms alone.
    {"ou", {"où", "ou"}, "near:shared 1", kDefault, {"Q", "Q"}},
    {"Ou", {"où", "ou"}, "near:case+accents", kDefault, {"Q", "Q"}},
    {"Ou", {"où", "ou"}, "wrong", kDefault, {"Q", "R"}},
};

TEST(Judge, EachRuleAloneAndCombined) {
    for (const Case& c : kCases) {
        TAnswerJudge judge(c.answers, c.questions, c.options);
        EXPECT_EQ(Describe(judge.Judge(0, c.typed)), c.expect)
            << "typed \"" << c.typed << "\" for \"" << c.answers[0] << "\" ("
            << c.answers.size() - 1 << " others)";
    }
}

TEST(Judge, TheOneCallJudgeIsTheSessionsJudge) {
    EXPECT_EQ(Describe(JudgeAnswer("fenetre", "fenêtre", {"maison"})), "near:accents");
    EXPECT_EQ(Describe(JudgeAnswer("ou", "où", {"maison", "ou"})), "wrong");
    EXPECT_EQ(Describe(JudgeAnswer("House", "house", {}, kCaseWrong)), "wrong");
}

TEST(Judge, VerdictsMapToTheModelsGrades) {
    EXPECT_EQ(RatingOf(Verdict::Right), Rating::Good);
    EXPECT_EQ(RatingOf(Verdict::Near), Rating::Hard);
    EXPECT_EQ(RatingOf(Verdict::Wrong), Rating::Again);
    Judgement j;
    EXPECT_FALSE(j.CountsRight());
    j.verdict = Verdict::Near;
    EXPECT_TRUE(j.CountsRight());
}

TEST(Judge, EntriesThatShareAQuestionAreFoundInListOrder) {
    const std::vector<std::string_view> questions = {"l'entreprise",
                                                     "la maison",
                                                     "l’entreprise !",
                                                     "   ",
                                                     "la firme, l'entreprise",
                                                     "l'entreprise ; la firme",
                                                     "",
                                                     "l'entreprise"};
    const std::vector<std::string_view> answers(questions.size(), "x");
    TAnswerJudge judge(answers, questions);
    using V = std::vector<std::size_t>;
    EXPECT_EQ(judge.SharingQuestion(0), (V{2, 7}));
    EXPECT_EQ(judge.SharingQuestion(7), (V{0, 2}));
    EXPECT_EQ(judge.SharingQuestion(1), V{});
    EXPECT_EQ(judge.SharingQuestion(4), V{5});
    // Blank questions are no question.
    EXPECT_EQ(judge.SharingQuestion(3), V{});
    EXPECT_EQ(judge.SharingQuestion(6), V{});
    // Without questions, nothing is shared.
    TAnswerJudge noQuestions(answers, {});
    EXPECT_EQ(noQuestions.SharingQuestion(0), V{});
}

TEST(Judge, OptionsChangeForTheNextAnswer) {
    TAnswerJudge judge({"house"}, {});
    EXPECT_EQ(Describe(judge.Judge(0, "House")), "near:case");
    judge.SetOptions(kCaseWrong);
    EXPECT_EQ(judge.Options(), kCaseWrong);
    EXPECT_EQ(Describe(judge.Judge(0, "House")), "wrong");
}

TEST(Judge, AnyBytesAreJudgedWithoutHarm) {
    // Ill-formed UTF-8 and control characters, typed or stored.
    const std::string bad = "ma\xC3\x28is\xFFon\x01";
    TAnswerJudge judge({bad, "maison"}, {});
    EXPECT_EQ(judge.Judge(0, bad).verdict, Verdict::Right);
    EXPECT_EQ(judge.Judge(1, bad).verdict, Verdict::Wrong);
    EXPECT_EQ(judge.Judge(1, std::string("maison\0", 7)).verdict, Verdict::Right);
    EXPECT_THROW(judge.Judge(2, "maison"), std::out_of_range);
    EXPECT_THROW(TAnswerJudge({"a", "b"}, {"q"}), std::invalid_argument);
}

TEST(Judge, AccentsAreRemovedByUnicodesDecomposition) {
    EXPECT_EQ(WithoutAccents("fenêtre, élève, Mädchen, garçon"), "fenetre, eleve, Madchen, garcon");
    EXPECT_EQ(WithoutAccents("fene\u0302tre"), "fenetre");
    EXPECT_EQ(WithoutAccents("Straße œuvre"), "Straße œuvre");
}

}  // namespace
