// The records that tests write as one version of a list: the same keys each
// time, texts that tell the versions apart.
#pragma once

#include <string>

#include "FichierGest.h"

inline void AddVersion(TInfos& store, int records, int version) {
    const std::string tag = "v" + std::to_string(version) + " ";
    for (int i = 0; i < records; ++i) {
        const std::string n = std::to_string(i);
        store.Add("mot " + n, tag + "mot " + n, tag + "word " + n, version % 2 ? "note" : "", "");
    }
}
