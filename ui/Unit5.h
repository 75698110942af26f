// The import dialog: what a file will bring into a list (how it was read, the
// first pairs as they will be stored, the lines refused and why), and the
// list it goes to. It writes nothing: "Importer" checks the name and closes
// with Accepted set; the main window does the import.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Exchange.h"
#include "FichierGest.h"
#include "vcl/Vcl.h"

class TForm5 : public TForm {
public:
    explicit TForm5(TComponent* Owner);

    // Controls, in the order of creation.
    TLabel Label1;
    TLabel Label2;
    TLabel Label3;
    TLabel Label4;
    TCheckBox CheckBox1;
    TLabel Label5;
    TListBox ListBox1;
    TLabel Label6;
    TLabel Label7;
    TListBox ListBox2;
    TLabel Label8;
    TEdit Edit1;
    TLabel Label9;
    TEdit Edit2;
    TButton Button1;
    TButton Button2;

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
    // pairs were accepted; then Result holds the pairs for the list Edit1 names.
    bool Accepted = false;
    exchange::TImport Result;

    void CheckBox1Click(TObject* Sender);
    void Edit1Change(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);

private:
    void Read();
    void ShowResult();
    // The list the name designates, when it has pairs already: its file exists
    // or it is the open list. Empty for a new, empty list.
    std::string TargetOf(const std::string& name) const;

    std::string fileName_;
    std::string bytes_;
    std::string label1_, label2_;
    std::string target_;
    exchange::THeaderRule header_ = exchange::THeaderRule::Detect;
};
