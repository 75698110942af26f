// A process saving a large list is killed at random moments: each time the
// file must hold exactly the old or exactly the new list, and at most one
// temporary file may be left, which the next save removes.
//
// MNEMOVA_KILLS sets the number of kills (20 by default) and MNEMOVA_KILL_SEED
// the random seed, which every run prints.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FichierGest.h"
#include "Process.h"
#include "TempDir.h"

namespace {

constexpr int kRecords = 100000;

unsigned long FromEnvironment(const char* name, unsigned long fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::strtoul(value, nullptr, 10) : fallback;
}

// The whole file, read in one go: it is 127 MB.
std::string ReadAll(const char* path) {
    std::string bytes;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    struct stat st;
    if (::fstat(fd, &st) == 0) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        bytes.resize(done);
    }
    ::close(fd);
    return bytes;
}

using Clock = std::chrono::steady_clock;

// Runs the driver to save `version` of the list; kills it after `delay`
// unless it is done. True when it finished its save.
bool Save(int version, Clock::duration delay = Clock::duration::max()) {
    Process driver({STORE_DRIVER, "list.vqz", std::to_string(kRecords), std::to_string(version)});
    if (delay != Clock::duration::max()) {
        std::this_thread::sleep_for(delay);
        driver.Kill();
    }
    return driver.Finish() && driver.exitCode == 0;
}

using KillTest = InTempDir;

TEST_F(KillTest, AKilledSaveLeavesTheOldOrTheNewFileWhole) {
    const auto kills = static_cast<int>(FromEnvironment("MNEMOVA_KILLS", 20));
    const auto seed =
        static_cast<std::uint32_t>(FromEnvironment("MNEMOVA_KILL_SEED", std::random_device{}()));
    std::cout << "kills " << kills << ", MNEMOVA_KILL_SEED=" << seed << std::endl;
    std::mt19937 random(seed);

    // The two versions, saved whole; the slower save sets the span of the kills.
    std::string versions[2];
    Clock::duration span{};
    for (int v : {1, 0}) {
        const auto start = Clock::now();
        ASSERT_TRUE(Save(v));
        span = std::max(span, Clock::now() - start);
        versions[v] = ReadAll("list.vqz");
        ASSERT_EQ(versions[v].size(), std::size_t{kRecords} * kRecordSize);
    }
    ASSERT_NE(versions[0], versions[1]);
    std::uniform_int_distribution<long long> moment(
        0, std::chrono::duration_cast<std::chrono::microseconds>(span).count());

    int onDisk = 0, oldKept = 0, newWhole = 0, finished = 0, leftovers = 0;
    for (int i = 0; i < kills; ++i) {
        const int next = 1 - onDisk;
        const std::chrono::microseconds delay(moment(random));
        finished += Save(next, delay) ? 1 : 0;
        const std::string bytes = ReadAll("list.vqz");
        if (bytes == versions[next]) {
            onDisk = next;
            ++newWhole;
        } else if (bytes == versions[onDisk]) {
            ++oldKept;
        } else {
            FAIL() << "kill " << i << " after " << delay.count() << " us left a file of "
                   << bytes.size() << " bytes that is neither version";
        }
        std::vector<std::string> names = Listing();
        std::erase(names, "list.vqz");
        ASSERT_LE(names.size(), 1u)
            << "kill " << i << " left " << names.size() << " temporary files";
        if (!names.empty()) {
            ++leftovers;
            EXPECT_TRUE(names[0].starts_with(".mnemova-") && names[0].ends_with(".tmp"))
                << names[0];
        }
    }
    std::cout << oldKept << " times the old list, " << newWhole << " times the new one, "
              << leftovers << " temporary files left, " << finished
              << " saves finished before the kill; kills within "
              << std::chrono::duration_cast<std::chrono::milliseconds>(span).count() << " ms"
              << std::endl;

    ASSERT_TRUE(Save(1 - onDisk));
    EXPECT_EQ(ReadAll("list.vqz"), versions[1 - onDisk]);
    EXPECT_EQ(Listing(), std::vector<std::string>{"list.vqz"});
}

}  // namespace
