// The list management dialog: adds a list, changes its description, removes
// it from the list of lists. It edits the main window's store of lists in
// memory; nothing here writes a file.
#pragma once

#include <functional>
#include <string>

#include "FichierGest.h"
#include "ListNames.h"
#include "Journal.h"
#include "vcl/Vcl.h"

class TForm2 : public TForm {
public:
    // Every change to the store of lists goes through `journal`, the main window's.
    TForm2(TComponent* Owner, TJournal& journal);

    // Controls, in the order of creation.
    TLabel Label1;
    TEdit Edit1;
    TLabel Label2;
    TEdit Edit2;
    TButton Button2;
    TButton Button3;
    TComboBox ComboBox1;
    TButton Button1;
    TButton Button4;

    // The store of lists being edited; not owned. Set by ShowLists before
    // every showing.
    TInfos* Store = nullptr;
    TJournal& Journal;

    // Runs with the list's name when a list has been removed.
    std::function<void(const std::string&)> OnListRemoved;

    void ShowLists(TInfos& store);
    void ComboBox1Change(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void Button4Click(TObject* Sender);
};
