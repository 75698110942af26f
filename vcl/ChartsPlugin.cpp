// The charts plugin: TChartView on Qt Charts.
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QStackedBarSeries>
#include <QValueAxis>

#include "ChartView.h"

namespace vcl {

namespace {

class TQtChartView final : public TChartView {
public:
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
        bottom_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        bottom_->setGridLineVisible(false);
        left_ = new QValueAxis();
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

    void SetBottomLabels(const QList<std::pair<int, QString>>& labels) override {
        for (const QString& label : bottom_->categoriesLabels()) bottom_->remove(label);
        for (const auto& [place, text] : labels) bottom_->append(text, place);
    }

    void SetBars(const QList<TChartBars>& bars, int places, qreal top, qreal step,
                 bool legend) override {
        chart_->removeAllSeries();
        auto* series = new QStackedBarSeries();
        series->setBarWidth(0.8);
        for (const TChartBars& b : bars) {
            auto* set = new QBarSet(b.title);
            set->append(b.values);
            set->setBorderColor(Qt::transparent);
            series->append(set);
        }
        chart_->addSeries(series);
        series->attachAxis(bottom_);
        series->attachAxis(left_);
        chart_->legend()->setVisible(legend);
        // Places are counted from 0 at the centre of each bar.
        bottom_->setRange(-0.5, places - 0.5);
        left_->setRange(0, top);
        left_->setTickInterval(step);
    }

    void SetLook(const TChartLook& look) override {
        view_->setBackgroundBrush(look.window);
        chart_->setBackgroundBrush(look.window);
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
        for (QAbstractSeries* s : chart_->series()) {
            const QList<QBarSet*> sets = static_cast<QStackedBarSeries*>(s)->barSets();
            for (qsizetype i = 0; i < sets.size() && i < look.bars.size(); ++i)
                sets[i]->setColor(look.bars[i]);
        }
    }

private:
    QChartView* view_;
    QChart* chart_;
    QCategoryAxis* bottom_ = nullptr;
    QValueAxis* left_ = nullptr;
};

TChartView* Create(QWidget* parent) { return new TQtChartView(parent); }

constexpr TChartsPluginTable kTable{kChartsPluginVersion, Create};

}  // namespace

}  // namespace vcl

extern "C" __attribute__((visibility("default"))) const vcl::TChartsPluginTable*
MnemovaChartsPlugin() {
    return &vcl::kTable;
}
