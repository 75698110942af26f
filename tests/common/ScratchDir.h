// A fresh working directory for one test: entered on creation, left and
// removed with everything in it on destruction.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

class ScratchDir {
public:
    explicit ScratchDir(const char* prefix = "mnemova")
        : previous_(std::filesystem::current_path()),
          path_(CreateUnique(std::filesystem::temp_directory_path(), prefix)) {
        std::filesystem::current_path(path_);
    }
    ~ScratchDir() {
        std::filesystem::current_path(previous_);
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }

private:
    // A folder of a random name that did not exist before: creating it is
    // what tells, so that two tests never share one. Works on every system.
    static std::filesystem::path CreateUnique(const std::filesystem::path& parent,
                                              const std::string& prefix) {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "-%08x", static_cast<unsigned>(random()));
            const std::filesystem::path path = parent / (prefix + suffix);
            if (std::filesystem::create_directory(path)) return path;
        }
        throw std::runtime_error("cannot create a scratch folder in " + parent.string());
    }

    std::filesystem::path previous_;
    std::filesystem::path path_;
};
