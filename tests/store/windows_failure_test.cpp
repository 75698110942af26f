// Saves and loads that Windows itself refuses, through its own file calls:
// each failure must carry the code that Windows gave, and a failed save must
// leave the old file as it was and no temporary file behind.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FichierGest.h"
#include "IOErrors.h"
#include "SysFile.h"
#include "TempDir.h"
#include "Versions.h"

namespace {

// Whatever stands in a save's way, for as long as it lives.
using Obstacle = std::shared_ptr<void>;

// The file opened by another program, with the sharing it allows others.
Obstacle HeldOpen(const wchar_t* path, DWORD sharing) {
    HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, sharing, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    return Obstacle(h, [](HANDLE held) { CloseHandle(held); });
}

// The read-only attribute on the file, taken off again so that it can be removed.
Obstacle ReadOnly(const wchar_t* path) {
    EXPECT_TRUE(SetFileAttributesW(path, FILE_ATTRIBUTE_READONLY)) << GetLastError();
    return Obstacle(const_cast<wchar_t*>(path),
                    [](wchar_t* p) { SetFileAttributesW(p, FILE_ATTRIBUTE_NORMAL); });
}

// Puts a table of file calls in place of the system's for its lifetime.
Obstacle Using(const sysfile::ReplaceCalls& calls) {
    const sysfile::ReplaceCalls* previous = &sysfile::UseReplaceCalls(calls);
    return Obstacle(nullptr, [previous](void*) { sysfile::UseReplaceCalls(*previous); });
}

// The rename looks for the temporary file where there is none, so that
// Windows's own code for a missing file comes back.
int RenameFromAMissingFile(const std::string& from, const std::string& to) {
    return sysfile::SystemReplaceCalls().rename(from + ".missing", to);
}

const sysfile::ReplaceCalls& MissingFileCalls() {
    static const sysfile::ReplaceCalls calls = [] {
        sysfile::ReplaceCalls c = sysfile::SystemReplaceCalls();
        c.rename = RenameFromAMissingFile;
        return c;
    }();
    return calls;
}

// Wine stands in for Windows here; where the two differ a test says so.
bool UnderWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

class WindowsFailureTest : public InTempDir {
protected:
    // Saves a first version of `path`; returns its bytes.
    static std::string SaveOld(const std::string& path) {
        TInfos old(path);
        AddVersion(old, 3, 1);
        old.SaveToFile();
        return ReadBytes(path);
    }
};

TEST_F(WindowsFailureTest, ASaveThatWindowsRefusesKeepsTheOldFile) {
    struct Case {
        const char* name;
        std::string target;
        bool oldFile;
        std::function<Obstacle()> obstacle;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {"missing file", "list.vqz", true, [] { return Using(MissingFileCalls()); }, 2,
         "Fichier introuvable"},
        {"missing folder", "no-such-folder\\list.vqz", false, [] { return Obstacle(); }, 3,
         "Nom de fichier incorrect"},
        {"a folder as the target", "list.vqz", false,
         [] {
             std::filesystem::create_directory("list.vqz");
             return Obstacle();
         },
         5, "Accès au fichier refusé"},
        {"held by another program without sharing", "list.vqz", true,
         [] { return HeldOpen(L"list.vqz", 0); }, 32, "Erreur E/S 32"},
        {"read-only attribute", "list.vqz", true, [] { return ReadOnly(L"list.vqz"); }, 5,
         "Accès au fichier refusé"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        const std::string before = c.oldFile ? SaveOld(c.target) : "";
        TInfos store(c.target);
        store.Clear();
        AddVersion(store, 900, 2);
        store.Rewind();
        store.Next();
        std::vector<std::string> listing;
        {
            const Obstacle obstacle = c.obstacle();
            listing = Listing();
            const EInOutError e = CaughtIOError([&] { store.SaveToFile(); });
            EXPECT_EQ(e.ErrorCode(), c.code);
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_TRUE(ReadBytes(c.target) == before) << "the old file changed";
        EXPECT_EQ(Listing(), listing);  // nothing new, no temporary file
        EXPECT_EQ(store.Count(), 900);
        EXPECT_EQ(store.Position(), 1);
    }
}

TEST_F(WindowsFailureTest, AFullDiskKeepsTheOldFile) {
    // A folder on a disk of 1 MiB, which the test script mounts where it may.
    const char* disk = std::getenv("MNEMOVA_SMALL_DISK");
    if (disk == nullptr || *disk == '\0') {
        GTEST_SKIP() << "no small disk: MNEMOVA_SMALL_DISK is set by scripts/windows.sh, "
                        "when it may mount one";
    }
    const std::string path = std::string(disk) + "\\list.vqz";
    const std::vector<std::string> onlyTheList = {"list.vqz"};
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& e : std::filesystem::directory_iterator(disk)) {
            found.push_back(e.path().filename().string());
        }
        return found;
    };
    const std::string before = SaveOld(path);
    TInfos store(path);
    store.Clear();
    AddVersion(store, 1000, 2);  // 1.2 MiB do not fit
    store.Rewind();
    store.Next();
    const EInOutError full = CaughtIOError([&] { store.SaveToFile(); });
    EXPECT_EQ(full.ErrorCode(), 101);
    EXPECT_STREQ(full.what(), "Disque plein");
    EXPECT_TRUE(ReadBytes(path) == before) << "the old file changed";
    EXPECT_EQ(names(), onlyTheList);
    EXPECT_EQ(store.Count(), 1000);
    EXPECT_EQ(store.Position(), 1);

    // The failed save gave its space back: 600 records fit beside the old file.
    store.Clear();
    AddVersion(store, 600, 3);
    store.SaveToFile();
    EXPECT_EQ(ReadBytes(path).size(), 600u * kRecordSize);
    EXPECT_EQ(names(), onlyTheList);
    std::filesystem::remove(path);
}

TEST_F(WindowsFailureTest, AFileHeldWithoutSharingCannotBeLoaded) {
    const std::string before = SaveOld("list.vqz");
    {
        const Obstacle held = HeldOpen(L"list.vqz", 0);
        const EInOutError e = CaughtIOError([] { TInfos s("list.vqz"); });
        EXPECT_EQ(e.ErrorCode(), 32);
        EXPECT_STREQ(e.what(), "Erreur E/S 32");
    }
    // Held by a program that lets others read and write, it loads and saves.
    const Obstacle shared = HeldOpen(L"list.vqz", FILE_SHARE_READ | FILE_SHARE_WRITE);
    TInfos store("list.vqz");
    EXPECT_EQ(store.Count(), 3);
}

TEST_F(WindowsFailureTest, AReadOnlyFileCannotBeLoaded) {
    SaveOld("list.vqz");
    const Obstacle readOnly = ReadOnly(L"list.vqz");
    try {
        TInfos store("list.vqz");
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode(), 5);
        EXPECT_STREQ(e.what(), "Accès au fichier refusé");
        return;
    }
    // Windows opens no read-only file for writing; Wine leaves the decision
    // to Linux, which lets root write any file.
    if (UnderWine()) GTEST_SKIP() << "Wine opened a read-only file for writing, as root may";
    ADD_FAILURE() << "a read-only file was loaded";
}

TEST_F(WindowsFailureTest, NamesThatAreNotUtf8AreRefused) {
    TInfos store("caf\xE9.vqz");  // Windows-1252 bytes, not UTF-8
    EXPECT_EQ(store.Count(), 0);
    store.Add("a", "b", "", "", "");
    const EInOutError e = CaughtIOError([&] { store.SaveToFile(); });
    EXPECT_EQ(e.ErrorCode(), ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_TRUE(Listing().empty());
}

TEST_F(WindowsFailureTest, NamesReachWindowsAsUnicode) {
    const std::string name = "caf\u00E9 \u20AC.vqz";
    TInfos store(name);
    store.Add("a", "b", "", "", "");
    store.SaveToFile();
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(L"caf\u00E9 \u20AC.vqz")));
    EXPECT_EQ(TInfos(name).Count(), 1);
}

TEST_F(WindowsFailureTest, ASaveRemovesTemporaryFilesLeftBehindButNotOnesInUse) {
    WriteBytes(".mnemova-1-0.tmp", "left by a killed save");
    WriteBytes(".mnemova-2-0.tmp", "being written by another save");
    // A save in progress holds its temporary file open.
    const Obstacle inUse = HeldOpen(L".mnemova-2-0.tmp", FILE_SHARE_READ | FILE_SHARE_WRITE);
    TInfos store("list.vqz");
    store.Add("a", "b", "", "", "");
    store.SaveToFile();
    EXPECT_EQ(Listing(), (std::vector<std::string>{".mnemova-2-0.tmp", "list.vqz"}));
}

}  // namespace
