// A bar chart, for windows that show figures as pictures, with lines drawn
// over the bars where a chart needs them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Controls.h"

// Loads the charts' plugin, if not yet: empty when the charts can be drawn,
// else why not (the plugin missing, or unable to load), in French. A missing
// plugin stays missing for the run.
std::string LoadCharts();

// Bars along the bottom, one place per category, with one or more series of
// bars stacked on each place. The left axis counts in whole numbers from 0.
// Colours and fonts follow the desktop's palette and the program's font, so
// the chart reads on a dark desktop as on a light one. The chart is drawn by
// the charts' plugin, loaded when a chart is first shown; without it the
// chart's place shows its title alone.
class TChart : public TControl {
public:
    explicit TChart(TWinControl* parent);
    ~TChart() override;

    struct TSeries {
        std::string Title;  // shown in the legend
        TColor Color = clBlack;
        std::vector<double> Values;  // one per place, from the left
        // A line joining the values at the centres of their places, drawn
        // over the bars and not stacked with them.
        bool Line = false;
    };

    std::string Title() const { return title_; }
    void SetTitle(std::string_view title);
    void SetLeftAxisTitle(std::string_view title);
    void SetBottomAxisTitle(std::string_view title);
    // Labels under some places: (place from 0, text).
    void SetBottomLabels(const std::vector<std::pair<int, std::string>>& labels);
    // Labels at any point along the bottom, a place's centre being its
    // number and its edges half a place either side.
    void SetBottomLabelsAt(const std::vector<std::pair<double, std::string>>& labels);
    // The legend under the chart rather than beside it, for narrow charts.
    void SetLegendBelow();
    // Replaces every bar and line; the series all have as many values.
    void SetSeries(std::vector<TSeries> series);
    const std::vector<TSeries>& Series() const { return series_; }
    // The top of the left axis, a round number at or above the highest stack
    // or line.
    double LeftAxisMaximum() const { return axisTop_; }

private:
    struct Impl;
    void Show();
    void Recolour();
    std::unique_ptr<Impl> impl_;
    std::string title_;
    std::string leftAxisTitle_;
    std::string bottomAxisTitle_;
    std::vector<std::pair<double, std::string>> bottomLabels_;
    bool legendBelow_ = false;
    std::vector<TSeries> series_;
    double axisTop_ = 1;
    double tickStep_ = 1;
};
