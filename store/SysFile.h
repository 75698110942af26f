// The operating system's file calls behind the record files. Every failure is
// thrown as EInOutError with the record-file code and message.
#pragma once

#include <cstdint>
#include <string>

#include "FichierGest.h"

namespace sysfile {

// True when `path` names an existing file that is not a directory.
bool IsFile(const std::string& path);

// An existing file opened for reading and writing without truncation, with
// other programs free to read and write it meanwhile.
class Reader {
public:
    explicit Reader(const std::string& path);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    std::uint64_t Size() const;
    // Reads exactly `n` bytes; fewer is the short-read failure (code 100).
    void ReadExact(char* buffer, std::size_t n);
    void Close();

private:
    std::intptr_t handle_;
};

// Replaces a file whole: the bytes go to a temporary file beside the target,
// which is flushed and renamed over the target only once everything is
// written. Until Commit succeeds the target keeps its old bytes; a writer
// destroyed without a commit removes its temporary file.
class Replacer {
public:
    explicit Replacer(const std::string& path);
    ~Replacer();
    Replacer(const Replacer&) = delete;
    Replacer& operator=(const Replacer&) = delete;

    void Write(const char* data, std::size_t n);
    void Commit();

private:
    void Discard() noexcept;

    std::string target_;
    std::string temp_;
    std::intptr_t handle_;
};

}  // namespace sysfile
