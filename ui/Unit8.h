// The revision's settings of one list: how many new words a day, and how the
// judge takes each kind of near-miss. Each change is kept at once. And, for
// the whole folder, a fit of the memory model to the learner's answers.
#pragma once

#include <functional>
#include <string>

#include "FitRun.h"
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
    TButton FitButton;
    TProgressBar FitProgress;  // shown once a fit has run half a second
    TLabel FitStatus;          // how the last fit went, or why it did not run
    TButton CloseButton;

    // Shows the settings of `list`, which changes write to `db`.
    void ShowSettings(TMemoryDb& db, const std::string& list);
    // Runs each change of the database: the main window's, so that a failure
    // is told as every other failure to record is.
    std::function<void(const std::function<void()>&)> Write =
        [](const std::function<void()>& write) { write(); };
    // Starts a fit on the main window's thread for fits; its progress and end
    // come back through FitProgressed and FitEnded.
    std::function<void()> StartFit;
    void FitProgressed(double share);
    void FitEnded(const FitReport& report);
    bool Fitting() const { return fitting_; }

    void NewPerDayEditChange(TObject* Sender);
    void ChoiceChange(TObject* Sender);
    void FitButtonClick(TObject* Sender);
    void CloseButtonClick(TObject* Sender);

private:
    TMemoryDb* db_ = nullptr;
    std::string list_;
    bool fitting_ = false;
    // A short fit ends without a bar flashing by.
    TTimer fitBarDelay_;
};
