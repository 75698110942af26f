// The revision's settings of one list: how many new words a day, and how the
// judge takes each kind of near-miss. Each change is kept at once.
#pragma once

#include <functional>
#include <string>

#include "Judge.h"
#include "MemoryDb.h"
#include "vcl/Vcl.h"

class TForm8 : public TForm {
public:
    explicit TForm8(TComponent* Owner);

    // Controls, in the order of creation.
    TLabel ListLabel;
    TLabel NewPerDayLabel;
    TSpinEdit NewPerDayEdit;
    TGroupBox JudgingBox;
    TLabel CaseLabel;
    TDropDownList CaseChoice;
    TLabel AccentsLabel;
    TDropDownList AccentsChoice;
    TLabel SlipsLabel;
    TDropDownList SlipsChoice;
    TButton CloseButton;

    // Shows the settings of `list`, which changes write to `db`.
    void ShowSettings(TMemoryDb& db, const std::string& list);
    // Runs each change of the database: the main window's, so that a failure
    // is told as every other failure to record is.
    std::function<void(const std::function<void()>&)> Write =
        [](const std::function<void()>& write) { write(); };
    void NewPerDayEditChange(TObject* Sender);
    void ChoiceChange(TObject* Sender);
    void CloseButtonClick(TObject* Sender);

private:
    TMemoryDb* db_ = nullptr;
    std::string list_;
};
