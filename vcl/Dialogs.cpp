/*
 * Shows the open and save dialogs through Qt, or hands the request to the modal receiver when one
 * is set. The pipe-separated filter becomes Qt's filter list. FilterIndex picks the initially
 * selected entry, and after the dialog the chosen entry is mapped back to a 1-based index.
 */
#include "Dialogs.h"

#include <QFileDialog>
#include <QStringList>

#include "Forms.h"
#include "QtBridge.h"

using vcl::FromQt;
using vcl::ToQt;

namespace {

// "A|*.a;*.b|B|*.c" to Qt's "A (*.a *.b)", "B (*.c)".
QStringList QtFilters(const std::string& filter) {
    const QStringList parts = ToQt(filter).split(QLatin1Char('|'));
    QStringList filters;
    // Each description takes the next part as its patterns, so a final description with no
    // patterns after it is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters;
}

}  // namespace

bool TOpenDialog::Execute() {
    const TModalReceiver& receiver = ModalReceiver();
    // Once any receiver is set, no real dialog opens: without a FileDialog receiver this reads as
    // a cancel, and otherwise the receiver's answer and its FileName and FilterIndex are taken.
    if (receiver.Message || receiver.Dialog || receiver.FileDialog) {
        if (!receiver.FileDialog) return false;
        TFileDialogInfo info{save_, title_, filter_, filterIndex_, fileName_};
        if (!receiver.FileDialog(info)) return false;
        fileName_ = info.FileName;
        filterIndex_ = info.FilterIndex;
        return true;
    }
    const QStringList filters = QtFilters(filter_);
    // An out-of-range FilterIndex leaves the selection empty, so Qt picks its own first filter.
    QString selected =
        filterIndex_ >= 1 && filterIndex_ <= filters.size() ? filters[filterIndex_ - 1] : QString();
    const QString joined = filters.join(QStringLiteral(";;"));
    const QString name = save_ ? QFileDialog::getSaveFileName(vcl::ActiveFormWindow(), ToQt(title_),
                                                              ToQt(fileName_), joined, &selected)
                               : QFileDialog::getOpenFileName(vcl::ActiveFormWindow(), ToQt(title_),
                                                              ToQt(fileName_), joined, &selected);
    // An empty name means the user cancelled, and FileName and FilterIndex stay as they were.
    if (name.isEmpty()) return false;
    fileName_ = FromQt(name);
    const qsizetype index = filters.indexOf(selected);
    // If the returned filter is not one of the list, FilterIndex keeps its old value.
    if (index >= 0) filterIndex_ = static_cast<int>(index) + 1;
    return true;
}
