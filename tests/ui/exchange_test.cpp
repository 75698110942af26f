// "Importer une liste..." and "Exporter la liste..." driven as a user does:
// the menu, the file dialogs (answered here), the import dialog's controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <filesystem>
#include <functional>

#include "Support.h"

namespace {

// FIXTURES is a path given at build time; the fixture files are read from there.
const std::string kFixtures = FIXTURES;

// Every test starts with one saved list, Base, holding chien/dog, so imports can meet an open list
// that already has a pair.
class ExchangeTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        WriteStore("listes.vqz", {List("Base", "Fichier de base")});
        WriteStore("Base.vqz", {Pair("chien", "dog")});
        Start();
    }

    // Chooses "Importer une liste...", picks `file` in the file dialog (none:
    // cancels it) and lets `act` work on the import dialog.
    void Import(const std::string& file, const std::function<void(TForm5&)>& act) {
        // The handlers capture file and act by reference, so they are cleared before returning; a
        // dialog opened later would otherwise find dangling references. Returning false cancels
        // the file dialog.
        onFileDialog = [&](TFileDialogInfo& info) {
            EXPECT_FALSE(info.Save);
            if (file.empty()) return false;
            info.FileName = file;
            return true;
        };
        // The checks make sure act runs on Form1's own Form5 while it is the modal widget, so the
        // clicks inside act reach a dialog the user would see.
        onDialog = [&](TForm& form) {
            ASSERT_EQ(&form, Form1->Form5.get());
            EXPECT_EQ(QApplication::activeModalWidget(), form.Handle());
            act(*Form1->Form5);
        };
        Choose(Form1->Importeruneliste1);
        onFileDialog = nullptr;
        onDialog = nullptr;
    }
    // Chooses "Exporter la liste..." and answers the save dialog with `file`
    // and the filter numbered `filter`.
    void Export(const std::string& file, int filter) {
        // Filter indexes are passed as numbers; the export test shows an extension typed in the
        // name taking precedence over the filter.
        onFileDialog = [&](TFileDialogInfo& info) {
            EXPECT_TRUE(info.Save);
            info.FileName = file;
            info.FilterIndex = filter;
            return true;
        };
        Choose(Form1->Exporterlaliste1);
        onFileDialog = nullptr;
    }
    // A real mouse click instead of setting Checked, so the dialog reacts as it does to a user.
    static void Toggle(TCheckBox& box) {
        QTest::mouseClick(box.Handle(), Qt::LeftButton, {}, QPoint(6, 8));
    }
    // Opens the drop-down list and clicks the item, as a user picks it.
    static void Pick(TDropDownList& list, const std::string& item) {
        auto* box = static_cast<QComboBox*>(list.Handle());
        const int index = box->findText(QString::fromStdString(item));
        // findText gives -1 for a missing item; the assertion stops there instead of clicking a
        // bad index.
        ASSERT_GE(index, 0) << item;
        box->showPopup();
        QAbstractItemView* view = box->view();
        // Clicks the centre of the item's rectangle in the open popup, so selection goes through
        // the view as a user's click does.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(index, 0)).center());
    }
    // The row title comes first, then one cell per column.
    static std::vector<std::string> Row(const TStringGrid& grid, int row) {
        std::vector<std::string> cells{grid.RowTitle(row)};
        for (int c = 0; c < grid.ColCount(); ++c) cells.push_back(grid.Cell(c, row));
        return cells;
    }
    static std::vector<std::string> Lines(const TListBox& box) {
        std::vector<std::string> lines;
        for (int i = 0; i < box.Count(); ++i) lines.push_back(box.Item(i));
        return lines;
    }
};

TEST_F(ExchangeTest, ImportShowsWhatWillBeStoredThenWritesAddsAndOpensTheList) {
    const std::string file = kFixtures + "/excel-fr.csv";
    Import(file, [&](TForm5& d) {
        EXPECT_EQ(d.FileText.Caption(), "excel-fr.csv");
        EXPECT_EQ(d.ReadAsText.Caption(),
                  "texte délimité, Windows-1252, séparateur : point-virgule");
        EXPECT_TRUE(d.HeaderCheck.Checked());
        EXPECT_EQ(Lines(d.PreviewList).front(), "maison  |  house");
        EXPECT_EQ(Lines(d.PreviewList)[3], "cœur  |  heart  |  deux lignes");
        EXPECT_EQ(d.CountsText.Caption(), "Paires à importer : 6   Lignes refusées : 2");
        // A count per reason first, then the lines.
        EXPECT_EQ(Lines(d.RefusedList),
                  (std::vector<std::string>{"premier mot vide : 1 ligne(s)",
                                            "premier mot en double dans le fichier : 1 ligne(s)",
                                            "Ligne 7 : premier mot vide",
                                            "Ligne 9 : chat : déjà à la ligne 8"}));
        EXPECT_EQ(Lines(d.ChangedList),
                  (std::vector<std::string>{
                      "saut de ligne ou tabulation remplacé par un blanc : 1 ligne(s)",
                      "Ligne 5 : saut de ligne ou tabulation remplacé par un blanc"}));
        // The user says the first line is a pair after all, then changes their mind.
        Toggle(d.HeaderCheck);
        // Without the header the first line becomes a pair: 6 becomes 7, while the refused count
        // is unchanged.
        EXPECT_EQ(d.CountsText.Caption(), "Paires à importer : 7   Lignes refusées : 2");
        EXPECT_EQ(Lines(d.PreviewList).front(), "Français  |  Anglais  |  Commentaire");
        Toggle(d.HeaderCheck);
        EXPECT_EQ(d.CountsText.Caption(), "Paires à importer : 6   Lignes refusées : 2");
        // The name is the file name without its extension; the description is "Importée de"
        // followed by the full file name.
        EXPECT_EQ(d.NameEdit.Text(), "excel-fr");
        EXPECT_EQ(d.DescriptionEdit.Text(), "Importée de excel-fr.csv");
        TypeInto(d.DescriptionEdit, "Excel");
        Click(d.ImportButton);
    });
    ASSERT_EQ(fileDialogs.size(), 1u);
    // The open dialog offers .kvtml files and an all-files filter.
    EXPECT_NE(fileDialogs[0].Filter.find("*.kvtml"), std::string::npos);
    EXPECT_NE(fileDialogs[0].Filter.find("Tous les fichiers|*"), std::string::npos);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{
                                  "Liste importée : 6 paire(s) ajoutée(s), 2 ligne(s) refusée(s)"});
    // Written at once, before any shutdown.
    const auto stored = ReadStore("excel-fr.vqz");
    ASSERT_EQ(stored.size(), 6u);
    // A record with a comment has the same five fields as the one entered with a comment in the
    // main window.
    EXPECT_EQ(stored[1], (Record{"été", "été", "summer", "saison", ""}));
    // The new list becomes the current one, shown as name(description).
    EXPECT_EQ(Form1->ComboBox1.Text(), "excel-fr(Excel)");
    EXPECT_EQ(Form1->CurrentList->FileName(), "excel-fr.vqz");
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 6");
    EXPECT_EQ(SelectorItems(),
              (std::vector<std::string>{"Base(Fichier de base)", "excel-fr(Excel)"}));
    Shutdown();
    // listes.vqz is checked after shutdown and then names both lists in order.
    EXPECT_EQ(ReadStore("listes.vqz"),
              (std::vector<Record>{List("Base", "Fichier de base"), List("excel-fr", "Excel")}));
}

TEST_F(ExchangeTest, IntoTheOpenListItsUnsavedPairsCountAsDuplicates) {
    // This pair exists only in memory; Base.vqz still holds just chien/dog.
    TypeInto(Form1->Edit3, "chat");
    TypeInto(Form1->Edit4, "cat");
    Click(Form1->Button1);
    WriteBytes("animaux.tsv", "chat\tcat\nsouris\tmouse\n");
    Import("animaux.tsv", [&](TForm5& d) {
        EXPECT_EQ(d.CountsText.Caption(), "Paires à importer : 2   Lignes refusées : 0");
        // Typing the open list's name makes it the target.
        TypeInto(d.NameEdit, "Base");
        EXPECT_EQ(d.DescriptionEdit.Text(), "Fichier de base");
        EXPECT_EQ(d.CountsText.Caption(), "Paires à importer : 1   Lignes refusées : 1");
        EXPECT_EQ(Lines(d.RefusedList),
                  (std::vector<std::string>{"premier mot déjà dans la liste : 1 ligne(s)",
                                            "Ligne 1 : chat : existe déjà dans la liste"}));
        Click(d.ImportButton);
    });
    // Importing into the open list writes the saved pair, the unsaved one and the new one, in that
    // order.
    EXPECT_EQ(ReadStore("Base.vqz"), (std::vector<Record>{Pair("chien", "dog"), Pair("chat", "cat"),
                                                          Pair("souris", "mouse")}));
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 3");
    EXPECT_EQ(SelectorItems(), std::vector<std::string>{"Base(Fichier de base)"});
}

TEST_F(ExchangeTest, CancelledOrRefusedImportsChangeNothing) {
    WriteBytes("a.csv", "x;y\n");
    const auto before = Listing();
    // An empty name cancels the file dialog, and act fails the test if the import dialog opens
    // anyway.
    Import("", [](TForm5&) { ADD_FAILURE() << "no import dialog after a cancelled file dialog"; });
    EXPECT_EQ(dialogs, 0);

    Import("a.csv", [&](TForm5& d) {
        // Each bad name or description is refused with its own message, and the dialog stays open
        // so it can be corrected.
        const struct {
            QString name, description;
            std::string message;
        } refused[] = {
            {"a(b", "d", "\"(\" caractère interdit"},
            {"a/b", "d", R"(Caractères interdits dans le nom : \ / : * ? " < > |)"},
            {"", "d", "Le nom de la liste est vide"},
            {"a", "", "La description de la liste est vide"},
        };
        for (const auto& r : refused) {
            TypeInto(d.NameEdit, r.name);
            TypeInto(d.DescriptionEdit, r.description);
            Click(d.ImportButton);
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{r.message});
            EXPECT_TRUE(d.Handle()->isVisible());
        }
        Click(d.CancelButton);
    });
    // Cancelling after the refusals leaves the directory exactly as it was.
    EXPECT_EQ(Listing(), before);
    EXPECT_EQ(SelectorItems(), std::vector<std::string>{"Base(Fichier de base)"});

    // A line whose two fields are both empty gives no pair at all; the import is refused and no
    // list file is made.
    WriteBytes("empty.csv", ";\n");
    Import("empty.csv", [&](TForm5& d) {
        Click(d.ImportButton);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Aucune paire à importer"});
        Click(d.CancelButton);
    });
    EXPECT_FALSE(std::filesystem::exists("empty.vqz"));
}

TEST_F(ExchangeTest, ThousandsOfRefusedLinesAreCountedAndTheFirstThousandListed) {
    // "a;b" is not taken as a header, so it is the one pair; each of the 1500 lines after it has
    // an empty first word.
    std::string csv = "a;b\n";
    for (int i = 0; i < 1500; ++i) csv += ";x\n";
    WriteBytes("many.csv", csv);
    Import("many.csv", [&](TForm5& d) {
        EXPECT_EQ(d.CountsText.Caption(), "Paires à importer : 1   Lignes refusées : 1500");
        // 1002 entries: one count line, the first 1000 refused lines, and one line for the rest.
        ASSERT_EQ(d.RefusedList.Count(), 1002);
        EXPECT_EQ(d.RefusedList.Item(0), "premier mot vide : 1500 ligne(s)");
        EXPECT_EQ(d.RefusedList.Item(1000), "Ligne 1001 : premier mot vide");
        EXPECT_EQ(d.RefusedList.Item(1001), "... et 500 autres lignes");
        Click(d.CancelButton);
    });
}

TEST_F(ExchangeTest, RefusedWhileAQuizRuns) {
    // F8 starts a quiz, which leaves no current list; boxes is cleared so only the two refusals
    // are compared.
    Press(Qt::Key_F8);
    ASSERT_FALSE(Form1->CurrentList) << "the quiz has begun";
    boxes.clear();
    Choose(Form1->Importeruneliste1);
    Choose(Form1->Exporterlaliste1);
    EXPECT_EQ(MessageTexts(),
              (std::vector<std::string>{
                  "Import disponible uniquement en mode lecture ou enregistrement",
                  "Export disponible uniquement en mode lecture ou enregistrement"}));
    EXPECT_TRUE(fileDialogs.empty());
}

TEST_F(ExchangeTest, ExportFollowsTheFilterOrTheExtensionAndComesBackWhole) {
    // Blanks at both ends, a semicolon and quotes test how fields are quoted; "€" tests the
    // encoding.
    TypeInto(Form1->Edit3, " chat; \"gris\" ");
    TypeInto(Form1->Edit4, "cat");
    TypeInto(Form1->Edit5, "€");
    Click(Form1->Button1);

    // With no extension, filter 2 gives a .tsv file; the dialog offered "Base.csv".
    Export("sans-extension", 2);
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(fileDialogs[0].FileName, "Base.csv");
    // The first line holds the labels and "Commentaire"; the awkward field is quoted with its
    // inner quotes doubled, and chien's empty comment leaves a trailing tab.
    EXPECT_EQ(Bytes("sans-extension.tsv"),
              "Français\tAutre langue....\tCommentaire\nchien\tdog\t\n\" chat; \"\"gris\"\" "
              "\"\tcat\t€\n");
    Export("liste.csv", 2);
    // The typed .csv extension takes precedence over filter 2, and this file starts with three
    // bytes that the .tsv output above does not have.
    EXPECT_EQ(Bytes("liste.csv").substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Liste exportée : 2 paire(s)",
                                                        "Liste exportée : 2 paire(s)"}));

    Import("liste.csv", [&](TForm5& d) {
        TypeInto(d.NameEdit, "Retour");
        Click(d.ImportButton);
    });
    // The round trip gives a list equal to Base, with blanks, quotes and "€" intact.
    EXPECT_EQ(ReadStore("Retour.vqz"), ReadStore("Base.vqz"));
    EXPECT_EQ(ReadStore("Retour.vqz").size(), 2u);
}

// Lessons and pronunciations before the terms: the user reads the first rows
// in their numbered columns and picks the columns to read.
TEST_F(ExchangeTest, TheUserChoosesTheColumnsFromTheFirstRows) {
    WriteBytes("lecons.csv", "0.01;[e:tr];être;to be;verbe\n0.01;[a:vwar];avoir;to have;\n"
                             "0.02;[a:le];aller;to go;\n");
    Import("lecons.csv", [&](TForm5& d) {
        // Columns are titled by number so the user can match them with the choices.
        ASSERT_EQ(d.ColumnsGrid.ColCount(), 5);
        EXPECT_EQ(d.ColumnsGrid.ColumnTitle(0), "1");
        EXPECT_EQ(d.ColumnsGrid.ColumnTitle(4), "5");
        EXPECT_EQ(Row(d.ColumnsGrid, 0),
                  (std::vector<std::string>{"1", "0.01", "[e:tr]", "être", "to be", "verbe"}));
        EXPECT_EQ(d.ColumnsGrid.RowCount(), 3);
        // Suggested: the first three columns, as no column holds whole numbers only.
        EXPECT_EQ(d.FirstChoice.Item(d.FirstChoice.ItemIndex()), "Colonne 1");
        EXPECT_EQ(d.CommentChoice.Item(d.CommentChoice.ItemIndex()), "Colonne 3");
        EXPECT_EQ(d.CommentChoice.Item(0), "(aucun)");
        // With column 1 as the first word, the second line repeats "0.01" and is refused.
        EXPECT_EQ(d.CountsText.Caption(), "Paires à importer : 2   Lignes refusées : 1");

        Pick(d.FirstChoice, "Colonne 3");
        Pick(d.SecondChoice, "Colonne 4");
        // The comment is still column 3, so the word repeats as the comment.
        EXPECT_EQ(Lines(d.PreviewList).front(), "être  |  to be  |  être");
        Pick(d.CommentChoice, "Colonne 5");
        // With columns 3, 4 and 5 no first word repeats, so all three lines become pairs.
        EXPECT_EQ(d.CountsText.Caption(), "Paires à importer : 3   Lignes refusées : 0");
        EXPECT_EQ(Lines(d.PreviewList),
                  (std::vector<std::string>{"être  |  to be  |  verbe", "avoir  |  to have",
                                            "aller  |  to go"}));
        // "(aucun)" drops comments; the pairs imported have none.
        Pick(d.CommentChoice, "(aucun)");
        EXPECT_EQ(Lines(d.PreviewList).front(), "être  |  to be");
        Click(d.ImportButton);
    });
    EXPECT_EQ(ReadStore("lecons.vqz"), (std::vector<Record>{Pair("être", "to be"),
                                                            Pair("avoir", "to have"),
                                                            Pair("aller", "to go")}));
}

// A header of languages' names is found; the switch turns it into a pair and back.
TEST_F(ExchangeTest, AHeaderOfLanguagesIsFoundAndTheSwitchTurnsIt) {
    const std::string file = kFixtures + "/Vokabeln (1).csv";
    Import(file, [&](TForm5& d) {
        EXPECT_EQ(d.NameEdit.Text(), "Vokabeln 1");  // a browser's download name, made a name
        EXPECT_TRUE(d.HeaderCheck.Checked());
        // The header line stays visible as the grid's first row even while it is treated as a
        // header.
        EXPECT_EQ(Row(d.ColumnsGrid, 0), (std::vector<std::string>{"1", "Deutsch", "Französisch"}));
        EXPECT_EQ(d.CountsText.Caption(), "Paires à importer : 2   Lignes refusées : 0");
        Toggle(d.HeaderCheck);
        EXPECT_FALSE(d.HeaderCheck.Checked());
        EXPECT_EQ(Lines(d.PreviewList).front(), "Deutsch  |  Französisch");
        // Unchecking makes the header a pair, so 2 pairs become 3.
        EXPECT_EQ(d.CountsText.Caption(), "Paires à importer : 3   Lignes refusées : 0");
        Toggle(d.HeaderCheck);
        EXPECT_EQ(Lines(d.PreviewList).front(), "Haus  |  maison");
        Click(d.ImportButton);
    });
    // The description keeps the file's own name, parentheses included; only the list name is
    // cleaned.
    EXPECT_EQ(SelectorItems(), (std::vector<std::string>{"Base(Fichier de base)",
                                                         "Vokabeln 1(Importée de Vokabeln (1).csv)"}));
}

// A file's name outside Windows-1252 is refused by its character, and what
// the description becomes is said, before anything is written.
TEST_F(ExchangeTest, ANameOutsideWindows1252IsRefusedAndTheDescriptionChangeIsShown) {
    WriteBytes("Literatura - Test kartičky.txt", "kniha\tlivre\n");
    Import("Literatura - Test kartičky.txt", [&](TForm5& d) {
        // "č" becomes "?" in both fields; the note explains the change to the description, while
        // the name is refused only when Import is pressed.
        EXPECT_EQ(d.NameEdit.Text(), "Literatura - Test karti?ky");
        EXPECT_EQ(d.DescriptionEdit.Text(), "Importée de Literatura - Test karti?ky.txt");
        EXPECT_EQ(d.DescriptionNote.Caption(),
                  "Description : caractère U+010D « č » hors de Windows-1252 remplacé par « ? »");
        Click(d.ImportButton);
        EXPECT_EQ(MessageTexts(),
                  std::vector<std::string>{"Caractère U+010D « č » hors de Windows-1252 : une liste "
                                           "ne peut pas porter ce nom"});
        // A name within Windows-1252 is accepted; the description keeps its "?".
        TypeInto(d.NameEdit, "Literatura");
        Click(d.ImportButton);
    });
    EXPECT_EQ(ReadStore("Literatura.vqz"), (std::vector<Record>{Pair("kniha", "livre")}));
    EXPECT_EQ(Form1->ComboBox1.Text(), "Literatura(Importée de Literatura - Test karti?ky.txt)");
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 1");
}

// Comments that a list cannot hold are left out of their pairs, and said.
TEST_F(ExchangeTest, CommentsLeftOutAreCountedByReasonWithTheirLines) {
    Import(kFixtures + "/phonetics.tsv", [&](TForm5& d) {
        // Pairs whose comment cannot be stored are still imported; ChangedList counts the dropped
        // comments by reason.
        EXPECT_EQ(d.CountsText.Caption(), "Paires à importer : 3   Lignes refusées : 1");
        EXPECT_EQ(Lines(d.ChangedList).front(), "commentaire non importé : 2 ligne(s)");
        EXPECT_EQ(Lines(d.ChangedList)[1],
                  "Ligne 1 : commentaire non importé : caractère U+028A « ʊ » hors de "
                  "Windows-1252, il serait enregistré comme « ? »");
        Click(d.CancelButton);
    });
}

}  // namespace
