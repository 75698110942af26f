/*
 * Import dialog: from a file's name and bytes it reads pairs with exchange::ReadList and shows how
 * they were read (format, encoding, separator, columns, a preview, refused and changed lines). The
 * user may override the header rule, the columns, the target list's name and its description. Each
 * override runs Read, which rereads all the bytes with the current options and refreshes every
 * control through ShowResult. ShowImport starts each showing and needs Lists, OpenList and
 * OpenName set beforehand. ImportButtonClick sets Accepted only once the name, description and
 * pairs pass, and the caller then takes Name(), DescriptionEdit and Result.
 */
#include "ui/Unit5.h"

#include <algorithm>
#include <unordered_set>

#include "ListNames.h"
#include "SysFile.h"
#include "ui/Unit1.h"

namespace {

// Rows of the preview: enough to see that the columns were understood.
constexpr int kPreviewRows = 8;
// Cap on the note lines listed in each list box; whatever lies beyond it is summed up in one
// closing line.
constexpr std::size_t kListedRows = 1000;

// Keeps the text after the last forward or back slash: "C:\a\b.csv" gives "b.csv", a path with no
// slash comes back whole, and one ending in a slash gives an empty string.
std::string FileNameOnly(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Columns count from 0 in the code and from 1 on screen: column 0 is "Colonne 1".
std::string ColumnName(int column) { return "Colonne " + std::to_string(column + 1); }

// The count of each reason, then the lines; a file of refusals would make a
// list box slow to fill, so at most kListedRows lines are listed.
void ShowNotes(TListBox& box, const std::vector<exchange::TLineNote>& notes) {
    box.Clear();
    for (const auto& c : exchange::CountByReason(notes))
        box.Add(c.title + " : " + std::to_string(c.count) + " ligne(s)");
    const std::size_t shown = std::min(notes.size(), kListedRows);
    for (std::size_t i = 0; i < shown; ++i)
        box.Add("Ligne " + std::to_string(notes[i].line) + " : " + notes[i].reason);
    // With 1500 notes, 1000 are listed and this line reports the other 500.
    if (shown < notes.size())
        box.Add("... et " + std::to_string(notes.size() - shown) + " autres lignes");
}

}  // namespace

// Builds the controls; the column boxes, the header box, the name and the description each run a
// handler on change, and each handler that alters an option rereads the file.
TForm5::TForm5(TComponent* Owner)
    : TForm(Owner),
      FileLabel(this),
      FileText(this),
      ReadAsLabel(this),
      ReadAsText(this),
      ColumnsLabel(this),
      ColumnsGrid(this),
      ReadLabel(this),
      FirstLabel(this),
      SecondLabel(this),
      CommentLabel(this),
      FirstChoice(this),
      SecondChoice(this),
      CommentChoice(this),
      HeaderCheck(this),
      PreviewLabel(this),
      PreviewList(this),
      CountsText(this),
      RefusedLabel(this),
      RefusedList(this),
      ChangedLabel(this),
      ChangedList(this),
      NameLabel(this),
      NameEdit(this),
      DescriptionLabel(this),
      DescriptionEdit(this),
      DescriptionNote(this),
      ImportButton(this),
      CancelButton(this) {
    SetCaption("Importer une liste");
    SetBorderStyle(TFormBorderStyle::bsToolWindow);
    SetPosition(TPosition::poMainFormCenter);
    SetColor(clBtnFace);
    SetClientSize(560, 536);

    FileLabel.SetBounds(8, 8, 45, 13);
    FileLabel.SetCaption("Fichier :");
    FileText.SetAutoSize(false);
    FileText.SetBounds(95, 8, 457, 13);
    ReadAsLabel.SetBounds(8, 26, 55, 13);
    ReadAsLabel.SetCaption("Lu comme :");
    ReadAsText.SetAutoSize(false);
    ReadAsText.SetBounds(95, 26, 457, 13);

    // The file's first rows, its columns numbered, and the columns to read.
    ColumnsLabel.SetBounds(8, 48, 60, 13);
    ColumnsLabel.SetCaption("Colonnes :");
    ColumnsLabel.SetFocusControl(&ColumnsGrid);
    ColumnsGrid.SetBounds(95, 46, 457, 100);
    ColumnsGrid.SetTabOrder(0);
    ReadLabel.SetBounds(8, 172, 60, 13);
    ReadLabel.SetCaption("Lire :");
    FirstLabel.SetBounds(95, 152, 80, 13);
    FirstLabel.SetCaption("Premier mot :");
    FirstLabel.SetFocusControl(&FirstChoice);
    SecondLabel.SetBounds(251, 152, 80, 13);
    SecondLabel.SetCaption("Deuxième mot :");
    SecondLabel.SetFocusControl(&SecondChoice);
    CommentLabel.SetBounds(407, 152, 80, 13);
    CommentLabel.SetCaption("Commentaire :");
    CommentLabel.SetFocusControl(&CommentChoice);
    FirstChoice.SetBounds(95, 168, 145, 21);
    FirstChoice.SetTabOrder(1);
    SecondChoice.SetBounds(251, 168, 145, 21);
    SecondChoice.SetTabOrder(2);
    CommentChoice.SetBounds(407, 168, 145, 21);
    CommentChoice.SetTabOrder(3);
    // All three boxes share one handler, which takes the three choices together.
    for (TDropDownList* box : {&FirstChoice, &SecondChoice, &CommentChoice})
        box->OnChange = [this](TObject* Sender) { ColumnChange(Sender); };
    HeaderCheck.SetBounds(95, 194, 457, 17);
    HeaderCheck.SetCaption("La première ligne est un en-tête (non importée)");
    HeaderCheck.SetTabOrder(4);
    HeaderCheck.OnClick = [this](TObject* Sender) { HeaderCheckClick(Sender); };

    PreviewLabel.SetBounds(8, 218, 45, 13);
    PreviewLabel.SetCaption("Aperçu :");
    PreviewLabel.SetFocusControl(&PreviewList);
    PreviewList.SetBounds(95, 216, 457, 72);
    PreviewList.SetTabOrder(5);
    CountsText.SetAutoSize(false);
    CountsText.SetBounds(95, 293, 457, 13);
    RefusedLabel.SetBounds(8, 313, 75, 13);
    RefusedLabel.SetCaption("Refusées :");
    RefusedLabel.SetFocusControl(&RefusedList);
    RefusedList.SetBounds(95, 311, 457, 64);
    RefusedList.SetTabOrder(6);
    ChangedLabel.SetBounds(8, 383, 75, 13);
    ChangedLabel.SetCaption("Modifiées :");
    ChangedLabel.SetFocusControl(&ChangedList);
    ChangedList.SetBounds(95, 381, 457, 44);
    ChangedList.SetTabOrder(7);

    NameLabel.SetBounds(8, 434, 70, 13);
    NameLabel.SetCaption("Nom :");
    NameLabel.SetFocusControl(&NameEdit);
    NameEdit.SetBounds(95, 431, 457, 21);
    NameEdit.SetMaxLength(kMaxTermLength);
    NameEdit.SetTabOrder(8);
    NameEdit.OnChange = [this](TObject* Sender) { NameEditChange(Sender); };
    DescriptionLabel.SetBounds(8, 462, 80, 13);
    DescriptionLabel.SetCaption("Description :");
    DescriptionLabel.SetFocusControl(&DescriptionEdit);
    DescriptionEdit.SetBounds(95, 459, 457, 21);
    DescriptionEdit.SetMaxLength(kMaxTermLength);
    DescriptionEdit.SetTabOrder(9);
    DescriptionEdit.OnChange = [this](TObject* Sender) { DescriptionEditChange(Sender); };
    DescriptionNote.SetAutoSize(false);
    DescriptionNote.SetBounds(8, 484, 544, 13);

    ImportButton.SetBounds(396, 503, 75, 25);
    ImportButton.SetCaption("Importer");
    ImportButton.SetTabOrder(10);
    ImportButton.OnClick = [this](TObject* Sender) { ImportButtonClick(Sender); };
    CancelButton.SetBounds(477, 503, 75, 25);
    CancelButton.SetCaption("Annuler");
    CancelButton.SetTabOrder(11);
    CancelButton.OnClick = [this](TObject* Sender) { CancelButtonClick(Sender); };
}

// Resets what an earlier showing left: Accepted is cleared, the header rule returns to detection
// and the column choice is dropped, so the file is read afresh.
void TForm5::ShowImport(const std::string& fileName, std::string bytes, const std::string& label1,
                        const std::string& label2) {
    fileName_ = fileName;
    bytes_ = std::move(bytes);
    label1_ = label1;
    label2_ = label2;
    Accepted = false;
    FileText.SetCaption(FileNameOnly(fileName));
    // The edit shows "?" for a character outside Windows-1252; the name keeps
    // it, so that "Importer" can name it.
    nameFromFile_ = exchange::DefaultListName(fileName);
    NameEdit.SetText(nameFromFile_);
    // What the edit displays is kept, so that Name can tell whether the user has altered it.
    shownName_ = NameEdit.Text();
    // The target is decided before the first read, so that the read can check pairs against that
    // list's keys.
    target_ = TargetOf(Name());
    // Until the user has a say, the header and the columns are detected, and
    // the controls show them.
    header_ = exchange::THeaderRule::Detect;
    columns_.reset();
    Read();
    HeaderCheck.SetChecked(Result.headerSkipped);
    const TInfoPtr existing = Lists ? Lists->Find(Name()) : nullptr;
    // The description is the existing list's own, else the file's title, else one made from the
    // file name.
    const std::string description = existing                ? std::string(existing->Term2())
                                    : !Result.title.empty() ? Result.title
                                                            : exchange::ImportedDescription(fileName);
    // A description is never changed in silence: what it becomes is said.
    const std::string change = exchange::DescriptionChange(description);
    DescriptionEdit.SetText(exchange::StoredDescription(description));
    // Kept so that DescriptionEditChange can tell when the user has edited the text the note
    // speaks of.
    shownDescription_ = DescriptionEdit.Text();
    DescriptionNote.SetCaption(change.empty() ? std::string() : "Description : " + change);
}

// While the edit still shows what ShowImport put there, the name from the file is returned,
// keeping any character the edit displayed as "?"; once the user types, the typed text is used.
std::string TForm5::Name() const {
    const std::string text = NameEdit.Text();
    return text == shownName_ ? nameFromFile_ : text;
}

// Returns the list whose keys the read compares against, or empty when there is none. A name
// refused for a new list targets only a list already listed under it; otherwise the open list
// counts without its file, and any other name counts only if its word file exists on disk.
std::string TForm5::TargetOf(const std::string& name) const {
    if (name.empty() || !exchange::NewListNameRefusal(name).empty()) {
        return Lists && Lists->Exists(name) ? name : std::string();
    }
    if (OpenList && name == OpenName) return name;
    return sysfile::IsFile(ListFileName(name)) ? name : std::string();
}

// The keys come from the open list in memory when it is the target, since its newest pairs may not
// be in its file yet, and from the list's file otherwise.
void TForm5::Read() {
    exchange::TImportOptions options;
    options.label1 = label1_;
    options.label2 = label2_;
    options.header = header_;
    options.columns = columns_;
    std::unordered_set<std::string> keys;
    if (!target_.empty()) {
        const bool open = OpenList && target_ == OpenName;
        const std::vector<std::string> listed =
            open ? KeysOf(*OpenList) : KeysOf(TInfos(ListFileName(target_)));
        keys.insert(listed.begin(), listed.end());
    }
    // The lookup captures the local set by reference, so it is good only for the ReadList call
    // below.
    options.inList = [&keys](std::string_view key) { return keys.count(std::string(key)) > 0; };
    Result = exchange::ReadList(bytes_, options);
    ShowResult();
}

// A KVTML source has no columns: the grid is emptied and the three boxes are disabled. Otherwise
// at least two columns are offered, and enough to hold every chosen one: three found columns with
// the comment at index 4 give five.
void TForm5::ShowColumns() {
    const bool columns = Result.format != exchange::TSourceFormat::Kvtml;
    int count = std::max(Result.columnCount, 2);
    for (const int c : {Result.columns.first, Result.columns.second, Result.columns.comment})
        count = std::max(count, c + 1);
    ColumnsGrid.SetSize(columns ? count : 0,
                        columns ? static_cast<int>(Result.firstRows.size()) : 0);
    for (int c = 0; columns && c < count; ++c) ColumnsGrid.SetColumnTitle(c, std::to_string(c + 1));
    for (std::size_t r = 0; r < Result.firstRows.size() && columns; ++r) {
        const auto& row = Result.firstRows[r];
        ColumnsGrid.SetRowTitle(static_cast<int>(r), std::to_string(row.line));
        for (std::size_t c = 0; c < row.fields.size(); ++c)
            ColumnsGrid.SetCell(static_cast<int>(c), static_cast<int>(r), row.fields[c]);
    }
    for (TDropDownList* box : {&FirstChoice, &SecondChoice, &CommentChoice}) {
        box->Clear();
        box->SetEnabled(columns);
    }
    // "(aucun)" takes index 0 of the comment box, so column c sits at c + 1 there, and a comment
    // column of -1 selects it.
    CommentChoice.Add("(aucun)");
    for (int c = 0; columns && c < count; ++c) {
        for (TDropDownList* box : {&FirstChoice, &SecondChoice, &CommentChoice})
            box->Add(ColumnName(c));
    }
    if (!columns) return;
    FirstChoice.SetItemIndex(Result.columns.first);
    SecondChoice.SetItemIndex(Result.columns.second);
    CommentChoice.SetItemIndex(Result.columns.comment + 1);
}

void TForm5::ShowResult() {
    std::string how = exchange::FormatName(Result.format);
    // Encoding and separator are named only for sources read as text columns.
    if (Result.format != exchange::TSourceFormat::Kvtml) {
        how += ", " + exchange::EncodingName(Result.encoding) +
               ", séparateur : " + exchange::SeparatorName(Result.separator);
    }
    if (Result.windows1252Lines > 0)
        how += ", " + std::to_string(Result.windows1252Lines) + " ligne(s) en Windows-1252";
    ReadAsText.SetCaption(how);
    ShowColumns();
    // A header line can be skipped only in a delimited file, so the box is usable only then.
    HeaderCheck.SetEnabled(Result.format == exchange::TSourceFormat::Delimited);
    PreviewList.Clear();
    // The preview shows at most kPreviewRows pairs; the counts below cover them all.
    for (std::size_t i = 0; i < Result.pairs.size() && i < kPreviewRows; ++i) {
        const auto& p = Result.pairs[i];
        PreviewList.Add(p.term1 + "  |  " + p.term2 +
                        (p.comment.empty() ? "" : "  |  " + p.comment));
    }
    CountsText.SetCaption("Paires à importer : " + std::to_string(Result.pairs.size()) +
                          "   Lignes refusées : " + std::to_string(Result.refused.size()));
    ShowNotes(RefusedList, Result.refused);
    ShowNotes(ChangedList, Result.reports);
    // Added after the notes, so this line is never cut off by the kListedRows cap.
    if (Result.linesWithExtraColumns > 0) {
        ChangedList.Add("Colonnes en plus ignorées : " +
                        std::to_string(Result.linesWithExtraColumns) + " ligne(s)");
    }
}

// The user's word on the first line overrides the detection.
void TForm5::HeaderCheckClick(TObject*) {
    // After a click, detection no longer applies: the box's state forces Skip or Keep on every
    // reread.
    header_ = HeaderCheck.Checked() ? exchange::THeaderRule::Skip : exchange::THeaderRule::Keep;
    Read();
}

// The user's choice of columns overrides the suggestion.
void TForm5::ColumnChange(TObject*) {
    // The comment index is shifted back by one for "(aucun)": choosing it gives -1, and "Colonne
    // 1" gives 0.
    columns_ = exchange::TColumns{FirstChoice.ItemIndex(), SecondChoice.ItemIndex(),
                                  CommentChoice.ItemIndex() - 1};
    Read();
}

void TForm5::NameEditChange(TObject*) {
    // The file is reread only when the name changes which list is targeted, since only then do the
    // known keys change; moving to a listed list also brings in its description.
    const std::string target = TargetOf(Name());
    if (target == target_) return;
    target_ = target;
    if (Lists && Lists->Exists(target_)) DescriptionEdit.SetText(Lists->Find(target_)->Term2());
    Read();
}

// What the description became is said only of the text it was said of.
void TForm5::DescriptionEditChange(TObject*) {
    // Once the text differs from the one the note was written for, the note is cleared, and typing
    // that text back does not restore it.
    if (DescriptionEdit.Text() != shownDescription_) DescriptionNote.SetCaption("");
}

void TForm5::ImportButtonClick(TObject*) {
    const std::string name = Name();
    // The name checks apply only to a new list; a listed list's name is accepted as it stands.
    const bool existing = Lists && Lists->Exists(name);
    if (!existing) {
        const std::string refusal = exchange::NewListNameRefusal(name);
        if (!refusal.empty()) {
            ShowMessage(refusal);
            return;
        }
    }
    if (DescriptionEdit.Text().empty()) {
        ShowMessage("La description de la liste est vide");
        return;
    }
    if (Result.pairs.empty()) {
        ShowMessage("Aucune paire à importer");
        return;
    }
    // Accepted is set before closing, since the caller reads it once the modal dialog returns.
    Accepted = true;
    Close();
}

void TForm5::CancelButtonClick(TObject*) {
    // Cleared again, so a cancel after an earlier accepted showing is still read as a refusal.
    Accepted = false;
    Close();
}
