/*
 * Checks how the record store reports and survives file failures: each EInOutError code and its
 * French message, bad names, a directory or read-only file in place of the list, a file cut short
 * under a background reading, a disk that fills up mid-save, links and permission bits, and
 * leftover temporary files. Every test runs in its own scratch directory through InTempDir, and
 * CaughtIOError records a test failure when an operation raises nothing. FileSizeLimit lowers the
 * process's file size limit for its scope only, and every check that follows such a failure runs
 * after the limit is back.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "FichierGest.h"
#include "IOErrors.h"
#include "Permissions.h"
#include "TempDir.h"

namespace {

// Limits the size of files this process may write, as a full disk would.
class FileSizeLimit {
public:
    // The old limit and handler are kept for the destructor. With SIGXFSZ ignored, a write past
    // the limit fails with EFBIG instead of ending the process.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        // Copying the saved limits leaves the hard limit as it was; only the soft limit drops.
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

using FailureTest = InTempDir;

// Codes outside the named ones, such as 32, get the generic "Erreur E/S" message with their
// number.
TEST_F(FailureTest, MessagesFollowTheCode) {
    const std::pair<int, const char*> cases[] = {
        {2, "Fichier introuvable"},
        {3, "Nom de fichier incorrect"},
        {4, "Trop de fichiers ouverts"},
        {5, "Accès au fichier refusé"},
        {100, "Lecture au-delà de la fin de fichier"},
        {101, "Disque plein"},
        {32, "Erreur E/S 32"},
    };
    for (const auto& [code, message] : cases) {
        const EInOutError e(code);
        EXPECT_EQ(e.ErrorCode(), code);
        EXPECT_STREQ(e.what(), message);
    }
}

// The directory reads as an empty list; saving over it fails with code 5, and the directory stays
// with nothing added beside it.
TEST_F(FailureTest, ADirectoryReadsAsNoRecordsAndCannotBeSavedOver) {
    std::filesystem::create_directory("d.vqz");
    TInfos store("d.vqz");
    EXPECT_EQ(store.Count(), 0);
    store.Add("a", "b", "", "", "");
    const EInOutError e = CaughtIOError([&] { store.SaveToFile(); });
    EXPECT_EQ(e.ErrorCode(), 5);
    EXPECT_STREQ(e.what(), "Accès au fichier refusé");
    EXPECT_TRUE(std::filesystem::is_directory("d.vqz"));
    EXPECT_EQ(Listing(), std::vector<std::string>{"d.vqz"});
}

// Empty, 260-character and NUL-holding names fail as soon as the store is built. A name in a
// missing folder is accepted at first and reads as empty, and fails only at the save.
TEST_F(FailureTest, BadNamesAreRefusedWithCode3) {
    EXPECT_EQ(CaughtIOError([] { TInfos s(""); }).ErrorCode(), 3);
    EXPECT_EQ(CaughtIOError([] { TInfos s(std::string(260, 'n')); }).ErrorCode(), 3);
    EXPECT_EQ(CaughtIOError([] { TInfos s(std::string("a\0b.vqz", 7)); }).ErrorCode(), 3);
    TInfos inMissingFolder("no-such-folder/x.vqz");
    EXPECT_EQ(inMissingFolder.Count(), 0);
    const EInOutError e = CaughtIOError([&] { inMissingFolder.SaveToFile(); });
    EXPECT_EQ(e.ErrorCode(), 3);
    EXPECT_STREQ(e.what(), "Nom de fichier incorrect");
}

// A file cut short after its count was taken: a reading in the background,
// started or not, fails at the first use and at every one after, and the
// store never writes what it holds in part over the file.
TEST_F(FailureTest, ABackgroundReadingThatFailsIsNeverTakenForTheList) {
    {
        TInfos store("cut.vqz");
        for (int i = 0; i < 10; ++i) store.Add("k" + std::to_string(i), "t", "", "", "");
        store.SaveToFile();
    }
    // Each pass puts the whole file back at its end, so both passes start from the same 10
    // records.
    for (const bool started : {false, true}) {
        SCOPED_TRACE(started ? "started" : "read at the first use");
        const std::string whole = ReadBytes("cut.vqz");
        TInfos store("cut.vqz", TLoading::Background);
        EXPECT_EQ(store.Count(), 10);
        // The count of 10 was taken from the whole file before it was cut to half its size.
        std::filesystem::resize_file("cut.vqz", whole.size() / 2);
        const std::string cut = ReadBytes("cut.vqz");
        if (started) store.StartReading();
        // 100 is the end-of-file code: the reading finds fewer records than were counted.
        EXPECT_EQ(CaughtIOError([&] {
                      store.Next();
                      store.Current();
                  }).ErrorCode(),
                  100);
        EXPECT_EQ(CaughtIOError([&] { store.Find("k1"); }).ErrorCode(), 100) << "and at every use after";
        // The failed reading also blocks the save, so the cut file keeps exactly its cut bytes.
        EXPECT_EQ(CaughtIOError([&] { store.SaveToFile(); }).ErrorCode(), 100);
        EXPECT_EQ(ReadBytes("cut.vqz"), cut);
        std::ofstream("cut.vqz", std::ios::binary) << whole;
    }
}

TEST_F(FailureTest, ReadOnlyFileCannotBeLoadedNorSaved) {
    TInfos store("ro.vqz");
    store.Add("a", "1", "", "", "");
    store.SaveToFile();
    const std::string before = ReadBytes("ro.vqz");
    ASSERT_EQ(::chmod("ro.vqz", 0444), 0);
    PermissionsEnforced enforced;
    // Root ignores mode bits unless they are enforced, and then there would be no failure to
    // check.
    if (!enforced.Active()) GTEST_SKIP() << "cannot make root honour permission bits here";

    for (const TLoading loading : {TLoading::Now, TLoading::Background}) {
        const EInOutError onLoad = CaughtIOError([loading] { TInfos s("ro.vqz", loading); });
        EXPECT_EQ(onLoad.ErrorCode(), 5);
        EXPECT_STREQ(onLoad.what(), "Accès au fichier refusé");
    }

    // This store was built before the chmod, so it can still add a record and move its cursor
    // before trying to save.
    store.Add("b", "2", "", "", "");
    store.Next();
    const EInOutError onSave = CaughtIOError([&] { store.SaveToFile(); });
    EXPECT_EQ(onSave.ErrorCode(), 5);
    EXPECT_EQ(ReadBytes("ro.vqz"), before);
    EXPECT_EQ(Listing(), std::vector<std::string>{"ro.vqz"});
    EXPECT_EQ(store.Count(), 2);
    EXPECT_EQ(store.Position(), 1);
}

TEST_F(FailureTest, SaveFailingHalfwayKeepsTheOldFileWhole) {
    TInfos store("list.vqz");
    for (int i = 0; i < 3; ++i) store.Add("old" + std::to_string(i), "x", "", "", "");
    store.SaveToFile();
    const std::string before = ReadBytes("list.vqz");
    for (int i = 0; i < 10; ++i) store.Add("new" + std::to_string(i), "y", "", "", "");
    store.Next();
    store.Next();
    {
        // A save of 13 records cannot fit within two records and 100 bytes, so it runs into the
        // limit and fails with 101.
        FileSizeLimit limit(2 * kRecordSize + 100);
        const EInOutError e = CaughtIOError([&] { store.SaveToFile(); });
        EXPECT_EQ(e.ErrorCode(), 101);
        EXPECT_STREQ(e.what(), "Disque plein");
    }
    EXPECT_EQ(ReadBytes("list.vqz"), before);
    EXPECT_EQ(Listing(), std::vector<std::string>{"list.vqz"});  // no temporary file left
    EXPECT_EQ(store.Count(), 13);
    EXPECT_EQ(store.Position(), 2);
    // The limit ended with the block above, so this save succeeds and writes all 13 records.
    store.SaveToFile();  // the records are all still there to save again
    EXPECT_EQ(ReadBytes("list.vqz").size(), 13u * kRecordSize);
}

TEST_F(FailureTest, SaveKeepsPermissionBitsAndFollowsLinks) {
    WriteBytes("target.vqz", "");
    ASSERT_EQ(::chmod("target.vqz", 0640), 0);
    // Saving through the link must write into the target, leave the link a link, and keep the
    // target's 0640 mode.
    std::filesystem::create_symlink("target.vqz", "link.vqz");
    TInfos store("link.vqz");
    store.Add("a", "b", "", "", "");
    store.SaveToFile();
    EXPECT_TRUE(std::filesystem::is_symlink("link.vqz"));
    EXPECT_EQ(ReadBytes("target.vqz").size(), static_cast<std::size_t>(kRecordSize));
    struct stat st;
    ASSERT_EQ(::stat("target.vqz", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(FailureTest, ASaveRemovesTemporaryFilesLeftBehindButNotOnesInUse) {
    WriteBytes(".mnemova-1-0.tmp", "left by a killed save");
    WriteBytes(".mnemova-2-0.tmp", "being written by another save");
    // A save in progress holds its temporary file locked.
    const int inUse = ::open(".mnemova-2-0.tmp", O_RDONLY | O_CLOEXEC);
    // The exclusive flock marks this temporary file as in use. The unlocked file beside it counts
    // as left behind and is removed by the save.
    ASSERT_EQ(::flock(inUse, LOCK_EX), 0);
    TInfos store("list.vqz");
    store.Add("a", "b", "", "", "");
    store.SaveToFile();
    EXPECT_EQ(Listing(), (std::vector<std::string>{".mnemova-2-0.tmp", "list.vqz"}));
    ::close(inUse);
}

}  // namespace
