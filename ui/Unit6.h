// The progress window: how far the learner has come on one list, both
// directions side by side, the reviews to come and the answers given, and how
// many new words a revision brings each day (set in the revision's settings).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Clock.h"
#include "FitRun.h"
#include "MemoryDb.h"
#include "Stats.h"
#include "vcl/Vcl.h"

// The counts of one direction in a frame: a caption and a figure on each line.
class TCountsBox : public TGroupBox {
public:
    explicit TCountsBox(TWinControl* parent);

    // The figures, in the order of the lines.
    TLabel Entries;
    TLabel Fresh;
    TLabel Learning;
    TLabel Known;
    TLabel Due;
    TLabel RecallNow;
    TLabel Hard;

    void ShowStats(const DirectionStats& stats);

private:
    std::vector<std::unique_ptr<TLabel>> captions_;
};

// The calibration chart's series: the share recalled in each tenth of the
// predicted recall, in percent, and the diagonal it would follow were every
// prediction right.
std::vector<TChart::TSeries> CalibrationSeries(const ModelReport& report);

// The title of the answers chart: the share of right answers over its days.
std::string AnswersChartTitle(const std::vector<DayAnswers>& days);
// "Nouveaux mots encore possibles aujourd'hui : 3".
std::string NewWordsLeftText(int words);
// Dates under the bars of a chart of consecutive days, one every `every`
// days counted back from the last bar (or on from the first, `fromFirst`).
std::vector<std::pair<int, std::string>> DayLabels(const std::vector<std::int64_t>& dayStarts, int every,
                                                   bool fromFirst);

class TForm6 : public TForm {
public:
    explicit TForm6(TComponent* Owner);

    // Controls, in the order of creation.
    TLabel Label1;
    TCountsBox GroupBox1;  // asked on the second term
    TCountsBox GroupBox2;  // asked on the first term
    TChart Chart1;         // reviews due on each of the next 30 days
    TChart Chart2;         // answers on each of the last 90 days
    TLabel Label2;
    TLabel Label3;    // the new words a revision may still bring today
    TButton Button1;  // closes, with Escape too
    // The memory model, over every list: the set in use, how the reviews went.
    TGroupBox GroupBox3;
    TLabel Label4;  // "Mémoire ajustée le ..." or "Paramètres par défaut"
    TLabel Label5;  // "Réussite aux révisions (30 jours) : ..."
    TChart Chart3;  // the recall predicted against the recall seen

    // Fills the window with the figures of `list`, whose entries have `keys`
    // in list order.
    void ShowProgress(TMemoryDb& db, const std::string& list, const std::vector<std::string>& keys);
    void Button1Click(TObject* Sender);

    // The model's figures, once read; they come after the rest of the window.
    void ShowModel(const ModelReport& report);

private:
    bool chartsMissingTold_ = false;
    // The model's figures read every answer, on a thread of their own, again
    // only when the file or the day has changed since they were read.
    std::optional<std::tuple<std::int64_t, std::int64_t, std::int64_t>> modelRead_;
    TMemoryThread modelThread_;
};
