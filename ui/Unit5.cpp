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
constexpr std::size_t kRefusedRows = 1000;

std::string FileNameOnly(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string BaseName(const std::string& path) {
    const std::string name = FileNameOnly(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

TForm5::TForm5(TComponent* Owner)
    : TForm(Owner),
      Label1(this),
      Label2(this),
      Label3(this),
      Label4(this),
      CheckBox1(this),
      Label5(this),
      ListBox1(this),
      Label6(this),
      Label7(this),
      ListBox2(this),
      Label8(this),
      Edit1(this),
      Label9(this),
      Edit2(this),
      Button1(this),
      Button2(this) {
    SetCaption("Importer une liste");
    SetBorderStyle(TFormBorderStyle::bsToolWindow);
    SetPosition(TPosition::poMainFormCenter);
    SetColor(clBtnFace);
    SetClientSize(480, 352);

    Label1.SetBounds(8, 8, 45, 13);
    Label1.SetCaption("Fichier :");
    Label2.SetAutoSize(false);
    Label2.SetBounds(87, 8, 385, 13);
    Label3.SetBounds(8, 28, 55, 13);
    Label3.SetCaption("Lu comme :");
    Label4.SetAutoSize(false);
    Label4.SetBounds(87, 28, 385, 13);
    CheckBox1.SetBounds(87, 46, 385, 17);
    CheckBox1.SetCaption("La première ligne est un en-tête (non importée)");
    CheckBox1.SetTabOrder(0);
    CheckBox1.OnClick = [this](TObject* Sender) { CheckBox1Click(Sender); };

    Label5.SetBounds(8, 70, 45, 13);
    Label5.SetCaption("Aperçu :");
    Label5.SetFocusControl(&ListBox1);
    ListBox1.SetBounds(87, 68, 385, 88);
    ListBox1.SetTabOrder(1);
    Label6.SetAutoSize(false);
    Label6.SetBounds(87, 162, 385, 13);
    Label7.SetBounds(8, 182, 75, 13);
    Label7.SetCaption("Refusées :");
    Label7.SetFocusControl(&ListBox2);
    ListBox2.SetBounds(87, 180, 385, 72);
    ListBox2.SetTabOrder(2);

    Label8.SetBounds(8, 262, 70, 13);
    Label8.SetCaption("Nom :");
    Label8.SetFocusControl(&Edit1);
    Edit1.SetBounds(87, 259, 385, 21);
    Edit1.SetMaxLength(kEditLimit);
    Edit1.SetTabOrder(3);
    Edit1.OnChange = [this](TObject* Sender) { Edit1Change(Sender); };
    Label9.SetBounds(8, 290, 70, 13);
    Label9.SetCaption("Commentaire :");
    Label9.SetFocusControl(&Edit2);
    Edit2.SetBounds(87, 287, 385, 21);
    Edit2.SetMaxLength(kEditLimit);
    Edit2.SetTabOrder(4);

    Button1.SetBounds(316, 319, 75, 25);
    Button1.SetCaption("Importer");
    Button1.SetTabOrder(5);
    Button1.OnClick = [this](TObject* Sender) { Button1Click(Sender); };
    Button2.SetBounds(397, 319, 75, 25);
    Button2.SetCaption("Annuler");
    Button2.SetTabOrder(6);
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
    const std::string name = BaseName(fileName);
    Edit1.SetText(name);
    target_ = TargetOf(name);
    // Until the user has a say, the header is detected, and the box shows it.
    header_ = exchange::THeaderRule::Detect;
    Read();
    CheckBox1.SetChecked(Result.headerSkipped);
    const TInfoPtr existing = Lists ? Lists->Find(name) : nullptr;
    Edit2.SetText(existing                ? std::string(existing->Term2())
                  : !Result.title.empty() ? Result.title
                                          : exchange::ImportedDescription(fileName));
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

void TForm5::ShowResult() {
    std::string how = exchange::FormatName(Result.format);
    if (Result.format != exchange::TSourceFormat::Kvtml) {
        how += ", " + exchange::EncodingName(Result.encoding) +
               ", séparateur : " + exchange::SeparatorName(Result.separator);
    }
    Label4.SetCaption(how);
    CheckBox1.SetEnabled(Result.format == exchange::TSourceFormat::Delimited);
    ListBox1.Clear();
    for (std::size_t i = 0; i < Result.pairs.size() && i < kPreviewRows; ++i) {
        const auto& p = Result.pairs[i];
        ListBox1.Add(p.term1 + "  |  " + p.term2 + (p.comment.empty() ? "" : "  |  " + p.comment));
    }
    std::string counts = "Paires à importer : " + std::to_string(Result.pairs.size()) +
                         "   Lignes refusées : " + std::to_string(Result.refused.size());
    if (Result.linesWithExtraColumns > 0) {
        counts += "   Colonnes en trop ignorées : " + std::to_string(Result.linesWithExtraColumns) +
                  " ligne(s)";
    }
    Label6.SetCaption(counts);
    ListBox2.Clear();
    // A file of refusals would make a list box slow to fill; the count above
    // gives them all, the command-line tool lists every one.
    const std::size_t shown = std::min<std::size_t>(Result.refused.size(), kRefusedRows);
    for (std::size_t i = 0; i < shown; ++i) {
        ListBox2.Add("Ligne " + std::to_string(Result.refused[i].line) + " : " +
                     Result.refused[i].reason);
    }
    if (shown < Result.refused.size()) {
        ListBox2.Add("... et " + std::to_string(Result.refused.size() - shown) + " autres lignes");
    }
}

// The user's word on the first line overrides the detection.
void TForm5::CheckBox1Click(TObject*) {
    header_ = CheckBox1.Checked() ? exchange::THeaderRule::Skip : exchange::THeaderRule::Keep;
    Read();
}

void TForm5::Edit1Change(TObject*) {
    const std::string target = TargetOf(Edit1.Text());
    if (target == target_) return;
    target_ = target;
    if (Lists && Lists->Exists(target_)) Edit2.SetText(Lists->Find(target_)->Term2());
    Read();
}

void TForm5::Button1Click(TObject*) {
    const std::string name = Edit1.Text();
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
