// "Importer une liste..." and "Exporter la liste..." driven as a user does:
// the menu, the file dialogs (answered here), the import dialog's controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <filesystem>
#include <functional>

#include "Support.h"

namespace {

const std::string kFixtures = FIXTURES;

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
        onFileDialog = [&](TFileDialogInfo& info) {
            EXPECT_FALSE(info.Save);
            if (file.empty()) return false;
            info.FileName = file;
            return true;
        };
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
        onFileDialog = [&](TFileDialogInfo& info) {
            EXPECT_TRUE(info.Save);
            info.FileName = file;
            info.FilterIndex = filter;
            return true;
        };
        Choose(Form1->Exporterlaliste1);
        onFileDialog = nullptr;
    }
    static void Toggle(TCheckBox& box) {
        QTest::mouseClick(box.Handle(), Qt::LeftButton, {}, QPoint(6, 8));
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
        EXPECT_EQ(d.Label2.Caption(), "excel-fr.csv");
        EXPECT_EQ(d.Label4.Caption(), "texte délimité, Windows-1252, séparateur : point-virgule");
        EXPECT_TRUE(d.CheckBox1.Checked());
        EXPECT_EQ(Lines(d.ListBox1).front(), "maison  |  house");
        EXPECT_EQ(Lines(d.ListBox1)[3], "cœur  |  heart  |  deux\nlignes");
        EXPECT_EQ(d.Label6.Caption(), "Paires à importer : 6   Lignes refusées : 2");
        EXPECT_EQ(Lines(d.ListBox2),
                  (std::vector<std::string>{"Ligne 7 : premier mot vide",
                                            "Ligne 9 : chat : déjà à la ligne 8"}));
        // The user says the first line is a pair after all, then changes their mind.
        Toggle(d.CheckBox1);
        EXPECT_EQ(d.Label6.Caption(), "Paires à importer : 7   Lignes refusées : 2");
        EXPECT_EQ(Lines(d.ListBox1).front(), "Français  |  Anglais  |  Commentaire");
        Toggle(d.CheckBox1);
        EXPECT_EQ(d.Label6.Caption(), "Paires à importer : 6   Lignes refusées : 2");
        EXPECT_EQ(d.Edit1.Text(), "excel-fr");
        EXPECT_EQ(d.Edit2.Text(), "Importée de excel-fr.csv");
        TypeInto(d.Edit2, "Excel");
        Click(d.Button1);
    });
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_NE(fileDialogs[0].Filter.find("*.kvtml"), std::string::npos);
    EXPECT_NE(fileDialogs[0].Filter.find("Tous les fichiers|*"), std::string::npos);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{
                                  "Liste importée : 6 paire(s) ajoutée(s), 2 ligne(s) refusée(s)"});
    // Written at once, before any shutdown.
    const auto stored = ReadStore("excel-fr.vqz");
    ASSERT_EQ(stored.size(), 6u);
    EXPECT_EQ(stored[1], (Record{"été", "été", "summer", "saison", ""}));
    EXPECT_EQ(Form1->ComboBox1.Text(), "excel-fr(Excel)");
    EXPECT_EQ(Form1->CurrentList->FileName(), "excel-fr.vqz");
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 6");
    EXPECT_EQ(SelectorItems(),
              (std::vector<std::string>{"Base(Fichier de base)", "excel-fr(Excel)"}));
    Shutdown();
    EXPECT_EQ(ReadStore("listes.vqz"),
              (std::vector<Record>{List("Base", "Fichier de base"), List("excel-fr", "Excel")}));
}

TEST_F(ExchangeTest, IntoTheOpenListItsUnsavedPairsCountAsDuplicates) {
    TypeInto(Form1->Edit3, "chat");
    TypeInto(Form1->Edit4, "cat");
    Click(Form1->Button1);
    WriteBytes("animaux.tsv", "chat\tcat\nsouris\tmouse\n");
    Import("animaux.tsv", [&](TForm5& d) {
        EXPECT_EQ(d.Label6.Caption(), "Paires à importer : 2   Lignes refusées : 0");
        // Typing the open list's name makes it the target.
        TypeInto(d.Edit1, "Base");
        EXPECT_EQ(d.Edit2.Text(), "Fichier de base");
        EXPECT_EQ(d.Label6.Caption(), "Paires à importer : 1   Lignes refusées : 1");
        EXPECT_EQ(Lines(d.ListBox2),
                  std::vector<std::string>{"Ligne 1 : chat : existe déjà dans la liste"});
        Click(d.Button1);
    });
    EXPECT_EQ(ReadStore("Base.vqz"), (std::vector<Record>{Pair("chien", "dog"), Pair("chat", "cat"),
                                                          Pair("souris", "mouse")}));
    EXPECT_EQ(Form1->Label5.Caption(), "Nbre enregistrements : 3");
    EXPECT_EQ(SelectorItems(), std::vector<std::string>{"Base(Fichier de base)"});
}

TEST_F(ExchangeTest, CancelledOrRefusedImportsChangeNothing) {
    WriteBytes("a.csv", "x;y\n");
    const auto before = Listing();
    Import("", [](TForm5&) { ADD_FAILURE() << "no import dialog after a cancelled file dialog"; });
    EXPECT_EQ(dialogs, 0);

    Import("a.csv", [&](TForm5& d) {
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
            TypeInto(d.Edit1, r.name);
            TypeInto(d.Edit2, r.description);
            Click(d.Button1);
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{r.message});
            EXPECT_TRUE(d.Handle()->isVisible());
        }
        Click(d.Button2);
    });
    EXPECT_EQ(Listing(), before);
    EXPECT_EQ(SelectorItems(), std::vector<std::string>{"Base(Fichier de base)"});

    WriteBytes("empty.csv", ";\n");
    Import("empty.csv", [&](TForm5& d) {
        Click(d.Button1);
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Aucune paire à importer"});
        Click(d.Button2);
    });
    EXPECT_FALSE(std::filesystem::exists("empty.vqz"));
}

TEST_F(ExchangeTest, ThousandsOfRefusedLinesAreCountedAndTheFirstThousandListed) {
    std::string csv = "a;b\n";
    for (int i = 0; i < 1500; ++i) csv += ";x\n";
    WriteBytes("many.csv", csv);
    Import("many.csv", [&](TForm5& d) {
        EXPECT_EQ(d.Label6.Caption(), "Paires à importer : 1   Lignes refusées : 1500");
        ASSERT_EQ(d.ListBox2.Count(), 1001);
        EXPECT_EQ(d.ListBox2.Item(999), "Ligne 1001 : premier mot vide");
        EXPECT_EQ(d.ListBox2.Item(1000), "... et 500 autres lignes");
        Click(d.Button2);
    });
}

TEST_F(ExchangeTest, RefusedWhileAQuizRuns) {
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
    TypeInto(Form1->Edit3, " chat; \"gris\" ");
    TypeInto(Form1->Edit4, "cat");
    TypeInto(Form1->Edit5, "€");
    Click(Form1->Button1);

    Export("sans-extension", 2);
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(fileDialogs[0].FileName, "Base.csv");
    EXPECT_EQ(Bytes("sans-extension.tsv"),
              "Français\tAutre langue....\tCommentaire\nchien\tdog\t\n\" chat; \"\"gris\"\" "
              "\"\tcat\t€\n");
    Export("liste.csv", 2);
    EXPECT_EQ(Bytes("liste.csv").substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Liste exportée : 2 paire(s)",
                                                        "Liste exportée : 2 paire(s)"}));

    Import("liste.csv", [&](TForm5& d) {
        TypeInto(d.Edit1, "Retour");
        Click(d.Button1);
    });
    EXPECT_EQ(ReadStore("Retour.vqz"), ReadStore("Base.vqz"));
    EXPECT_EQ(ReadStore("Retour.vqz").size(), 2u);
}

}  // namespace
