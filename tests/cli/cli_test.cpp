// mnemova-lists run as a script runs it: its exit statuses, what it writes to
// the folder, to standard output and to standard error.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Exchange.h"
#include "FichierGest.h"
#include "Journal.h"
#include "SysFile.h"
#include "TempDir.h"

namespace {

// Each test drives the tool as a separate process through the shell and then reads back what it
// printed and the record files it left; ReadBytes, WriteBytes and Listing come from the InTempDir
// base.
class ListsTool : public InTempDir {
protected:
    // Runs the tool with `args` (already quoted for the shell); its outputs go
    // to `out` and `err`.
    int Run(const std::string& args) {
        // Only the tool's path is quoted here; `args` goes in raw, so a test can pass its own
        // quoting and redirections such as "< Verbes.csv", which the shell applies to the tool.
        const std::string command =
            std::string("'") + MNEMOVA_LISTS + "' " + args + " >stdout.txt 2>stderr.txt";
        // std::system gives the wait status rather than the exit code, so it is decoded below.
        const int status = std::system(command.c_str());
        out = ReadBytes("stdout.txt");
        err = ReadBytes("stderr.txt");
        // Both capture files are removed at once so that they never show up in a later Listing()
        // snapshot compared before and after a run.
        std::remove("stdout.txt");
        std::remove("stderr.txt");
        // A process killed by a signal yields -1, which no test expects, so a crash can never pass
        // for exit codes 0, 1 or 3.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Quoting the whole path keeps names with spaces or parentheses, such as "Vokabeln (1).csv",
    // as one shell argument.
    static std::string Fixture(const std::string& name) {
        return std::string("'") + FIXTURES + "/" + name + "'";
    }

    // Reads the records of `file` in stored order and joins key, first term, second term and
    // comment with '|', so whole records compare as strings; "chien|chien|dog|" has an empty
    // comment, and in listes.vqz a record holds the list name twice, then its description.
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
    // Exit status 3 means the import wrote its pairs but refused some lines; the fixture yields 6
    // pairs and 2 refusals.
    ASSERT_EQ(Run("import " + Fixture("excel-fr.csv")), 3) << err;
    // Line numbers as an editor shows them: the quoted field of line 5 spans two.
    const std::string file = std::string(FIXTURES) + "/excel-fr.csv";
    // Refusals are reported against the file path exactly as it was given on the command line.
    EXPECT_NE(err.find(file + ":7: premier mot vide\n"), std::string::npos) << err;
    EXPECT_NE(err.find(file + ":9: chat : déjà à la ligne 8\n"), std::string::npos) << err;
    EXPECT_NE(err.find(":1: première ligne prise pour un en-tête"), std::string::npos) << err;
    EXPECT_EQ(out, "6 paire(s) importée(s) dans la liste excel-fr, 2 ligne(s) refusée(s)\n");
    EXPECT_EQ(Records("listes.vqz"),
              (std::vector<std::string>{"excel-fr|excel-fr|Importée de excel-fr.csv|"}));
    const auto pairs = Records("excel-fr.vqz");
    ASSERT_EQ(pairs.size(), 6u);
    EXPECT_EQ(pairs[3], "cœur|cœur|heart|deux lignes");

    ASSERT_EQ(Run("list"), 0);
    EXPECT_EQ(out, "excel-fr\tImportée de excel-fr.csv\t6\n");
}

TEST_F(ListsTool, ImportIntoAnExistingListAppendsAndRefusesWhatItHolds) {
    WriteBytes("a.tsv", "chien\tdog\nchat\tcat\n");
    WriteBytes("b.tsv", "chat\tcat\nsouris\tmouse\n");
    ASSERT_EQ(Run("import a.tsv --name Animaux --description 'Liste (1)'"), 0) << err;
    EXPECT_EQ(err, "a.tsv:1: première ligne importée comme une paire (--header si c'est un en-tête)\n");
    // The second import writes souris but refuses chat, which is already in the list, hence 3
    // rather than 0.
    ASSERT_EQ(Run("import b.tsv --name Animaux"), 3) << err;
    EXPECT_EQ(err,
              "b.tsv:1: première ligne importée comme une paire (--header si c'est un en-tête)\n"
              "b.tsv: lignes refusées : 1\n"
              "  premier mot déjà dans la liste : 1\n"
              "b.tsv:1: chat : existe déjà dans la liste\n");
    EXPECT_EQ(
        Records("Animaux.vqz"),
        (std::vector<std::string>{"chien|chien|dog|", "chat|chat|cat|", "souris|souris|mouse|"}));
    EXPECT_EQ(Records("listes.vqz"), (std::vector<std::string>{"Animaux|Animaux|Liste (1)|"}));

    // Nothing left to import: nothing is written, not even the unchanged list.
    const std::string before = ReadBytes("Animaux.vqz");
    // With every line already present there is nothing to add, so the status is 1 and the list
    // file's bytes must stay as they were.
    ASSERT_EQ(Run("import b.tsv --name Animaux"), 1);
    EXPECT_NE(err.find("aucune paire à importer"), std::string::npos) << err;
    EXPECT_EQ(ReadBytes("Animaux.vqz"), before);
}

TEST_F(ListsTool, ExitsOneWithTheReasonAndWritesNothing) {
    WriteBytes("ok.csv", "x;y\n");
    WriteBytes("empty.csv", "\r\n\r\n");
    const struct {
        const char* args;
        const char* reason;
    } cases[] = {
        {"import ok.csv --name 'a(b'", "\"(\" caractère interdit"},
        {"import ok.csv --name CON", "Nom réservé par le programme"},
        {"import ok.csv --name ''", "Le nom de la liste est vide"},
        {"import missing.csv", "Impossible de lire le fichier missing.csv"},
        {"import empty.csv", "aucune paire à importer"},
        {"import", "quel fichier ?"},
        {"export Absente out.csv", "Cette liste n'existe pas!"},
        {"frobnicate", "commande inconnue"},
        {"", "quelle commande ?"},
        {"-C /nonexistent list", "dossier inaccessible"},
    };
    // The snapshot is taken after this run so that the lock's file is already in it and each
    // failing case below is compared against the same listing.
    ASSERT_EQ(Run("list"), 0);  // takes the folder's lock once, leaving its file
    const auto before = Listing();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // Every case must fail with status 1 and leave the folder exactly as the snapshot shows
        // it.
        EXPECT_EQ(Run(c.args), 1);
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_EQ(Listing(), before);
    }
}

TEST_F(ListsTool, ExportWritesByExtensionOrToStandardOutputAndComesBackWhole) {
    WriteBytes("in.tsv", "\" deux blancs \"\t\"a;b\"\tcomm\"ent\nété\tsummer\n");
    ASSERT_EQ(Run("import in.tsv --name Liste"), 0) << err;

    // "-" sends the export to standard output: a header row, then fields quoted when they need it,
    // with an inner quote doubled, as in "comm""ent".
    ASSERT_EQ(Run("export Liste -"), 0) << err;
    EXPECT_EQ(out,
              "Français\tAutre langue....\tCommentaire\n\" deux blancs "
              "\"\t\"a;b\"\t\"comm\"\"ent\"\nété\tsummer\t\n");

    ASSERT_EQ(Run("export Liste out.csv"), 0) << err;
    // A .csv export begins with the UTF-8 byte order mark.
    EXPECT_EQ(ReadBytes("out.csv").substr(0, 3), "\xEF\xBB\xBF");
    // The format is chosen by the file's extension, so an unknown one fails with status 1.
    ASSERT_EQ(Run("export Liste out.kvtml"), 1);
    EXPECT_NE(err.find("extension inconnue"), std::string::npos);

    // Importing the exported CSV must give back exactly the original records, which checks that
    // quoting and the mark survive the round trip.
    ASSERT_EQ(Run("import out.csv --name Retour"), 0) << err;
    std::vector<std::string> expected;
    for (const auto& r : Records("Liste.vqz")) expected.push_back(r);
    EXPECT_EQ(Records("Retour.vqz"), expected);
}

TEST_F(ListsTool, RefusesAFolderWhereMnemovaRuns) {
    WriteBytes("a.csv", "x;y\n");
    {
        // While this object is in scope the lock is held as the program would hold it; once it is
        // destroyed the lock is released, and the import at the end succeeds.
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

// -C names the folder of the lists; files stay where the tool was started.
TEST_F(ListsTool, MinusCNamesTheListsFolderAndFilesStayRelativeToTheStart) {
    std::filesystem::create_directory("data");
    WriteBytes("Verbes.csv", "être;to be\n");
    ASSERT_EQ(Run("-C data import Verbes.csv --description 'Verbes irréguliers'"), 0) << err;
    EXPECT_EQ(Records("data/Verbes.vqz"), (std::vector<std::string>{"être|être|to be|"}));
    EXPECT_EQ(Records("data/listes.vqz"),
              (std::vector<std::string>{"Verbes|Verbes|Verbes irréguliers|"}));
    ASSERT_EQ(Run("-C data export Verbes out.tsv"), 0) << err;
    EXPECT_EQ(ReadBytes("out.tsv"), "Français\tAutre langue....\tCommentaire\nêtre\tto be\t\n");
    // -C changes where the lists live, not where the relative names of input and output files are
    // resolved.
    EXPECT_FALSE(std::filesystem::exists("data/out.tsv"));

    // "-" reads standard input, with a name; a folder is said to be one.
    ASSERT_EQ(Run("-C data import - --name Entrée < Verbes.csv"), 0) << err;
    EXPECT_EQ(Records("data/listes.vqz").back(), "Entrée|Entrée|Importée de l'entrée standard|");
    EXPECT_EQ(Run("-C data import - < Verbes.csv"), 1);
    EXPECT_NE(err.find("--name NOM est nécessaire"), std::string::npos) << err;
    EXPECT_EQ(Run("-C data import data"), 1);
    EXPECT_EQ(err, "mnemova-lists : Impossible de lire le fichier data : c'est un dossier\n");
    std::filesystem::create_directory("dossier.csv");
    // An export target that is a directory is refused before anything is written.
    EXPECT_EQ(Run("-C data export Verbes dossier.csv"), 1);
    EXPECT_EQ(err, "mnemova-lists : export : dossier.csv est un dossier, pas un fichier\n");

    ASSERT_EQ(Run("--help"), 0);
    EXPECT_NE(out.find("Usage : mnemova-lists"), std::string::npos);
}

// A name the list of lists cannot hold would lose the pairs to an orphaned file.
TEST_F(ListsTool, ANameOutsideWindows1252IsRefusedByItsCharacterAndADescriptionChangeIsSaid) {
    // č lies outside Windows-1252, so a list name taken from this file name cannot be stored.
    WriteBytes("Literatura - Test kartičky.txt", "kniha\tlivre\n");
    ASSERT_EQ(Run("list"), 0);
    const auto before = Listing();
    for (const char* args : {"import 'Literatura - Test kartičky.txt'",
                             "import 'Literatura - Test kartičky.txt' --name 'Test č'"}) {
        SCOPED_TRACE(args);
        // The name is refused whether it comes from the file name or from --name, and the folder
        // stays unchanged.
        EXPECT_EQ(Run(args), 1);
        EXPECT_NE(err.find("Caractère U+010D « č » hors de Windows-1252"), std::string::npos) << err;
        EXPECT_EQ(Listing(), before);
    }
    // With a plain name the import succeeds, but the description stores '?' in place of č and a
    // warning says so.
    ASSERT_EQ(Run("import 'Literatura - Test kartičky.txt' --name Literatura"), 0) << err;
    EXPECT_NE(err.find("Literatura - Test kartičky.txt: description enregistrée comme « Importée de "
                       "Literatura - Test karti?ky.txt » (caractère U+010D « č »"),
              std::string::npos)
        << err;
    ASSERT_EQ(Run("list"), 0);
    EXPECT_EQ(out, "Literatura\tImportée de Literatura - Test karti?ky.txt\t1\n");
    ASSERT_EQ(Run("export Literatura -"), 0);
    EXPECT_NE(out.find("kniha\tlivre"), std::string::npos);
}

TEST_F(ListsTool, RefusalsAreCountedByReasonAndListedTwentyEachUnlessVerbose) {
    std::string file = "a;b\n";
    for (int i = 0; i < 25; ++i) file += ";x\n";
    for (int i = 0; i < 3; ++i) file += "λέξη" + std::to_string(i) + ";mot\n";
    file += "c;d;ʃ\n";
    WriteBytes("greek.csv", file);
    ASSERT_EQ(Run("import greek.csv"), 3);
    // The counts by reason come before any per-line report.
    EXPECT_EQ(err.substr(0, err.find("greek.csv:2:")),
              "greek.csv:1: première ligne importée comme une paire (--header si c'est un en-tête)\n"
              "greek.csv: lignes refusées : 28\n"
              "  premier mot vide : 25\n"
              "  caractère hors de Windows-1252 : 3\n");
    EXPECT_NE(err.find("greek.csv:21: premier mot vide\n"), std::string::npos);
    EXPECT_EQ(err.find("greek.csv:22: premier mot vide\n"), std::string::npos);
    EXPECT_NE(err.find("greek.csv: ... et 5 autre(s) ligne(s) « premier mot vide » (--verbose pour "
                       "toutes)\n"),
              std::string::npos);
    EXPECT_NE(err.find("greek.csv:27: premier mot : caractère U+03BB « λ »"), std::string::npos);
    EXPECT_NE(err.find("greek.csv: lignes importées avec un changement : 1\n"
                       "  commentaire non importé : 1\n"
                       "greek.csv:30: commentaire non importé : caractère U+0283 « ʃ »"),
              std::string::npos)
        << err;
    EXPECT_EQ(Records("greek.vqz"), (std::vector<std::string>{"a|a|b|", "c|c|d|"}));

    ASSERT_EQ(Run("import greek.csv --name Grec --verbose"), 3);
    EXPECT_NE(err.find("greek.csv:26: premier mot vide\n"), std::string::npos);
    EXPECT_EQ(err.find("autre(s) ligne(s)"), std::string::npos);
}

TEST_F(ListsTool, ColumnsAreSuggestedOrChosenAndABrowserNameGivesAListName) {
    ASSERT_EQ(Run("import " + Fixture("id-column.csv")), 3) << err;
    EXPECT_NE(err.find("colonnes lues : 2, 3 (la colonne 1 ne tient que des numéros ; --columns pour "
                       "choisir)"),
              std::string::npos)
        << err;
    // --columns gives the columns of the first term, the second term and the comment, in that
    // order, so column 3 becomes the key and the first term.
    ASSERT_EQ(Run("import " + Fixture("id-column.csv") + " --name Inverse --columns 3,2,1"), 0) << err;
    EXPECT_EQ(Records("Inverse.vqz").front(), "to be|to be|être|1");
    // Each value must be two or three valid column numbers: one number, zero, a non-number, four
    // numbers or a trailing comma all fail with status 1.
    for (const char* bad : {"2", "0,1", "2,x", "1,2,3,4", "2,"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(Run("import " + Fixture("id-column.csv") + " --name X --columns " + bad), 1);
        EXPECT_NE(err.find("--columns attend deux ou trois numéros"), std::string::npos) << err;
    }

    // The list name is derived from the file name without its parentheses, and a detected header
    // line is skipped, leaving 2 pairs.
    ASSERT_EQ(Run("import " + Fixture("Vokabeln (1).csv")), 0) << err;
    EXPECT_NE(err.find(":1: première ligne prise pour un en-tête, non importée (--no-header pour "
                       "l'importer)"),
              std::string::npos)
        << err;
    EXPECT_EQ(Records("listes.vqz").back(), "Vokabeln 1|Vokabeln 1|Importée de Vokabeln (1).csv|");
    EXPECT_EQ(Records("Vokabeln 1.vqz").size(), 2u);
}

}  // namespace
