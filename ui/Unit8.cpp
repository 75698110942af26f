/*
 * A settings dialog for one list's revision: ShowSettings reads the daily count of new words and
 * the three judging tolerances from the database and remembers it and the list. Each later edit of
 * a control writes its value back at once through Write. The fit button hands the work to
 * StartFit. FitProgressed and FitEnded then drive the progress bar and the status line, and
 * fitting_ keeps them from acting when no fit is running. A one-shot timer shows the bar only if
 * the fit is still running half a second after it started.
 */
#include "ui/Unit8.h"

#include <cmath>
#include <tuple>

namespace {

// The items of each choice, in this order.
constexpr const char* kNear = "presque juste";
constexpr const char* kWrong = "faux";

// Near is item 0 and any other tolerance is item 1, matching the order kNear and kWrong are added
// in.
int IndexOf(Tolerance tolerance) { return tolerance == Tolerance::Near ? 0 : 1; }
// Only item 1 reads as Wrong; any other index, including -1 when nothing is selected, reads as
// Near.
Tolerance ToleranceAt(const TDropDownList& choice) {
    return choice.ItemIndex() == 1 ? Tolerance::Wrong : Tolerance::Near;
}

}  // namespace

TForm8::TForm8(TComponent* Owner)
    : TForm(Owner),
      ListLabel(this),
      NewPerDayLabel(this),
      NewPerDayEdit(this),
      JudgingBox(this),
      CaseLabel(&JudgingBox),
      CaseChoice(&JudgingBox),
      AccentsLabel(&JudgingBox),
      AccentsChoice(&JudgingBox),
      SlipsLabel(&JudgingBox),
      SlipsChoice(&JudgingBox),
      FitButton(this),
      FitProgress(this),
      FitStatus(this),
      CloseButton(this),
      fitBarDelay_(this) {
    SetCaption("Réglages de la révision");
    SetBorderStyle(TFormBorderStyle::bsDialog);
    SetPosition(TPosition::poMainFormCenter);
    SetColor(clBtnFace);
    SetClientSize(320, 295);

    ListLabel.SetBounds(8, 8, 0, 0);
    ListLabel.SetCaption("Liste :");
    NewPerDayLabel.SetBounds(8, 36, 0, 0);
    NewPerDayLabel.SetCaption("Nouveaux mots par jour :");
    NewPerDayLabel.SetFocusControl(&NewPerDayEdit);
    NewPerDayEdit.SetBounds(152, 32, 60, 21);
    NewPerDayEdit.SetRange(0, kMaxNewPerDay);
    NewPerDayEdit.SetValue(kDefaultNewPerDay);
    NewPerDayEdit.SetTabOrder(0);
    // The handler is assigned after the default value is set, so setting that default runs no
    // handler.
    NewPerDayEdit.OnChange = [this](TObject* Sender) { NewPerDayEditChange(Sender); };

    JudgingBox.SetBounds(8, 64, 304, 101);
    JudgingBox.SetCaption("Une réponse qui diffère par");
    JudgingBox.SetTabOrder(1);
    int top = 24;
    int order = 0;
    // Each label and choice pair sits 25 pixels below the last, so the choices' tops are 24, 49
    // and 74 inside the box.
    for (auto [label, choice, caption] :
         {std::tuple{&CaseLabel, &CaseChoice, "Majuscules :"},
          std::tuple{&AccentsLabel, &AccentsChoice, "Accents :"},
          std::tuple{&SlipsLabel, &SlipsChoice, "Fautes de frappe :"}}) {
        label->SetBounds(12, top + 4, 0, 0);
        label->SetCaption(caption);
        label->SetFocusControl(choice);
        choice->SetBounds(144, top, 148, 21);
        choice->Add(kNear);
        choice->Add(kWrong);
        choice->SetItemIndex(0);
        // Tab order here counts within the group box, so the three choices take 0, 1 and 2.
        choice->SetTabOrder(order++);
        choice->OnChange = [this](TObject* Sender) { ChoiceChange(Sender); };
        top += 25;
    }

    // The fit is the folder's, over every list: apart from the list's settings.
    FitButton.SetBounds(8, 174, 160, 25);
    FitButton.SetCaption("Ajuster à mes réponses");
    FitButton.SetTabOrder(2);
    FitButton.OnClick = [this](TObject* Sender) { FitButtonClick(Sender); };
    FitProgress.SetBounds(176, 179, 136, 15);
    FitProgress.SetRange(0, 100);
    FitProgress.SetAccessibleName("Ajustement en cours");
    FitProgress.SetVisible(false);
    FitStatus.SetWordWrap(true);
    FitStatus.SetBounds(8, 205, 304, 0);
    fitBarDelay_.SetInterval(500);
    // The timer fires once and turns itself off, and the bar appears only while fitting_ still
    // holds.
    fitBarDelay_.OnTimer = [this](TObject*) {
        fitBarDelay_.SetEnabled(false);
        if (fitting_) FitProgress.SetVisible(true);
    };

    CloseButton.SetBounds(237, 262, 75, 25);
    CloseButton.SetCaption("Fermer");
    CloseButton.SetCancel(true);
    CloseButton.SetTabOrder(3);
    CloseButton.OnClick = [this](TObject* Sender) { CloseButtonClick(Sender); };
    DoCreate();
}

void TForm8::ShowSettings(TMemoryDb& db, const std::string& list) {
    db_ = &db;
    list_ = list;
    ListLabel.SetCaption("Liste : " + list);
    NewPerDayEdit.SetValue(db.NewPerDay(list));
    const JudgeOptions options = db.JudgeOptionsOf(list);
    CaseChoice.SetItemIndex(IndexOf(options.letterCase));
    AccentsChoice.SetItemIndex(IndexOf(options.accents));
    SlipsChoice.SetItemIndex(IndexOf(options.slips));
    // A fit still running tells its end here; an earlier one's outcome is old news.
    if (!fitting_) FitStatus.SetCaption("");
}

void TForm8::FitButtonClick(TObject*) {
    // A second click during a fit, or a click when no StartFit is set, changes nothing.
    if (fitting_ || !StartFit) return;
    fitting_ = true;
    FitButton.SetEnabled(false);
    FitProgress.SetPosition(0);
    FitStatus.SetCaption("Ajustement en cours...");
    fitBarDelay_.SetEnabled(true);
    StartFit();
}

void TForm8::FitProgressed(double share) {
    // A share of 0.374 gives 37.4, which rounds to position 37; reports that come in after the end
    // are dropped.
    if (fitting_) FitProgress.SetPosition(static_cast<int>(std::lround(100 * share)));
}

void TForm8::FitEnded(const FitReport& report) {
    // An end with no fit running is ignored, so the status line keeps what it shows.
    if (!fitting_) return;
    fitting_ = false;
    fitBarDelay_.SetEnabled(false);
    FitProgress.SetVisible(false);
    FitButton.SetEnabled(true);
    FitStatus.SetCaption(FitReportText(report));
}

void TForm8::NewPerDayEditChange(TObject*) {
    // Changes made before ShowSettings has given a database are not written.
    if (db_ != nullptr) Write([this] { db_->SetNewPerDay(list_, NewPerDayEdit.Value()); });
}

void TForm8::ChoiceChange(TObject*) {
    if (db_ == nullptr) return;
    const JudgeOptions options{ToleranceAt(CaseChoice), ToleranceAt(AccentsChoice),
                               ToleranceAt(SlipsChoice)};
    Write([this, &options] { db_->SetJudgeOptions(list_, options); });
}

void TForm8::CloseButtonClick(TObject*) { Close(); }
