// The folder's lock between processes on Windows: a handle that shares
// nothing refuses every other process for as long as its holder runs, and
// Windows lets go of it however the holder ends, so that neither an exit
// that skips every destructor nor TerminateProcess leaves the folder locked.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <functional>
#include <string>

#include "Journal.h"
#include "SysFile.h"
#include "TempDir.h"
#include "WindowsProcess.h"

namespace {

using State = sysfile::FolderLock::State;

std::wstring Holder() {
    const std::string path = LOCK_HOLDER;
    return {path.begin(), path.end()};
}

const std::wstring kLock(kLockFileName, kLockFileName + std::char_traits<char>::length(kLockFileName));

using WindowsLockTest = InTempDir;

TEST_F(WindowsLockTest, TheLockGoesWithItsHolderHoweverItEnds) {
    struct Case {
        const char* name;
        std::function<void(WindowsProcess&)> end;
        DWORD exitCode;
    };
    const Case cases[] = {
        {"an exit that closes nothing", [](WindowsProcess& p) { p.CloseInput(); }, 0},
        {"TerminateProcess", [](WindowsProcess& p) { p.Terminate(9); }, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowsProcess holder(Holder(), {kLock});
        ASSERT_EQ(holder.ReadLine(), "Taken");
        {
            // Refused in this process, and in another one.
            const sysfile::FolderLock here(kLockFileName);
            EXPECT_EQ(here.Lock(), State::HeldElsewhere);
            EXPECT_EQ(here.Error(), ERROR_SHARING_VIOLATION);
            WindowsProcess second(Holder(), {kLock});
            EXPECT_EQ(second.ReadLine(), "HeldElsewhere");
            second.CloseInput();
            EXPECT_EQ(second.Wait(), 0u);
        }
        c.end(holder);
        EXPECT_EQ(holder.Wait(), c.exitCode);
        const sysfile::FolderLock after(kLockFileName);
        EXPECT_EQ(after.Lock(), State::Taken) << "the lock outlived its holder";
    }
}

}  // namespace
