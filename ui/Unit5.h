// The import dialog: what a file will bring into a list (how it was read, its
// first rows with numbered columns and the columns taken as terms, the first
// pairs as they will be stored, the lines refused and changed, counted by
// reason), and the list it goes to. It writes nothing: "Importer" checks the
// name and closes with Accepted set; the main window does the import.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Exchange.h"
#include "FichierGest.h"
#include "vcl/Vcl.h"

class TForm5 : public TForm {
public:
    explicit TForm5(TComponent* Owner);

    // Controls, in the order of creation.
    TLabel FileLabel;
    TLabel FileText;
    TLabel ReadAsLabel;
    TLabel ReadAsText;
    TLabel ColumnsLabel;
    TStringGrid ColumnsGrid;
    TLabel ReadLabel;
    TLabel FirstLabel;
    TLabel SecondLabel;
    TLabel CommentLabel;
    TDropDownList FirstChoice;    // first term's column
    TDropDownList SecondChoice;   // second term's column
    TDropDownList CommentChoice;  // comment's column, or none
    TCheckBox HeaderCheck;
    TLabel PreviewLabel;
    TListBox PreviewList;
    TLabel CountsText;
    TLabel RefusedLabel;
    TListBox RefusedList;
    TLabel ChangedLabel;
    TListBox ChangedList;
    TLabel NameLabel;
    TEdit NameEdit;
    TLabel DescriptionLabel;
    TEdit DescriptionEdit;
    TLabel DescriptionNote;
    TButton ImportButton;
    TButton CancelButton;

    // The store of lists, and the list open in the main window with its name;
    // not owned. A list's pairs are checked against the open list when it is
    // the target, since its newest pairs may not be in its file yet.
    TInfos* Lists = nullptr;
    TInfos* OpenList = nullptr;
    std::string OpenName;

    // Set by ShowImport: the file and the labels that make a header.
    void ShowImport(const std::string& fileName, std::string bytes, const std::string& label1,
                    const std::string& label2);

    // After the dialog: true when "Importer" was pressed and the name and the
    // pairs were accepted; then Result holds the pairs for the list Name()
    // names, and DescriptionEdit its description.
    bool Accepted = false;
    exchange::TImport Result;
    // The list's name: NameEdit's text, or the file's own name while NameEdit
    // shows it (with "?" for what an edit cannot show).
    std::string Name() const;

    void HeaderCheckClick(TObject* Sender);
    void ColumnChange(TObject* Sender);
    void NameEditChange(TObject* Sender);
    void DescriptionEditChange(TObject* Sender);
    void ImportButtonClick(TObject* Sender);
    void CancelButtonClick(TObject* Sender);

private:
    void Read();
    void ShowResult();
    void ShowColumns();
    // The list the name designates, when it has pairs already: its file exists
    // or it is the open list. Empty for a new, empty list.
    std::string TargetOf(const std::string& name) const;

    std::string fileName_;
    std::string bytes_;
    std::string label1_, label2_;
    std::string target_;
    std::string nameFromFile_, shownName_;
    std::string shownDescription_;
    exchange::THeaderRule header_ = exchange::THeaderRule::Detect;
    std::optional<exchange::TColumns> columns_;
};
