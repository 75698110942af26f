// The charts plugin: TChartView on Qt Charts.
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QStackedBarSeries>
#include <QValueAxis>

#include "ChartView.h"

namespace vcl {

namespace {

// Implements TChartView on Qt Charts: the constructor builds one chart with two axes that every
// later call reuses. SetBars rebuilds all bars and lines on them, and SetLook colours them by
// position in sets_ and lines_.
class TQtChartView final : public TChartView {
public:
    // The view is parented to the given widget, while the chart starts without a parent until it
    // is handed to the view.
    explicit TQtChartView(QWidget* parent) : view_(new QChartView(parent)), chart_(new QChart()) {
        chart_->setAnimationOptions(QChart::NoAnimation);
        chart_->setBackgroundRoundness(0);
        chart_->setMargins(QMargins(2, 2, 2, 2));
        // Beside the bars, which keep the chart's height.
        chart_->legend()->setAlignment(Qt::AlignRight);
        // The view comes with a chart of its own, which it lets go of, not
        // deletes, when it is given another.
        QChart* const first = view_->chart();
        view_->setChart(chart_);  // the view owns the chart
        delete first;
        view_->setRenderHint(QPainter::Antialiasing);
        view_->setFrameShape(QFrame::NoFrame);
        view_->setFocusPolicy(Qt::NoFocus);

        bottom_ = new QCategoryAxis();
        // Labels sit at the values they are appended with rather than between category bounds, so
        // a label at 1.5 falls between places 1 and 2.
        bottom_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        bottom_->setGridLineVisible(false);
        left_ = new QValueAxis();
        // Shows ticks as whole numbers; with dynamic ticks anchored at 0, an interval of 10 up to
        // 30 gives 0, 10, 20, 30.
        left_->setLabelFormat(QStringLiteral("%.0f"));
        left_->setTickType(QValueAxis::TicksDynamic);
        left_->setTickAnchor(0);
        chart_->addAxis(bottom_, Qt::AlignBottom);
        chart_->addAxis(left_, Qt::AlignLeft);
    }

    // The view belongs to its parent widget, which deletes it.
    QWidget* Widget() override { return view_; }

    void SetTitle(const QString& title) override { chart_->setTitle(title); }

    void SetLeftAxisTitle(const QString& title) override { left_->setTitleText(title); }

    void SetBottomAxisTitle(const QString& title) override { bottom_->setTitleText(title); }

    void SetBottomLabels(const QList<std::pair<qreal, QString>>& labels) override {
        // Every existing label is removed first, so a call replaces the labels rather than adding
        // to them.
        for (const QString& label : bottom_->categoriesLabels()) bottom_->remove(label);
        for (const auto& [at, text] : labels) bottom_->append(text, at);
    }

    void SetLegendBelow() override { chart_->legend()->setAlignment(Qt::AlignBottom); }

    // Each entry of bars gets one slot in sets_ and one in lines_, with null in the slot it does
    // not use, so index i in SetLook finds series i's colour.
    void SetBars(const QList<TChartBars>& bars, int places, qreal top, qreal step,
                 bool legend) override {
        // removeAllSeries deletes the old series and their bar sets, so the pointers in sets_ and
        // lines_ must be dropped before anything reads them.
        chart_->removeAllSeries();
        sets_.clear();
        lines_.clear();
        auto* series = new QStackedBarSeries();
        // Bars fill 0.8 of a place, leaving a gap of 0.2 between neighbours.
        series->setBarWidth(0.8);
        QList<QLineSeries*> lines;
        for (const TChartBars& b : bars) {
            if (b.line) {
                auto* line = new QLineSeries();
                line->setName(b.title);
                for (qsizetype i = 0; i < b.values.size(); ++i)
                    line->append(static_cast<qreal>(i), b.values[i]);
                lines.append(line);
                sets_.append(nullptr);
                lines_.append(line);
                continue;
            }
            auto* set = new QBarSet(b.title);
            set->append(b.values);
            set->setBorderColor(Qt::transparent);
            series->append(set);
            sets_.append(set);
            lines_.append(nullptr);
        }
        // The bars first, so that the lines are drawn over them.
        chart_->addSeries(series);
        series->attachAxis(bottom_);
        series->attachAxis(left_);
        for (QLineSeries* line : lines) {
            chart_->addSeries(line);
            line->attachAxis(bottom_);
            line->attachAxis(left_);
        }
        chart_->legend()->setVisible(legend);
        // Places are counted from 0 at the centre of each bar.
        bottom_->setRange(-0.5, places - 0.5);
        left_->setRange(0, top);
        left_->setTickInterval(step);
    }

    void SetLook(const TChartLook& look) override {
        view_->setBackgroundBrush(look.window);
        chart_->setBackgroundBrush(look.window);
        // Hiding the plot area's own background lets the chart's window colour show behind the
        // bars.
        chart_->setPlotAreaBackgroundVisible(false);
        chart_->setTitleBrush(look.text);
        chart_->setTitleFont(look.titleFont);
        chart_->legend()->setLabelColor(look.text);
        chart_->legend()->setFont(look.font);
        for (QAbstractAxis* axis :
             {static_cast<QAbstractAxis*>(bottom_), static_cast<QAbstractAxis*>(left_)}) {
            axis->setLabelsBrush(look.text);
            axis->setLabelsFont(look.font);
            axis->setTitleBrush(look.text);
            axis->setTitleFont(look.font);
            axis->setLinePenColor(look.text);
            axis->setGridLineColor(look.grid);
        }
        // Stops at the shorter of the two lists; series past the last colour keep Qt's default
        // colours.
        for (qsizetype i = 0; i < look.series.size() && i < sets_.size(); ++i) {
            if (sets_[i] != nullptr) sets_[i]->setColor(look.series[i]);
            if (lines_[i] != nullptr) {
                QPen pen(look.series[i]);
                pen.setWidthF(2);
                lines_[i]->setPen(pen);
            }
        }
    }

private:
    QChartView* view_;
    QChart* chart_;
    QCategoryAxis* bottom_ = nullptr;
    QValueAxis* left_ = nullptr;
    // What draws each series, in their order: a set of the bars or a line.
    QList<QBarSet*> sets_;
    QList<QLineSeries*> lines_;
};

// The caller takes ownership of the new view; TChart holds it in a unique_ptr.
TChartView* Create(QWidget* parent) { return new TQtChartView(parent); }

// The loader rejects a plugin whose table carries another kChartsPluginVersion before it calls
// create.
constexpr TChartsPluginTable kTable{kChartsPluginVersion, Create};

}  // namespace

}  // namespace vcl

// C linkage and default visibility let QLibrary::resolve find this by its plain name; the returned
// table is static and lives while the library stays loaded.
extern "C" __attribute__((visibility("default"))) const vcl::TChartsPluginTable*
MnemovaChartsPlugin() {
    return &vcl::kTable;
}
