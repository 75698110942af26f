// mnemova-lists.exe run as a Windows script runs it: files and folders named
// by full Windows paths (a drive letter, backslashes, accented letters), the
// files that Windows programs write (Windows-1252 with ";", UTF-16), the
// exit statuses and what the tool writes to the folder and to its outputs.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FichierGest.h"
#include "Journal.h"
#include "SysFile.h"
#include "TempDir.h"
#include "WindowsProcess.h"

namespace {

namespace fs = std::filesystem;

std::wstring Wide(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

std::string Utf8(const fs::path& path) {
    const std::u8string s = path.u8string();
    return {s.begin(), s.end()};
}

// By wide names: a plain string would be taken in the ANSI code page.
void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class WindowsListsTool : public InTempDir {
protected:
    void SetUp() override {
        // As Windows names it: C:\users\...\Temp\mnemova-...\Listes élèves.
        folder_ = fs::current_path().make_preferred() / L"Listes \u00E9l\u00E8ves";
        fs::create_directory(folder_);
    }

    // Runs the tool with `args`; its outputs go to `out` and `err`.
    DWORD Run(const std::vector<std::wstring>& args) {
        DWORD code;
        {
            WindowsProcess tool(Wide(MNEMOVA_LISTS), args, {L"stdout.txt", L"stderr.txt"});
            code = tool.Wait();
        }
        out = ReadBytes("stdout.txt");
        err = ReadBytes("stderr.txt");
        return code;
    }
    DWORD RunIn(std::vector<std::wstring> args) {
        args.insert(args.begin(), {L"-C", folder_.wstring()});
        return Run(args);
    }

    std::vector<std::string> Records(const std::wstring& file) const {
        TInfos store(Utf8(folder_ / file));
        std::vector<std::string> records;
        while (store.Next()) {
            const auto r = store.Current();
            records.push_back(std::string(r->Key()) + "|" + std::string(r->Term1()) + "|" +
                              std::string(r->Term2()) + "|" + std::string(r->Comment()));
        }
        return records;
    }

    fs::path folder_;
    std::string out, err;
};

TEST_F(WindowsListsTool, ImportsWindowsFilesByFullPathsIntoAFolderNamedWithBackslashes) {
    ASSERT_NE(folder_.wstring().find(L":\\"), std::wstring::npos) << "not a Windows path";
    // As Excel saves a CSV on a French Windows: Windows-1252, ";", CRLF.
    const fs::path csv = fs::current_path() / L"mots \u00E9t\u00E9.csv";
    Write(csv, "\xE9t\xE9;summer;saison\r\nch\xE2teau;castle\r\nc\x9C" "ur;heart\r\n");
    // As Notepad saves "Unicode": UTF-16 little-endian with its mark, tabs.
    const fs::path txt = fs::current_path() / L"animaux.txt";
    const std::u16string animals = u"\uFEFFchien\tdog\r\n\u00E2ne\tdonkey\r\n";
    Write(txt, std::string(reinterpret_cast<const char*>(animals.data()), animals.size() * 2));

    ASSERT_EQ(RunIn({L"import", csv.wstring()}), 0u) << err;
    // The file named back as it was given, in UTF-8.
    EXPECT_EQ(err, Utf8(csv) + ":1: première ligne importée comme une paire (--header si c'est un en-tête)\n");
    // Byte for byte as on Linux: the outputs are binary, with UTF-8 text.
    EXPECT_EQ(out, "3 paire(s) importée(s) dans la liste mots été, 0 ligne(s) refusée(s)\n");
    EXPECT_EQ(Records(L"mots \u00E9t\u00E9.vqz"),
              (std::vector<std::string>{"été|été|summer|saison", "château|château|castle|", "cœur|cœur|heart|"}));
    ASSERT_EQ(RunIn({L"import", txt.wstring(), L"--name", L"B\u00EAtes"}), 0u) << err;
    EXPECT_EQ(Records(L"B\u00EAtes.vqz"), (std::vector<std::string>{"chien|chien|dog|", "âne|âne|donkey|"}));
    // .kvtml through expat, as on Linux; its third entry has no first term.
    const fs::path kvtml = fs::path(Wide(FIXTURES)).make_preferred() / L"animaux.kvtml";
    ASSERT_EQ(RunIn({L"import", kvtml.wstring()}), 3u) << err;
    EXPECT_EQ(Records(L"animaux.vqz").size(), 2u);

    ASSERT_EQ(RunIn({L"list"}), 0u) << err;
    EXPECT_EQ(out,
              "mots été\tImportée de mots été.csv\t3\n"
              "Bêtes\tImportée de animaux.txt\t2\n"
              "animaux\tAnimaux\t2\n");

    const fs::path exported = fs::current_path() / L"export \u00E9t\u00E9.csv";
    ASSERT_EQ(RunIn({L"export", L"mots \u00E9t\u00E9", exported.wstring()}), 0u) << err;
    EXPECT_EQ(Read(exported),
              "\xEF\xBB\xBF"
              "Français;Autre langue....;Commentaire\r\nété;summer;saison\r\nchâteau;castle;\r\ncœur;heart;\r\n");
    ASSERT_EQ(RunIn({L"export", L"B\u00EAtes", L"-"}), 0u) << err;
    EXPECT_EQ(out, "Français\tAutre langue....\tCommentaire\nchien\tdog\t\nâne\tdonkey\t\n");
}

TEST_F(WindowsListsTool, RefusesAFolderWhereMnemovaRuns) {
    const fs::path csv = fs::current_path() / L"a.csv";
    Write(csv, "x;y\r\n");
    {
        // As the program holds it, in another process than the tool's.
        const sysfile::FolderLock program(Utf8(folder_ / kLockFileName));
        ASSERT_EQ(program.Lock(), sysfile::FolderLock::State::Taken);
        for (const auto& args : std::vector<std::vector<std::wstring>>{
                 {L"list"}, {L"import", csv.wstring()}, {L"export", L"a", csv.wstring()}}) {
            SCOPED_TRACE(testing::PrintToString(args.front()));
            EXPECT_EQ(RunIn(args), 1u);
            EXPECT_EQ(err, "mnemova-lists : Mnemova est ouvert dans ce dossier : fermez-le d'abord\n");
            EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1)
                << "nothing but the lock's file";
            EXPECT_EQ(Read(csv), "x;y\r\n");
        }
    }
    EXPECT_EQ(RunIn({L"import", csv.wstring()}), 0u) << err;
    EXPECT_EQ(Records(L"a.vqz"), std::vector<std::string>{"x|x|y|"});
}

}  // namespace
