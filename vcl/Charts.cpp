#include "Charts.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLibrary>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "ChartView.h"
#include "QtBridge.h"

using vcl::ToQt;

struct TChart::Impl {
    QWidget* place = nullptr;               // the control's widget, which holds what draws
    std::unique_ptr<vcl::TChartView> view;  // once shown, with the plugin
    QLabel* titleOnly = nullptr;            // once shown, without it
    std::vector<QColor> designed;  // the series' colours as asked, before they are made readable
};

namespace {

struct TLoadedCharts {
    const vcl::TChartsPluginTable* table = nullptr;
    std::string reason;           // why there is none
    QLibrary* library = nullptr;  // never unloaded: its charts may live until the end
};

// Beside the program (a build tree), else in the installed layout's folder
// for plugins. It stays loaded for the rest of the run.
TLoadedCharts Load() {
    const QString file = QStringLiteral(MNEMOVA_CHARTS_PLUGIN_FILE);
    const QString folder = QCoreApplication::applicationDirPath();
    const QString installed =
        QDir::cleanPath(folder + QStringLiteral("/" MNEMOVA_PLUGIN_RELATIVE_DIR));
    QString path;
    for (const QString& place : {folder, installed}) {
        if (QFileInfo::exists(place + u'/' + file)) {
            path = place + u'/' + file;
            break;
        }
    }
    if (path.isEmpty()) {
        return {nullptr, "le module « " + file.toStdString() + " » n'est ni dans " +
                             folder.toStdString() + " ni dans " + installed.toStdString()};
    }
    auto* library = new QLibrary(path);
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint | QLibrary::PreventUnloadHint);
    if (!library->load()) {
        // Qt's message wraps the system's, and both name the file: "Cannot
        // load library <path>: (<path>: <why>)".
        QString why = library->errorString();
        if (const QString wrap =
                QStringLiteral("Cannot load library ") + path + QStringLiteral(": ");
            why.startsWith(wrap)) {
            why = why.mid(wrap.size());
            if (why.startsWith(u'(') && why.endsWith(u')')) why = why.mid(1, why.size() - 2);
            if (why.startsWith(path + QStringLiteral(": "))) why = why.mid(path.size() + 2);
        }
        return {
            nullptr,
            "le module " + path.toStdString() + " ne peut être chargé (" + why.toStdString() + ")",
            library};
    }
    const auto entry =
        reinterpret_cast<vcl::TChartsPluginEntry>(library->resolve(vcl::kChartsPluginEntry));
    const vcl::TChartsPluginTable* table = entry != nullptr ? entry() : nullptr;
    if (table == nullptr || table->version != vcl::kChartsPluginVersion) {
        return {nullptr, "le module " + path.toStdString() + " n'est pas celui de ce programme",
                library};
    }
    return {table, {}, library};
}

const TLoadedCharts& Loaded() {
    static const TLoadedCharts loaded = Load();
    return loaded;
}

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

std::string LoadCharts() { return Loaded().reason; }

TChart::TChart(TWinControl* parent)
    : TControl(parent, parent, new QWidget(parent->ClientWidget())),
      impl_(std::make_unique<Impl>()) {
    impl_->place = Handle();
    auto* layout = new QVBoxLayout(impl_->place);
    layout->setContentsMargins(0, 0, 0, 0);
    SetSeries({});
    // What draws is made when the chart is first shown: a program that never
    // shows one never loads the plugin.
    new vcl::EventHook(impl_->place, QEvent::Show, [this] { Show(); });
    // The desktop may change its palette while the program runs.
    new vcl::EventHook(impl_->place, QEvent::PaletteChange, [this] { Recolour(); });
}

TChart::~TChart() = default;

void TChart::Show() {
    if (impl_->view || impl_->titleOnly != nullptr) return;
    if (const vcl::TChartsPluginTable* plugin = Loaded().table) {
        impl_->view.reset(plugin->create(impl_->place));
    }
    if (impl_->view) {
        impl_->place->layout()->addWidget(impl_->view->Widget());
    } else {
        impl_->titleOnly = new QLabel(impl_->place);
        impl_->titleOnly->setAlignment(Qt::AlignCenter);
        impl_->titleOnly->setWordWrap(true);
        impl_->place->layout()->addWidget(impl_->titleOnly);
    }
    SetTitle(title_);
    SetLeftAxisTitle(leftAxisTitle_);
    SetBottomAxisTitle(bottomAxisTitle_);
    SetBottomLabelsAt(bottomLabels_);
    if (legendBelow_) SetLegendBelow();
    SetSeries(std::move(series_));
}

void TChart::SetTitle(std::string_view title) {
    title_ = title;
    impl_->place->setAccessibleName(ToQt(title));
    if (impl_->view) impl_->view->SetTitle(ToQt(title));
    if (impl_->titleOnly != nullptr) impl_->titleOnly->setText(ToQt(title));
}

void TChart::SetLeftAxisTitle(std::string_view title) {
    leftAxisTitle_ = title;
    if (impl_->view) impl_->view->SetLeftAxisTitle(ToQt(title));
}

void TChart::SetBottomAxisTitle(std::string_view title) {
    bottomAxisTitle_ = title;
    if (impl_->view) impl_->view->SetBottomAxisTitle(ToQt(title));
}

void TChart::SetBottomLabels(const std::vector<std::pair<int, std::string>>& labels) {
    std::vector<std::pair<double, std::string>> at;
    at.reserve(labels.size());
    for (const auto& [place, text] : labels) at.emplace_back(place, text);
    SetBottomLabelsAt(at);
}

void TChart::SetBottomLabelsAt(const std::vector<std::pair<double, std::string>>& labels) {
    bottomLabels_ = labels;
    if (!impl_->view) return;
    QList<std::pair<qreal, QString>> shown;
    for (const auto& [at, text] : labels) shown.append({at, ToQt(text)});
    impl_->view->SetBottomLabels(shown);
}

void TChart::SetLegendBelow() {
    legendBelow_ = true;
    if (impl_->view) impl_->view->SetLegendBelow();
}

void TChart::SetSeries(std::vector<TSeries> series) {
    series_ = std::move(series);
    impl_->designed.clear();
    std::size_t places = 0;
    for (const TSeries& s : series_) places = std::max(places, s.Values.size());
    std::vector<double> stacks(places), lineTops(places);
    QList<vcl::TChartBars> bars;
    for (const TSeries& s : series_) {
        QList<qreal> values;
        values.reserve(static_cast<qsizetype>(s.Values.size()));
        for (std::size_t i = 0; i < s.Values.size(); ++i) {
            values.append(s.Values[i]);
            if (s.Line)
                lineTops[i] = std::max(lineTops[i], s.Values[i]);
            else
                stacks[i] += s.Values[i];
        }
        bars.append({ToQt(s.Title), values, s.Line});
        impl_->designed.push_back(vcl::ToQColor(s.Color));
    }
    for (std::size_t i = 0; i < places; ++i) stacks[i] = std::max(stacks[i], lineTops[i]);
    const double highest = stacks.empty() ? 0 : *std::max_element(stacks.begin(), stacks.end());
    tickStep_ = TickStep(highest);
    axisTop_ = std::max(tickStep_, std::ceil(highest / tickStep_) * tickStep_);
    if (!impl_->view) return;
    impl_->view->SetBars(bars, static_cast<int>(std::max<std::size_t>(places, 1)), axisTop_,
                         tickStep_, series_.size() > 1);
    Recolour();
}

void TChart::Recolour() {
    if (!impl_->view) return;
    const QPalette palette = impl_->place->palette();
    vcl::TChartLook look;
    look.window = palette.color(QPalette::Window);
    look.text = palette.color(QPalette::WindowText);
    look.grid = palette.color(QPalette::Mid);
    look.font = vcl::ProgramFont();
    look.titleFont = vcl::ProgramFont();
    look.titleFont.setBold(true);
    // Bars and lines in the colours asked for, as near as read on the window.
    for (const QColor& colour : impl_->designed)
        look.series.append(vcl::ReadableOn(colour, look.window));
    impl_->view->SetLook(look);
}
