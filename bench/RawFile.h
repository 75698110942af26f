// The floors the benchmarks compare with: a file's bytes read and written raw,
// in 1 MiB blocks, with nothing of the program in between.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

inline constexpr std::size_t kRawBlock = 1 << 20;

// A scratch folder of the benchmark's own, made at the first call.
inline const std::string& ScratchFolder() {
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "mnemova-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    return dir;
}

// The floor of an append that must reach the disk: `bytes` appended to the
// open file `fd` and flushed with fdatasync, as the journal and the database
// flush theirs.
inline void RawAppendFlush(int fd, const std::string& bytes) {
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    ::fdatasync(fd);
}

// The whole file, read into memory once, before any timing.
inline std::string SlurpFile(const std::string& path) {
    std::string bytes(std::filesystem::file_size(path), '\0');
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (::read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
    ::close(fd);
    return bytes;
}

// Reads the file to its end through `buffer`; returns the bytes read.
inline std::size_t RawRead(const std::string& path, std::vector<char>& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    std::size_t total = 0;
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) total += static_cast<std::size_t>(got);
    ::close(fd);
    return total;
}

// Writes `bytes` over the file and flushes them to the disk.
inline void RawWriteFlush(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t n = std::min(kRawBlock, bytes.size() - done);
        if (::write(fd, bytes.data() + done, n) != static_cast<ssize_t>(n)) std::abort();
        done += n;
    }
    ::fsync(fd);
    ::close(fd);
}
