// A small disk for the tests of a full or read-only one (Linux, as root or
// with a user namespace that may mount).
#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

// A 1 MiB tmpfs on the folder "disk", mounted in a mount namespace of this
// process's own so that nobody else sees it.
class SmallDisk {
public:
    SmallDisk() {
        std::filesystem::create_directory("disk");
        if (::unshare(CLONE_NEWNS) != 0) {
            problem_ = std::string("no mount namespace of its own: ") + std::strerror(errno);
        } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            problem_ = std::string("cannot make mounts private: ") + std::strerror(errno);
        } else if (::mount("tmpfs", "disk", "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0) {
            problem_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        } else {
            path_ = std::filesystem::absolute("disk").string();
        }
    }
    ~SmallDisk() {
        if (!path_.empty()) ::umount2(path_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Why there is no disk, or empty.
    const std::string& Problem() const { return problem_; }
    bool MakeReadOnly() const {
        return ::mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::string problem_;
    std::string path_;
};
