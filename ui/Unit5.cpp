#include "ui/Unit5.h"

#include <algorithm>
#include <unordered_set>

#include "ListNames.h"
#include "SysFile.h"
#include "ui/Unit1.h"

namespace {

constexpr int kEditLimit = 253;
// Rows of the preview: enough to see that the columns were understood.
constexpr int kPreviewRows = 8;
constexpr std::size_t kListedRows = 1000;

std::string FileNameOnly(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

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
    if (shown < notes.size())
        box.Add("... et " + std::to_string(notes.size() - shown) + " autres lignes");
}

}  // namespace

TForm5::TForm5(TComponent* Owner)
    : TForm(Owner),
      Label1(this),
      Label2(this),
      Label3(this),
      Label4(this),
      Label10(this),
      StringGrid1(this),
      Label11(this),
      Label12(this),
      Label13(this),
      Label14(this),
      ComboBox1(this),
      ComboBox2(this),
      ComboBox3(this),
      CheckBox1(this),
      Label5(this),
      ListBox1(this),
      Label6(this),
      Label7(this),
      ListBox2(this),
      Label15(this),
      ListBox3(this),
      Label8(this),
      Edit1(this),
      Label9(this),
      Edit2(this),
      Label16(this),
      Button1(this),
      Button2(this) {
    SetCaption("Importer une liste");
    SetBorderStyle(TFormBorderStyle::bsToolWindow);
    SetPosition(TPosition::poMainFormCenter);
    SetColor(clBtnFace);
    SetClientSize(560, 536);

    Label1.SetBounds(8, 8, 45, 13);
    Label1.SetCaption("Fichier :");
    Label2.SetAutoSize(false);
    Label2.SetBounds(95, 8, 457, 13);
    Label3.SetBounds(8, 26, 55, 13);
    Label3.SetCaption("Lu comme :");
    Label4.SetAutoSize(false);
    Label4.SetBounds(95, 26, 457, 13);

    // The file's first rows, its columns numbered, and the columns to read.
    Label10.SetBounds(8, 48, 60, 13);
    Label10.SetCaption("Colonnes :");
    Label10.SetFocusControl(&StringGrid1);
    StringGrid1.SetBounds(95, 46, 457, 100);
    StringGrid1.SetTabOrder(0);
    Label11.SetBounds(8, 172, 60, 13);
    Label11.SetCaption("Lire :");
    Label12.SetBounds(95, 152, 80, 13);
    Label12.SetCaption("Premier mot :");
    Label12.SetFocusControl(&ComboBox1);
    Label13.SetBounds(251, 152, 80, 13);
    Label13.SetCaption("Deuxième mot :");
    Label13.SetFocusControl(&ComboBox2);
    Label14.SetBounds(407, 152, 80, 13);
    Label14.SetCaption("Commentaire :");
    Label14.SetFocusControl(&ComboBox3);
    ComboBox1.SetBounds(95, 168, 145, 21);
    ComboBox1.SetTabOrder(1);
    ComboBox2.SetBounds(251, 168, 145, 21);
    ComboBox2.SetTabOrder(2);
    ComboBox3.SetBounds(407, 168, 145, 21);
    ComboBox3.SetTabOrder(3);
    for (TDropDownList* box : {&ComboBox1, &ComboBox2, &ComboBox3})
        box->OnChange = [this](TObject* Sender) { ColumnChange(Sender); };
    CheckBox1.SetBounds(95, 194, 457, 17);
    CheckBox1.SetCaption("La première ligne est un en-tête (non importée)");
    CheckBox1.SetTabOrder(4);
    CheckBox1.OnClick = [this](TObject* Sender) { CheckBox1Click(Sender); };

    Label5.SetBounds(8, 218, 45, 13);
    Label5.SetCaption("Aperçu :");
    Label5.SetFocusControl(&ListBox1);
    ListBox1.SetBounds(95, 216, 457, 72);
    ListBox1.SetTabOrder(5);
    Label6.SetAutoSize(false);
    Label6.SetBounds(95, 293, 457, 13);
    Label7.SetBounds(8, 313, 75, 13);
    Label7.SetCaption("Refusées :");
    Label7.SetFocusControl(&ListBox2);
    ListBox2.SetBounds(95, 311, 457, 64);
    ListBox2.SetTabOrder(6);
    Label15.SetBounds(8, 383, 75, 13);
    Label15.SetCaption("Modifiées :");
    Label15.SetFocusControl(&ListBox3);
    ListBox3.SetBounds(95, 381, 457, 44);
    ListBox3.SetTabOrder(7);

    Label8.SetBounds(8, 434, 70, 13);
    Label8.SetCaption("Nom :");
    Label8.SetFocusControl(&Edit1);
    Edit1.SetBounds(95, 431, 457, 21);
    Edit1.SetMaxLength(kEditLimit);
    Edit1.SetTabOrder(8);
    Edit1.OnChange = [this](TObject* Sender) { Edit1Change(Sender); };
    Label9.SetBounds(8, 462, 80, 13);
    Label9.SetCaption("Description :");
    Label9.SetFocusControl(&Edit2);
    Edit2.SetBounds(95, 459, 457, 21);
    Edit2.SetMaxLength(kEditLimit);
    Edit2.SetTabOrder(9);
    Edit2.OnChange = [this](TObject* Sender) { Edit2Change(Sender); };
    Label16.SetAutoSize(false);
    Label16.SetBounds(8, 484, 544, 13);

    Button1.SetBounds(396, 503, 75, 25);
    Button1.SetCaption("Importer");
    Button1.SetTabOrder(10);
    Button1.OnClick = [this](TObject* Sender) { Button1Click(Sender); };
    Button2.SetBounds(477, 503, 75, 25);
    Button2.SetCaption("Annuler");
    Button2.SetTabOrder(11);
    Button2.OnClick = [this](TObject* Sender) { Button2Click(Sender); };
}

void TForm5::ShowImport(const std::string& fileName, std::string bytes, const std::string& label1,
                        const std::string& label2) {
    fileName_ = fileName;
    bytes_ = std::move(bytes);
    label1_ = label1;
    label2_ = label2;
    Accepted = false;
    Label2.SetCaption(FileNameOnly(fileName));
    // The edit shows "?" for a character outside Windows-1252; the name keeps
    // it, so that "Importer" can name it.
    nameFromFile_ = exchange::DefaultListName(fileName);
    Edit1.SetText(nameFromFile_);
    shownName_ = Edit1.Text();
    target_ = TargetOf(Name());
    // Until the user has a say, the header and the columns are detected, and
    // the controls show them.
    header_ = exchange::THeaderRule::Detect;
    columns_.reset();
    Read();
    CheckBox1.SetChecked(Result.headerSkipped);
    const TInfoPtr existing = Lists ? Lists->Find(Name()) : nullptr;
    const std::string description = existing                ? std::string(existing->Term2())
                                    : !Result.title.empty() ? Result.title
                                                            : exchange::ImportedDescription(fileName);
    // A description is never changed in silence: what it becomes is said.
    const std::string change = exchange::DescriptionChange(description);
    Edit2.SetText(exchange::StoredDescription(description));
    shownDescription_ = Edit2.Text();
    Label16.SetCaption(change.empty() ? std::string() : "Description : " + change);
}

std::string TForm5::Name() const {
    const std::string text = Edit1.Text();
    return text == shownName_ ? nameFromFile_ : text;
}

std::string TForm5::TargetOf(const std::string& name) const {
    if (name.empty() || !exchange::NewListNameRefusal(name).empty()) {
        return Lists && Lists->Exists(name) ? name : std::string();
    }
    if (OpenList && name == OpenName) return name;
    return sysfile::IsFile(ListFileName(name)) ? name : std::string();
}

void TForm5::Read() {
    exchange::TImportOptions options;
    options.label1 = label1_;
    options.label2 = label2_;
    options.header = header_;
    options.columns = columns_;
    std::unordered_set<std::string> keys;
    if (!target_.empty()) {
        const bool open = OpenList && target_ == OpenName;
        std::unique_ptr<TInfos> loaded;
        TInfos* list =
            open ? OpenList : (loaded = std::make_unique<TInfos>(ListFileName(target_))).get();
        const int position = list->Position();
        list->Rewind();
        while (list->Next()) keys.emplace(list->Current()->Key());
        list->Rewind();
        for (int i = 0; i < position; ++i) list->Next();
    }
    options.inList = [&keys](std::string_view key) { return keys.count(std::string(key)) > 0; };
    Result = exchange::ReadList(bytes_, options);
    ShowResult();
}

void TForm5::ShowColumns() {
    const bool columns = Result.format != exchange::TSourceFormat::Kvtml;
    int count = std::max(Result.columnCount, 2);
    for (const int c : {Result.columns.first, Result.columns.second, Result.columns.comment})
        count = std::max(count, c + 1);
    StringGrid1.SetSize(columns ? count : 0, columns ? static_cast<int>(Result.firstRows.size()) : 0);
    for (int c = 0; columns && c < count; ++c) StringGrid1.SetColumnTitle(c, std::to_string(c + 1));
    for (std::size_t r = 0; r < Result.firstRows.size() && columns; ++r) {
        const auto& row = Result.firstRows[r];
        StringGrid1.SetRowTitle(static_cast<int>(r), std::to_string(row.line));
        for (std::size_t c = 0; c < row.fields.size(); ++c)
            StringGrid1.SetCell(static_cast<int>(c), static_cast<int>(r), row.fields[c]);
    }
    for (TDropDownList* box : {&ComboBox1, &ComboBox2, &ComboBox3}) {
        box->Clear();
        box->SetEnabled(columns);
    }
    ComboBox3.Add("(aucun)");
    for (int c = 0; columns && c < count; ++c) {
        for (TDropDownList* box : {&ComboBox1, &ComboBox2, &ComboBox3}) box->Add(ColumnName(c));
    }
    if (!columns) return;
    ComboBox1.SetItemIndex(Result.columns.first);
    ComboBox2.SetItemIndex(Result.columns.second);
    ComboBox3.SetItemIndex(Result.columns.comment + 1);
}

void TForm5::ShowResult() {
    std::string how = exchange::FormatName(Result.format);
    if (Result.format != exchange::TSourceFormat::Kvtml) {
        how += ", " + exchange::EncodingName(Result.encoding) +
               ", séparateur : " + exchange::SeparatorName(Result.separator);
    }
    if (Result.windows1252Lines > 0)
        how += ", " + std::to_string(Result.windows1252Lines) + " ligne(s) en Windows-1252";
    Label4.SetCaption(how);
    ShowColumns();
    CheckBox1.SetEnabled(Result.format == exchange::TSourceFormat::Delimited);
    ListBox1.Clear();
    for (std::size_t i = 0; i < Result.pairs.size() && i < kPreviewRows; ++i) {
        const auto& p = Result.pairs[i];
        ListBox1.Add(p.term1 + "  |  " + p.term2 + (p.comment.empty() ? "" : "  |  " + p.comment));
    }
    Label6.SetCaption("Paires à importer : " + std::to_string(Result.pairs.size()) +
                      "   Lignes refusées : " + std::to_string(Result.refused.size()));
    ShowNotes(ListBox2, Result.refused);
    ShowNotes(ListBox3, Result.reports);
    if (Result.linesWithExtraColumns > 0) {
        ListBox3.Add("Colonnes en plus ignorées : " + std::to_string(Result.linesWithExtraColumns) +
                     " ligne(s)");
    }
}

// The user's word on the first line overrides the detection.
void TForm5::CheckBox1Click(TObject*) {
    header_ = CheckBox1.Checked() ? exchange::THeaderRule::Skip : exchange::THeaderRule::Keep;
    Read();
}

// The user's choice of columns overrides the suggestion.
void TForm5::ColumnChange(TObject*) {
    columns_ = exchange::TColumns{ComboBox1.ItemIndex(), ComboBox2.ItemIndex(),
                                  ComboBox3.ItemIndex() - 1};
    Read();
}

void TForm5::Edit1Change(TObject*) {
    const std::string target = TargetOf(Name());
    if (target == target_) return;
    target_ = target;
    if (Lists && Lists->Exists(target_)) Edit2.SetText(Lists->Find(target_)->Term2());
    Read();
}

// What the description became is said only of the text it was said of.
void TForm5::Edit2Change(TObject*) {
    if (Edit2.Text() != shownDescription_) Label16.SetCaption("");
}

void TForm5::Button1Click(TObject*) {
    const std::string name = Name();
    const bool existing = Lists && Lists->Exists(name);
    if (!existing) {
        const std::string refusal = exchange::NewListNameRefusal(name);
        if (!refusal.empty()) {
            ShowMessage(refusal);
            return;
        }
    }
    if (Edit2.Text().empty()) {
        ShowMessage("La description de la liste est vide");
        return;
    }
    if (Result.pairs.empty()) {
        ShowMessage("Aucune paire à importer");
        return;
    }
    Accepted = true;
    Close();
}

void TForm5::Button2Click(TObject*) {
    Accepted = false;
    Close();
}
