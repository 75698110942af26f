// mnemova-lists run as a script runs it: its exit statuses, what it writes to
// the folder, to standard output and to standard error.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Exchange.h"
#include "FichierGest.h"
#include "Journal.h"
#include "SysFile.h"
#include "TempDir.h"

namespace {

class ListsTool : public InTempDir {
protected:
    // Runs the tool with `args` (already quoted for the shell); its outputs go
    // to `out` and `err`.
    int Run(const std::string& args) {
        const std::string command =
            std::string("'") + MNEMOVA_LISTS + "' " + args + " >stdout.txt 2>stderr.txt";
        const int status = std::system(command.c_str());
        out = ReadBytes("stdout.txt");
        err = ReadBytes("stderr.txt");
        std::remove("stdout.txt");
        std::remove("stderr.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static std::string Fixture(const std::string& name) {
        return std::string("'") + FIXTURES + "/" + name + "'";
    }

    static std::vector<std::string> Records(const std::string& file) {
        TInfos store(file);
        std::vector<std::string> out;
        while (store.Next()) {
            const auto r = store.Current();
            out.push_back(std::string(r->Key()) + "|" + std::string(r->Term1()) + "|" +
                          std::string(r->Term2()) + "|" + std::string(r->Comment()));
        }
        return out;
    }

    std::string out, err;
};

TEST_F(ListsTool, ImportReportsRefusedLinesAndExitsThreeWhenSomeWereRefused) {
    ASSERT_EQ(Run("import " + Fixture("excel-fr.csv")), 3) << err;
    // Line numbers as an editor shows them: the quoted field of line 5 spans two.
    const std::string file = std::string(FIXTURES) + "/excel-fr.csv";
    EXPECT_NE(err.find(file + ":7: premier mot vide\n"), std::string::npos) << err;
    EXPECT_NE(err.find(file + ":9: chat : déjà à la ligne 8\n"), std::string::npos) << err;
    EXPECT_NE(err.find(":1: première ligne prise pour un en-tête"), std::string::npos) << err;
    EXPECT_EQ(out, "6 paire(s) importée(s) dans la liste excel-fr, 2 ligne(s) refusée(s)\n");
    EXPECT_EQ(Records("listes.vqz"),
              (std::vector<std::string>{"excel-fr|excel-fr|Importée de excel-fr.csv|"}));
    const auto pairs = Records("excel-fr.vqz");
    ASSERT_EQ(pairs.size(), 6u);
    EXPECT_EQ(pairs[3], "cœur|cœur|heart|deux\nlignes");

    ASSERT_EQ(Run("list"), 0);
    EXPECT_EQ(out, "excel-fr\tImportée de excel-fr.csv\t6\n");
}

TEST_F(ListsTool, ImportIntoAnExistingListAppendsAndRefusesWhatItHolds) {
    WriteBytes("a.tsv", "chien\tdog\nchat\tcat\n");
    WriteBytes("b.tsv", "chat\tcat\nsouris\tmouse\n");
    ASSERT_EQ(Run("import a.tsv --name Animaux --description 'Liste (1)'"), 0) << err;
    EXPECT_EQ(err, "");
    ASSERT_EQ(Run("import b.tsv --name Animaux"), 3) << err;
    EXPECT_EQ(err, "b.tsv:1: chat : existe déjà dans la liste\n");
    EXPECT_EQ(
        Records("Animaux.vqz"),
        (std::vector<std::string>{"chien|chien|dog|", "chat|chat|cat|", "souris|souris|mouse|"}));
    EXPECT_EQ(Records("listes.vqz"), (std::vector<std::string>{"Animaux|Animaux|Liste (1)|"}));

    // Nothing left to import: nothing is written, not even the unchanged list.
    const std::string before = ReadBytes("Animaux.vqz");
    ASSERT_EQ(Run("import b.tsv --name Animaux"), 1);
    EXPECT_NE(err.find("aucune paire à importer"), std::string::npos) << err;
    EXPECT_EQ(ReadBytes("Animaux.vqz"), before);
}

TEST_F(ListsTool, ExitsOneWithTheReasonAndWritesNothing) {
    WriteBytes("a(b.csv", "x;y\n");
    WriteBytes("ok.csv", "x;y\n");
    WriteBytes("empty.csv", "\r\n\r\n");
    const struct {
        const char* args;
        const char* reason;
    } cases[] = {
        {"import 'a(b.csv'", "\"(\" caractère interdit"},
        {"import ok.csv --name ''", "Le nom de la liste est vide"},
        {"import missing.csv", "Impossible de lire le fichier missing.csv"},
        {"import empty.csv", "aucune paire à importer"},
        {"import", "quel fichier ?"},
        {"export Absente out.csv", "Cette liste n'existe pas!"},
        {"frobnicate", "commande inconnue"},
        {"", "quelle commande ?"},
        {"-C /nonexistent list", "dossier inaccessible"},
    };
    ASSERT_EQ(Run("list"), 0);  // takes the folder's lock once, leaving its file
    const auto before = Listing();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(Run(c.args), 1);
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_EQ(Listing(), before);
    }
}

TEST_F(ListsTool, ExportWritesByExtensionOrToStandardOutputAndComesBackWhole) {
    WriteBytes("in.tsv", "\" deux blancs \"\t\"a;b\"\tcomm\"ent\nété\tsummer\n");
    ASSERT_EQ(Run("import in.tsv --name Liste"), 0) << err;

    ASSERT_EQ(Run("export Liste -"), 0) << err;
    EXPECT_EQ(out,
              "Français\tAutre langue....\tCommentaire\n\" deux blancs "
              "\"\t\"a;b\"\t\"comm\"\"ent\"\nété\tsummer\t\n");

    ASSERT_EQ(Run("export Liste out.csv"), 0) << err;
    EXPECT_EQ(ReadBytes("out.csv").substr(0, 3), "\xEF\xBB\xBF");
    ASSERT_EQ(Run("export Liste out.kvtml"), 1);
    EXPECT_NE(err.find("extension inconnue"), std::string::npos);

    ASSERT_EQ(Run("import out.csv --name Retour"), 0) << err;
    std::vector<std::string> expected;
    for (const auto& r : Records("Liste.vqz")) expected.push_back(r);
    EXPECT_EQ(Records("Retour.vqz"), expected);
}

TEST_F(ListsTool, RefusesAFolderWhereMnemovaRuns) {
    WriteBytes("a.csv", "x;y\n");
    {
        const sysfile::FolderLock program(kLockFileName);  // as the program holds it
        ASSERT_EQ(program.Lock(), sysfile::FolderLock::State::Taken);
        const auto before = Listing();
        for (const char* args : {"list", "import a.csv", "export Base out.csv"}) {
            SCOPED_TRACE(args);
            EXPECT_EQ(Run(args), 1);
            EXPECT_EQ(err, "mnemova-lists : Mnemova est ouvert dans ce dossier : fermez-le d'abord\n");
            EXPECT_EQ(Listing(), before);
        }
    }
    EXPECT_EQ(Run("import a.csv"), 0) << err;
}

TEST_F(ListsTool, WorksInTheFolderNamedByMinusC) {
    std::filesystem::create_directory("data");
    WriteBytes("data/in.csv", "a;b\n");
    ASSERT_EQ(Run("-C data import in.csv"), 0) << err;
    EXPECT_EQ(Records("data/in.vqz"), (std::vector<std::string>{"a|a|b|"}));
    ASSERT_EQ(Run("--help"), 0);
    EXPECT_NE(out.find("Usage : mnemova-lists"), std::string::npos);
}

}  // namespace
