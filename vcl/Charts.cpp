#include "Charts.h"

#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QLegend>
#include <QLineSeries>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "QtBridge.h"

using vcl::ToQt;

struct TChart::Impl {
    QChartView* view = nullptr;
    QChart* chart = nullptr;
    QCategoryAxis* bottom = nullptr;
    QValueAxis* left = nullptr;
    // The series' colours as asked, before they are made readable, and what
    // draws each: a set of the bars or a line.
    std::vector<QColor> designed;
    std::vector<QBarSet*> sets;
    std::vector<QLineSeries*> lines;
};

namespace {

// A step of 1, 2 or 5 times a power of ten that cuts `top` into at most 3
// parts: a small chart has room for no more labels up its side.
double TickStep(double top) {
    const double rough = std::max(1.0, top / 3);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= rough) return m * power;
    }
    return 10 * power;
}

}  // namespace

TChart::TChart(TWinControl* parent)
    : TControl(parent, parent, new QChartView(parent->ClientWidget())), impl_(std::make_unique<Impl>()) {
    impl_->view = static_cast<QChartView*>(Handle());
    impl_->chart = new QChart();
    impl_->chart->setAnimationOptions(QChart::NoAnimation);
    impl_->chart->setBackgroundRoundness(0);
    impl_->chart->setMargins(QMargins(2, 2, 2, 2));
    // Beside the bars, which keep the chart's height.
    impl_->chart->legend()->setAlignment(Qt::AlignRight);
    // The view comes with a chart of its own, which it lets go of, not
    // deletes, when it is given another.
    QChart* const first = impl_->view->chart();
    impl_->view->setChart(impl_->chart);  // the view owns the chart
    delete first;
    impl_->view->setRenderHint(QPainter::Antialiasing);
    impl_->view->setFrameShape(QFrame::NoFrame);
    impl_->view->setFocusPolicy(Qt::NoFocus);

    impl_->bottom = new QCategoryAxis();
    impl_->bottom->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    impl_->bottom->setGridLineVisible(false);
    impl_->left = new QValueAxis();
    impl_->left->setLabelFormat(QStringLiteral("%.0f"));
    impl_->left->setTickType(QValueAxis::TicksDynamic);
    impl_->left->setTickAnchor(0);
    impl_->chart->addAxis(impl_->bottom, Qt::AlignBottom);
    impl_->chart->addAxis(impl_->left, Qt::AlignLeft);
    SetSeries({});

    // The desktop may change its palette while the program runs.
    new vcl::EventHook(impl_->view, QEvent::PaletteChange, [this] { Recolour(); });
    Recolour();
}

TChart::~TChart() = default;

void TChart::SetTitle(std::string_view title) {
    title_ = title;
    impl_->chart->setTitle(ToQt(title));
    impl_->view->setAccessibleName(ToQt(title));
}

void TChart::SetLeftAxisTitle(std::string_view title) { impl_->left->setTitleText(ToQt(title)); }

void TChart::SetBottomAxisTitle(std::string_view title) {
    impl_->bottom->setTitleText(ToQt(title));
}

void TChart::SetBottomLabels(const std::vector<std::pair<int, std::string>>& labels) {
    for (const QString& label : impl_->bottom->categoriesLabels()) impl_->bottom->remove(label);
    for (const auto& [place, text] : labels) impl_->bottom->append(ToQt(text), place);
}

void TChart::SetBottomLabelsAt(const std::vector<std::pair<double, std::string>>& labels) {
    for (const QString& label : impl_->bottom->categoriesLabels()) impl_->bottom->remove(label);
    for (const auto& [at, text] : labels) impl_->bottom->append(ToQt(text), at);
}

void TChart::SetLegendBelow() { impl_->chart->legend()->setAlignment(Qt::AlignBottom); }

void TChart::SetSeries(std::vector<TSeries> series) {
    series_ = std::move(series);
    impl_->chart->removeAllSeries();
    impl_->designed.clear();
    impl_->sets.clear();
    impl_->lines.clear();
    std::size_t places = 0;
    for (const TSeries& s : series_) places = std::max(places, s.Values.size());
    std::vector<double> stacks(places), lineTops(places);

    auto* bars = new QStackedBarSeries();
    bars->setBarWidth(0.8);
    std::vector<QLineSeries*> lines;
    for (const TSeries& s : series_) {
        impl_->designed.push_back(vcl::ToQColor(s.Color));
        if (s.Line) {
            auto* line = new QLineSeries();
            line->setName(ToQt(s.Title));
            for (std::size_t i = 0; i < s.Values.size(); ++i) {
                line->append(static_cast<double>(i), s.Values[i]);
                lineTops[i] = std::max(lineTops[i], s.Values[i]);
            }
            lines.push_back(line);
            impl_->sets.push_back(nullptr);
            impl_->lines.push_back(line);
            continue;
        }
        auto* set = new QBarSet(ToQt(s.Title));
        QList<qreal> values;
        values.reserve(static_cast<qsizetype>(s.Values.size()));
        for (std::size_t i = 0; i < s.Values.size(); ++i) {
            values.append(s.Values[i]);
            stacks[i] += s.Values[i];
        }
        set->append(values);
        set->setBorderColor(Qt::transparent);
        bars->append(set);
        impl_->sets.push_back(set);
        impl_->lines.push_back(nullptr);
    }
    // The bars first, so that the lines are drawn over them.
    impl_->chart->addSeries(bars);
    bars->attachAxis(impl_->bottom);
    bars->attachAxis(impl_->left);
    for (QLineSeries* line : lines) {
        impl_->chart->addSeries(line);
        line->attachAxis(impl_->bottom);
        line->attachAxis(impl_->left);
    }
    impl_->chart->legend()->setVisible(series_.size() > 1);

    for (std::size_t i = 0; i < places; ++i) stacks[i] = std::max(stacks[i], lineTops[i]);

    // Places are counted from 0 at the centre of each bar.
    impl_->bottom->setRange(-0.5, static_cast<double>(std::max<std::size_t>(places, 1)) - 0.5);
    const double highest = stacks.empty() ? 0 : *std::max_element(stacks.begin(), stacks.end());
    const double step = TickStep(highest);
    axisTop_ = std::max(step, std::ceil(highest / step) * step);
    impl_->left->setRange(0, axisTop_);
    impl_->left->setTickInterval(step);
    Recolour();
}

void TChart::Recolour() {
    const QPalette palette = impl_->view->palette();
    const QColor window = palette.color(QPalette::Window);
    const QColor text = palette.color(QPalette::WindowText);
    const QColor grid = palette.color(QPalette::Mid);

    impl_->view->setBackgroundBrush(window);
    impl_->chart->setBackgroundBrush(window);
    impl_->chart->setPlotAreaBackgroundVisible(false);
    impl_->chart->setTitleBrush(text);
    QFont titleFont = vcl::ProgramFont();
    titleFont.setBold(true);
    impl_->chart->setTitleFont(titleFont);
    impl_->chart->legend()->setLabelColor(text);
    impl_->chart->legend()->setFont(vcl::ProgramFont());
    for (QAbstractAxis* axis : {static_cast<QAbstractAxis*>(impl_->bottom), static_cast<QAbstractAxis*>(impl_->left)}) {
        axis->setLabelsBrush(text);
        axis->setLabelsFont(vcl::ProgramFont());
        axis->setTitleBrush(text);
        axis->setTitleFont(vcl::ProgramFont());
        axis->setLinePenColor(text);
        axis->setGridLineColor(grid);
    }
    // Bars and lines in the colours asked for, as near as read on the window.
    for (std::size_t i = 0; i < impl_->designed.size(); ++i) {
        const QColor colour = vcl::ReadableOn(impl_->designed[i], window);
        if (impl_->sets[i] != nullptr) impl_->sets[i]->setColor(colour);
        if (impl_->lines[i] != nullptr) {
            QPen pen(colour);
            pen.setWidthF(2);
            impl_->lines[i]->setPen(pen);
        }
    }
}
