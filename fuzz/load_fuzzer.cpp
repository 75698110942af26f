// Any bytes form a record file: loading must not fail or misbehave, and
// saving then loading again must give back the same records.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "FichierGest.h"

namespace {
std::string folder;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // In memory where possible: every save flushes to the disk, which would
    // make the disk, not the code, the measure of each run.
    static const std::string path = [] {
        char inMemory[] = "/dev/shm/mnemova-fuzz-XXXXXX";
        char onDisk[] = "/tmp/mnemova-fuzz-XXXXXX";
        const char* made = ::mkdtemp(inMemory);
        if (made == nullptr) made = ::mkdtemp(onDisk);
        if (made == nullptr) std::abort();
        folder = made;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        return folder + "/f.vqz";
    }();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    TInfos first(path);
    if (static_cast<std::size_t>(first.Count()) != size / kRecordSize) std::abort();
    first.SaveToFile();
    TInfos second(path);
    if (second.Count() != first.Count()) std::abort();
    while (first.Next() && second.Next()) {
        const TInfoPtr a = first.Current(), b = second.Current();
        if (a->Key() != b->Key() || a->Term1() != b->Term1() || a->Term2() != b->Term2() ||
            a->Comment() != b->Comment() || a->Extra() != b->Extra()) {
            std::abort();
        }
    }
    return 0;
}
