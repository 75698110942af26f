/*
 * Builds and fills the progress window for one list. ShowProgress reads the list's overview from
 * the memory database on the calling thread, then fills the two count boxes, the forecast chart,
 * the answers chart and the new-word labels. The free functions beside it turn figures into
 * titles, bar labels and the calibration series. The model panel is slower: when the database's
 * change stamp or the local day differs from the last read, a TMemoryThread opens the database
 * file on its own and reads a ModelReport. The report goes back through Queue to ShowModel; a
 * failure goes to an error caption and clears the record, so the next call reads again.
 */
#include "ui/Unit6.h"

#include <cmath>

#include "Days.h"
#include "Session.h"

namespace {

// Chart1's title spells out 30 in its own text, so it must be kept in step with this value by
// hand; Chart2's title takes its day count from the history it is given.
constexpr int kForecastDays = 30;
constexpr int kHistoryDays = 90;

// Bar colours as $00BBGGRR; each chart makes them read on the palette.
constexpr TColor kSecondColour = 0xB06020;  // blue
constexpr TColor kFirstColour = 0x1070D0;   // orange

// The first five characters of FrenchDate's text serve as the short date under a bar.
std::string DayMonth(std::int64_t ms) { return FrenchDate(ms).substr(0, 5); }

}  // namespace

// Each of the seven lines pairs a caption label, owned through captions_, with a figure label that
// is a member; both arrays must keep the order of ShowStats' lines.
TCountsBox::TCountsBox(TWinControl* parent)
    : TGroupBox(parent),
      Entries(this),
      Fresh(this),
      Learning(this),
      Known(this),
      Due(this),
      RecallNow(this),
      Hard(this) {
    const char* const captions[] = {"Mots :",
                                    "Nouveaux (jamais répondus) :",
                                    "En apprentissage (moins de 21 jours) :",
                                    "Connus (21 jours ou plus) :",
                                    "À réviser maintenant :",
                                    "Retenus maintenant (estimation) :",
                                    "Difficiles (8 oublis ou plus) :"};
    TLabel* figures[] = {&Entries, &Fresh, &Learning, &Known, &Due, &RecallNow, &Hard};
    for (int i = 0; i < 7; ++i) {
        auto caption = std::make_unique<TLabel>(this);
        // Lines are 14 pixels apart from y = 19: the fourth line (i = 3) sits at y = 61, with its
        // figure at x = 230 beside the caption at x = 10.
        caption->SetBounds(10, 19 + 14 * i, 0, 0);
        caption->SetCaption(captions[i]);
        figures[i]->SetBounds(230, 19 + 14 * i, 0, 0);
        figures[i]->SetCaption("0");
        captions_.push_back(std::move(caption));
    }
}

void TCountsBox::ShowStats(const DirectionStats& stats) {
    const std::pair<TLabel*, int> lines[] = {{&Entries, stats.entries}, {&Fresh, stats.fresh},
                                             {&Learning, stats.learning}, {&Known, stats.known},
                                             {&Due, stats.due},           {&RecallNow, stats.recallNow},
                                             {&Hard, stats.hard}};
    // Only the figures change here; the captions stay as the constructor set them.
    for (const auto& [label, figure] : lines) label->SetCaption(std::to_string(figure));
}

std::vector<TChart::TSeries> CalibrationSeries(const ModelReport& report) {
    TChart::TSeries seen{"Réelle", kSecondColour, {}}, aim{"Prévue", clBlack, {}, true};
    for (std::size_t k = 0; k < report.calibration.size(); ++k) {
        seen.Values.push_back(100 * report.calibration[k].recalled);
        // Bucket k covers predicted recall from 10k to 10(k+1) percent, so the aim point is its
        // middle: k = 0 gives 5 and k = 9 gives 95. The seen value is the recalled share in
        // percent, 0.62 becoming 62.
        aim.Values.push_back(10.0 * static_cast<double>(k) + 5);
    }
    return {std::move(seen), std::move(aim)};
}

std::string AnswersChartTitle(const std::vector<DayAnswers>& days) {
    int right = 0, all = 0;
    for (const DayAnswers& d : days) {
        right += d.right;
        all += d.right + d.wrong;
    }
    const std::string title = "Réponses par jour, " + std::to_string(days.size()) + " derniers jours";
    // With no answer on any day, the title says so instead of dividing by zero.
    if (all == 0) return title + " : aucune";
    // Rounded to a whole percent: 45 right of 60 answers gives 75, and 2 of 3 gives 67.
    const long percent = std::lround(100.0 * right / all);
    return title + " : " + std::to_string(all) + ", dont " + std::to_string(percent) + " % de bonnes";
}

std::string NewWordsLeftText(int words) {
    return "Nouveaux mots encore possibles aujourd'hui : " + std::to_string(words);
}

std::vector<std::pair<int, std::string>> DayLabels(const std::vector<std::int64_t>& dayStarts, int every,
                                                   bool fromFirst) {
    std::vector<std::pair<int, std::string>> labels;
    const int n = static_cast<int>(dayStarts.size());
    for (int i = 0; i < n; ++i) {
        // `step` counts bars from the first, or back from the last, so in backward mode the last
        // bar is always labelled. With 90 days and every = 15, bars 89, 74, 59, 44, 29 and 14 get
        // dates; with 30 days, every = 7 and fromFirst, bars 0, 7, 14, 21 and 28 do. `every` must
        // not be zero.
        const int step = fromFirst ? i : n - 1 - i;
        if (step % every == 0) labels.emplace_back(i, DayMonth(dayStarts[static_cast<std::size_t>(i)]));
    }
    return labels;
}

TForm6::TForm6(TComponent* Owner)
    : TForm(Owner),
      Label1(this),
      GroupBox1(this),
      GroupBox2(this),
      Chart1(this),
      Chart2(this),
      Label2(this),
      Label3(this),
      Button1(this),
      GroupBox3(this),
      Label4(&GroupBox3),
      Label5(&GroupBox3),
      Chart3(&GroupBox3) {
    SetCaption("Progrès");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poMainFormCenter);
    SetColor(clBtnFace);
    SetClientSize(880, 500);

    Label1.SetBounds(8, 8, 0, 0);
    Label1.SetCaption("Liste :");
    GroupBox1.SetBounds(8, 26, 308, 118);
    GroupBox1.SetCaption("Interrogation sur 2ième mot");
    GroupBox2.SetBounds(324, 26, 308, 118);
    GroupBox2.SetCaption("Interrogation sur 1ier mot");

    Chart1.SetBounds(8, 152, 624, 150);
    Chart1.SetTitle("Révisions prévues, 30 prochains jours");
    Chart2.SetBounds(8, 308, 624, 150);
    // Until ShowProgress runs, the title is built from 90 default-constructed days.
    Chart2.SetTitle(AnswersChartTitle(std::vector<DayAnswers>(kHistoryDays)));

    Label2.SetBounds(8, 471, 0, 0);
    // Both captions show kDefaultNewPerDay until ShowProgress puts in the list's own figures.
    Label2.SetCaption("Nouveaux mots par jour : " + std::to_string(kDefaultNewPerDay));
    Label3.SetBounds(200, 471, 0, 0);
    Label3.SetCaption(NewWordsLeftText(kDefaultNewPerDay));
    Button1.SetBounds(557, 465, 75, 25);
    Button1.SetCaption("Fermer");
    Button1.SetCancel(true);
    Button1.SetTabOrder(0);
    Button1.OnClick = [this](TObject* Sender) { Button1Click(Sender); };

    // Label4, Label5 and Chart3 are children of this frame, so their bounds are measured inside
    // it.
    GroupBox3.SetBounds(640, 26, 232, 432);
    GroupBox3.SetCaption("Mémoire (toutes les listes)");
    for (TLabel* label : {&Label4, &Label5}) label->SetWordWrap(true);
    Label4.SetBounds(10, 20, 212, 0);
    Label5.SetBounds(10, 54, 212, 0);
    Chart3.SetBounds(4, 100, 224, 324);
    Chart3.SetTitle("Prévu et réel");
    Chart3.SetLeftAxisTitle("Réussite réelle (%)");
    Chart3.SetBottomAxisTitle("Réussite prévue (%)");
    // With the ten bars at positions 0 to 9, one per tenth, -0.5, 4.5 and 9.5 are the left edge,
    // the middle and the right edge: 0, 50 and 100 percent predicted.
    Chart3.SetBottomLabelsAt({{-0.5, "0"}, {4.5, "50"}, {9.5, "100"}});
    Chart3.SetLegendBelow();
    DoCreate();
}

void TForm6::ShowProgress(TMemoryDb& db, const std::string& list, const std::vector<std::string>& keys) {
    // Without its charts the window still shows the counts, which nothing
    // else shows: one box, then the window as it can be.
    if (const std::string missing = LoadCharts(); !missing.empty() && !chartsMissingTold_) {
        chartsMissingTold_ = true;
        ShowMessage("Aucun graphique disponible : " + missing);
    }
    const std::int64_t now = NowMs();
    // One call gives the per-direction counts, the due forecast and the answer history; the same
    // `now` also serves the new-word count and the model thread below.
    const TMemoryDb::Overview overview = db.ListOverview(list, keys, now, kForecastDays, kHistoryDays);
    const ListProgress& progress = overview.progress;
    const std::int64_t today = LocalDayNumber(now);

    Label1.SetCaption("Liste : " + list);
    GroupBox1.ShowStats(progress.second);
    GroupBox2.ShowStats(progress.first);

    const std::vector<int>& dueSecond = progress.dueSecond;
    const std::vector<int>& dueFirst = progress.dueFirst;
    std::vector<std::int64_t> forecastDays;
    // Bar i stands for the local midnight i days after today, with today as bar 0.
    for (int i = 0; i < kForecastDays; ++i) forecastDays.push_back(LocalMidnightMs(today + i));
    Chart1.SetBottomLabels(DayLabels(forecastDays, 7, true));
    Chart1.SetSeries({{"Sur 2ième mot", kSecondColour, {dueSecond.begin(), dueSecond.end()}},
                      {"Sur 1ier mot", kFirstColour, {dueFirst.begin(), dueFirst.end()}}});

    // Both directions together: a day's answers, right below and wrong above.
    const std::vector<DayAnswers>& days = overview.history;
    std::vector<std::int64_t> historyDays;
    TChart::TSeries right{"Bonnes", clGreen, {}}, wrong{"Fausses", clRed, {}};
    for (std::size_t i = 0; i < days.size(); ++i) {
        historyDays.push_back(days[i].day_ms);
        right.Values.push_back(days[i].right);
        wrong.Values.push_back(days[i].wrong);
    }
    Chart2.SetTitle(AnswersChartTitle(days));
    Chart2.SetBottomLabels(DayLabels(historyDays, 15, false));
    Chart2.SetSeries({std::move(right), std::move(wrong)});

    Label2.SetCaption("Nouveaux mots par jour : " + std::to_string(db.NewPerDay(list)));
    // The count a revision started now would use.
    Label3.SetCaption(NewWordsLeftText(db.NewWordsLeftToday(list, now)));

    const auto [changes, others] = db.ChangeStamp();
    // The same database changes on the same local day leave the model panel, and any read already
    // running, as they are.
    if (modelRead_ == std::tuple{changes, others, today}) return;
    // Recorded before the read starts, so calls made while it runs start no second read; a failed
    // read clears it below.
    modelRead_ = {changes, others, today};
    // The fit in use is shown at once; the rest of the panel waits for the thread.
    Label4.SetCaption(FittedText(db.CurrentFit()));
    Label5.SetCaption("Réussite aux révisions (30 jours) : calcul en cours...");
    modelThread_.Run(
        [this, path = db.Path(), write = !db.ReadOnly(), now](const std::atomic<bool>& stop) {
            std::optional<ModelReport> report;
            std::string failure;
            try {
                report = ReadModelReport(*TMemoryDb::OpenExisting(path, write), now, &stop);
            } catch (const EMemoryError& e) {
                failure = e.what();
            }
            // A read that was asked to stop posts nothing to the window.
            if (stop) return;
            Queue([this, report, failure] {
                if (report) {
                    ShowModel(*report);
                } else {
                    // Forgetting the stamp lets the next ShowProgress try the read again, even
                    // when nothing has changed.
                    modelRead_.reset();
                    Label5.SetCaption("Réussite aux révisions (30 jours) : " + failure);
                }
            });
        });
}

void TForm6::ShowModel(const ModelReport& report) {
    Label4.SetCaption(FittedText(report.fit));
    Label5.SetCaption(SuccessText(report));
    // The title counts the answers that were scored.
    Chart3.SetTitle("Prévu et réel (" + CountText(static_cast<std::int64_t>(report.scored)) +
                    " réponses)");
    Chart3.SetSeries(CalibrationSeries(report));
}

void TForm6::Button1Click(TObject*) { Close(); }
