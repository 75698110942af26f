// Any bytes form a record file: loading must not fail or misbehave, and
// saving then loading again must give back the same records.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FichierGest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = [] {
        char dir[] = "/tmp/mnemova-fuzz-XXXXXX";
        if (!::mkdtemp(dir)) std::abort();
        return std::string(dir) + "/f.vqz";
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
