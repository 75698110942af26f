// The lists: the list dialog, importing a list and exporting the open one,
// and the selector refilled after each; the open list as a table.
#include "ui/Unit1.h"

void TForm1::RefillSelector(SelectorLanding landing, const std::string& list) {
    ListsStore->Rewind();
    ComboBox1.SetText("");
    ComboBox1.Items().Clear();
    while (ListsStore->Next()) ComboBox1.Items().Add(ListDisplayText(*ListsStore->Current()));
    switch (landing) {
        case SelectorLanding::First:
            ComboBox1.SetItemIndex(0);
            break;
        case SelectorLanding::Last:
            ComboBox1.SetItemIndex(ComboBox1.Items().Count() - 1);
            break;
        case SelectorLanding::Named:
            ComboBox1.SetItemIndex(ComboBox1.Items().IndexOf(ListDisplayText(*ListsStore->Find(list))));
            break;
    }
}

void TForm1::Nouvelleliste1Click(TObject*) {
    if (Asking()) {
        ShowMessage("Gestion des listes disponible uniquement en mode lecture ou enregistrement");
        return;
    }
    // Start-up stopped before the lists were made.
    if (!ListsStore) return;
    if (!Form2) {
        Form2 = std::make_unique<TForm2>(this, Journal);
        // Removing a list forgets its cards; its answers stay, as history.
        Form2->OnListRemoved = [this](const std::string& name) {
            MemoryWrite([this, &name] { Memory->DeleteList(name); });
        };
    }
    Form2->ShowLists(*ListsStore);
    Form2->ShowModal();
    // Whatever the dialog did, the selector is refilled and lands on the list
    // that sorts last, which is then opened.
    RefillSelector(SelectorLanding::Last);
    OpenSelectedList();
}

void TForm1::Importeruneliste1Click(TObject*) {
    if (Asking()) {
        ShowMessage("Import disponible uniquement en mode lecture ou enregistrement");
        return;
    }
    if (!ListsStore || !CurrentList) return;
    if (!OpenDialog1.Execute()) return;
    if (!Form5) Form5 = std::make_unique<TForm5>(this);
    Form5->Lists = ListsStore.get();
    Form5->OpenList = CurrentList.get();
    Form5->OpenName = OpenListName();
    Form5->ShowImport(OpenDialog1.FileName(), exchange::ReadFileBytes(OpenDialog1.FileName()), Label(1),
                      Label(2));
    Form5->ShowModal();
    if (!Form5->Accepted) return;

    // The pairs reach the list's file at once, in one save rather than one
    // journaled change each: a run killed before the save has imported
    // nothing. They are added to a store read from the file, never to the
    // open list in memory, which would otherwise hold pairs that the journal
    // knows nothing of if the save failed. The open list is written first, so
    // that its file holds its newest pairs, and is read again below.
    const std::string name = Form5->Name();
    const std::string description = Form5->DescriptionEdit.Text();
    const auto& pairs = Form5->Result.pairs;
    const bool intoOpenList = name == OpenListName();
    if (intoOpenList) Journal.SaveToFile(*CurrentList);
    TInfos list(ListFileName(name));
    exchange::AddPairs(list, pairs);
    Journal.SaveToFile(list);
    if (intoOpenList) CurrentList.reset();  // its file holds all it held, and the pairs
    const TInfoPtr existing = ListsStore->Find(name);
    if (!existing) {
        Journal.Add(*ListsStore, name, name, description, "", "");
    } else if (existing->Term2() != description) {
        Journal.Replace(*ListsStore, name, name, name, description, "", "");
    }
    // The selector is refilled as after the list dialog, and lands on the
    // imported list, which is then opened.
    RefillSelector(SelectorLanding::Named, name);
    OpenSelectedList();
    ShowMessage("Liste importée : " + std::to_string(pairs.size()) + " paire(s) ajoutée(s), " +
                std::to_string(Form5->Result.refused.size()) + " ligne(s) refusée(s)");
}

void TForm1::Exporterlaliste1Click(TObject*) {
    if (Asking()) {
        ShowMessage("Export disponible uniquement en mode lecture ou enregistrement");
        return;
    }
    if (!CurrentList) return;
    SaveDialog1.SetFileName(OpenListName() + ".csv");
    SaveDialog1.SetFilterIndex(1);
    if (!SaveDialog1.Execute()) return;
    // A known extension decides the format; otherwise the chosen filter does,
    // and gives the file its extension.
    std::string path = SaveDialog1.FileName();
    exchange::TExportFormat format;
    if (!exchange::ExportFormatOf(path, format)) {
        const int filter = SaveDialog1.FilterIndex();
        format = filter == 1 ? exchange::TExportFormat::Csv : exchange::TExportFormat::Tsv;
        path += filter == 1 ? ".csv" : filter == 2 ? ".tsv" : ".txt";
    }
    exchange::ExportList(*CurrentList, path, format, Label(1), Label(2));
    ShowMessage("Liste exportée : " + std::to_string(CurrentList->Count()) + " paire(s)");
}

// The table works on the open list in memory: each change is journaled as it
// is made, and reaches the list's file when the list is written back.
void TForm1::Tableaudelaliste1Click(TObject*) {
    if (Asking()) {
        ShowMessage("Gestion des listes disponible uniquement en mode lecture ou enregistrement");
        return;
    }
    if (!CurrentList) return;
    // Made at its first showing: its grid and model are not the first paint's work.
    if (!Form7) Form7 = std::make_unique<TForm7>(this);
    // Its memory columns need the database.
    NeedMemory();
    Form7->ShowTable({CurrentList.get(), OpenListName(), Label(1), Label(2), &Journal, Memory.get(),
                      [this](const std::function<void(TMemoryDb&)>& write) {
                          MemoryWrite([this, &write] { write(*Memory); });
                      }});
    Form7->ShowModal();
    if (!Form7->Changed()) return;
    // The entry on show may have changed or gone: reading starts again from
    // the first entry, as after the list dialog. What entry mode has typed stays.
    Label5.SetCaption(CountText(CurrentList->Count()));
    if (Mode == ModeReading) {
        Counter = 0;
        CurrentList->Rewind();
        Edit3.SetText("");
        Edit4.SetText("");
        Edit5.SetText("");
    }
}
