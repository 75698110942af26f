// A program that does what Mnemova does with a list when it saves: loads the
// file, replaces its records with one version of a list, and saves. Tests run
// it where the program itself cannot go: without some privilege, or to be
// killed halfway.
//
//   store_driver FILE RECORDS VERSION
//
// Exits 0 when saved; on a record-file failure prints "CODE MESSAGE" and exits 1.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FichierGest.h"
#include "Versions.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FILE RECORDS VERSION\n", argv[0]);
        return 2;
    }
    try {
        TInfos store(argv[1]);
        store.Clear();
        AddVersion(store, std::atoi(argv[2]), std::atoi(argv[3]));
        store.SaveToFile();
    } catch (const EInOutError& e) {
        std::printf("%d %s\n", e.ErrorCode(), e.what());
        return 1;
    }
    return 0;
}
