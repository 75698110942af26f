// Saves on a real disk that fills up or turns read-only, and into a
// read-only file by a root that may not override permissions. Each test skips,
// saying why, where the machine cannot set up its case.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FichierGest.h"
#include "IOErrors.h"
#include "Process.h"
#include "TempDir.h"
#include "SmallDisk.h"
#include "Versions.h"

namespace {

std::vector<std::string> Names(const char* dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    return names;
}

using SystemFaultTest = InTempDir;

TEST_F(SystemFaultTest, AFullDiskThenAReadOnlyOneKeepTheOldFile) {
    SmallDisk disk;
    if (!disk.Problem().empty()) GTEST_SKIP() << disk.Problem();
    const std::vector<std::string> onlyTheList = {"list.vqz"};

    TInfos store("disk/list.vqz");
    AddVersion(store, 100, 1);
    store.SaveToFile();
    const std::string before = ReadBytes("disk/list.vqz");
    // 1000 records (1.2 MiB) do not fit.
    store.Clear();
    AddVersion(store, 1000, 2);
    store.Rewind();
    store.Next();
    const EInOutError full = CaughtIOError([&] { store.SaveToFile(); });
    EXPECT_EQ(full.ErrorCode(), 101);
    EXPECT_STREQ(full.what(), "Disque plein");
    EXPECT_EQ(ReadBytes("disk/list.vqz"), before);
    EXPECT_EQ(Names("disk"), onlyTheList);
    EXPECT_EQ(store.Count(), 1000);
    EXPECT_EQ(store.Position(), 1);

    // The failed save gave its space back: 600 records fit beside the old file.
    TInfos smaller("disk/list.vqz");
    smaller.Clear();
    AddVersion(smaller, 600, 3);
    smaller.SaveToFile();
    EXPECT_EQ(ReadBytes("disk/list.vqz").size(), 600u * kRecordSize);
    const std::string saved = ReadBytes("disk/list.vqz");

    ASSERT_TRUE(disk.MakeReadOnly()) << std::strerror(errno);
    const EInOutError readOnly = CaughtIOError([&] { smaller.SaveToFile(); });
    EXPECT_EQ(readOnly.ErrorCode(), 5);
    EXPECT_STREQ(readOnly.what(), "Accès au fichier refusé");
    EXPECT_EQ(ReadBytes("disk/list.vqz"), saved);
    EXPECT_EQ(Names("disk"), onlyTheList);
}

// The command that runs a program without the capability that lets root
// ignore permission bits, or an empty list with the reason in `problem`.
std::vector<std::string> WithoutOverride(std::string& problem) {
    if (::geteuid() != 0) return {"env"};  // permission bits hold already
    const std::vector<std::vector<std::string>> tools = {
        {"setpriv", "--bounding-set=-dac_override", "--inh-caps=-dac_override"},
        {"capsh", "--drop=cap_dac_override", "--"},
    };
    // Without the capability root may no longer write a file of mode 0400.
    std::ofstream("probe").close();
    ::chmod("probe", 0400);
    for (const auto& tool : tools) {
        std::vector<std::string> probe = tool;
        probe.insert(probe.end(), {"test", "-w", "probe"});
        try {
            Process p(probe);
            if (p.Finish() && p.exitCode == 1) {
                std::filesystem::remove("probe");
                return tool;
            }
        } catch (const std::exception&) {
        }
    }
    problem = "neither setpriv nor capsh can drop cap_dac_override here";
    return {};
}

TEST_F(SystemFaultTest, AReadOnlyFileRefusesASaveByAnyUser) {
    std::string problem;
    std::vector<std::string> command = WithoutOverride(problem);
    if (command.empty()) GTEST_SKIP() << problem;
    {
        TInfos store("ro.vqz");
        AddVersion(store, 3, 1);
        store.SaveToFile();
    }
    const std::string before = ReadBytes("ro.vqz");
    ASSERT_EQ(::chmod("ro.vqz", 0444), 0);

    command.insert(command.end(), {STORE_DRIVER, "ro.vqz", "5", "2"});
    Process driver(command);
    ASSERT_TRUE(driver.Finish());
    EXPECT_EQ(driver.exitCode, 1);
    EXPECT_EQ(driver.output, "5 Accès au fichier refusé\n");
    EXPECT_EQ(ReadBytes("ro.vqz"), before);
    EXPECT_EQ(Listing(), std::vector<std::string>{"ro.vqz"});
}

}  // namespace
