// The framework's common file dialogs: a file to open, a file to save.
#pragma once

#include <string>
#include <string_view>

#include "Core.h"

// Filter: "Description|*.csv;*.txt|Tous les fichiers|*.*", pairs of a
// description and its patterns. FilterIndex counts from 1.
class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* owner) : TComponent(owner) {}

    const std::string& Title() const { return title_; }
    void SetTitle(std::string_view title) { title_ = title; }
    const std::string& Filter() const { return filter_; }
    void SetFilter(std::string_view filter) { filter_ = filter; }
    int FilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int index) { filterIndex_ = index; }
    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string_view name) { fileName_ = name; }

    // Shows the dialog modally; true when the user chose a file, which is
    // then in FileName, with the filter in use in FilterIndex.
    bool Execute();

protected:
    TOpenDialog(TComponent* owner, bool save) : TComponent(owner), save_(save) {}

private:
    bool save_ = false;
    std::string title_;
    std::string filter_;
    int filterIndex_ = 1;
    std::string fileName_;
};

// The same for a file to write; an existing file is replaced only once the
// user has confirmed it.
class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(TComponent* owner) : TOpenDialog(owner, true) {}
};
