// Private to the widget layer: between TChart and the charts plugin,
// mnemova-charts.so, which holds Qt Charts and the OpenGL stack it brings,
// loaded when a chart is first shown so that a start maps neither. TChart
// keeps the chart's figures and works out its scale and colours; the plugin
// only draws what it is given.
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <utility>

class QWidget;

namespace vcl {

// Raised whenever the table below or TChartView changes, so that a plugin of
// another build is refused rather than called wrongly.
constexpr int kChartsPluginVersion = 2;
// The plugin's one exported function: extern "C" const TChartsPluginTable* MnemovaChartsPlugin().
constexpr const char* kChartsPluginEntry = "MnemovaChartsPlugin";

struct TChartLook {
    QColor window, text, grid;
    QFont font, titleFont;
    QList<QColor> series;  // one per set of bars or line, in their order
};

struct TChartBars {
    QString title;
    QList<qreal> values;  // one per place, from the left
    bool line = false;    // a line over the bars through the places' centres, not stacked
};

// A chart drawn in a widget of its own, a child of the widget it was made in.
class TChartView {
public:
    virtual ~TChartView() = default;
    virtual QWidget* Widget() = 0;
    virtual void SetTitle(const QString& title) = 0;
    virtual void SetLeftAxisTitle(const QString& title) = 0;
    virtual void SetBottomAxisTitle(const QString& title) = 0;
    // Labels along the bottom: a place's centre is its number, its edges half a place either side.
    virtual void SetBottomLabels(const QList<std::pair<qreal, QString>>& labels) = 0;
    virtual void SetLegendBelow() = 0;
    // Stacked bars, and lines over them, on `places` places; the left axis
    // from 0 to `top` in steps of `step`.
    virtual void SetBars(const QList<TChartBars>& bars, int places, qreal top, qreal step,
                         bool legend) = 0;
    virtual void SetLook(const TChartLook& look) = 0;
};

struct TChartsPluginTable {
    int version;  // first, whatever else changes
    TChartView* (*create)(QWidget* parent);
};

using TChartsPluginEntry = const TChartsPluginTable* (*)();

}  // namespace vcl
