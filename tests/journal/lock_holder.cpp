// Takes the folder's lock FILE, says on its standard output whether it got it
// ("Taken", "HeldElsewhere" or "Unavailable"), and holds it until its standard
// input ends or it is killed. It then ends without letting go of the lock
// itself, so that only the system can release it.
//
//   lock_holder FILE
#include <cstdio>
#include <cstdlib>

#include "SysFile.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    // Never destroyed: the exit below runs no destructor.
    const auto* lock = new sysfile::FolderLock(argv[1]);
    using State = sysfile::FolderLock::State;
    const State state = lock->Lock();
    std::puts(state == State::Taken ? "Taken" : state == State::HeldElsewhere ? "HeldElsewhere" : "Unavailable");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    std::_Exit(0);
}
