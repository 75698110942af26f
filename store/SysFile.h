// The operating system's file calls behind the record files. Every failure is
// thrown as EInOutError with the record-file code and message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "FichierGest.h"

namespace sysfile {

// The record-file failure for a system error code (errno, or GetLastError on
// Windows): the codes with a message of their own take it.
EInOutError ErrorOf(int err);

// Where a file lies on its disk. Every save puts a new file in the target's
// place, so a file that still has the identity it had was not saved since.
struct FileIdentity {
    bool exists = false;
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentityOf(const std::string& path);

// An exclusive lock on the file `path`, created if need be, held for as long
// as this object lives and released by the system however the process ends.
class FolderLock {
public:
    enum class State { Taken, HeldElsewhere, Unavailable };
    explicit FolderLock(const std::string& path);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    State Lock() const { return state_; }
    // The system's error code when the lock is not taken.
    int Error() const { return error_; }

private:
    std::intptr_t handle_;
    State state_ = State::Unavailable;
    int error_ = 0;
};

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

// The calls by which a file is replaced, one table for every system. Each
// returns 0 or the system's error code (errno, or GetLastError on Windows).
// Every save goes through the table in use, so that a test can put in its own
// and make any one call fail.
struct ReplaceCalls {
    // Creates the file `path`, which must not exist yet, for reading and writing.
    int (*create)(const std::string& path, std::intptr_t& handle);
    // Writes at most `n` bytes and says in `written` how many it wrote.
    int (*write)(std::intptr_t handle, const char* data, std::size_t n, std::size_t& written);
    // Makes what was written durable on the disk.
    int (*flush)(std::intptr_t handle);
    // Releases the handle, also when it reports a failure.
    int (*close)(std::intptr_t handle);
    // Puts the file `from` in the place of `to`, replacing it.
    int (*rename)(const std::string& from, const std::string& to);
};

// The operating system's own calls.
const ReplaceCalls& SystemReplaceCalls();
// Makes later saves go through `calls`, which must outlive them; returns the
// table in use before.
const ReplaceCalls& UseReplaceCalls(const ReplaceCalls& calls);

// A new file that only grows at its end, each append on the disk before it
// returns; the create, write, flush and close calls are those of the table
// in use at each call. A failed append is cut off again, so the file ends with whole
// appends only.
class Appender {
public:
    // Fails when `path` exists.
    explicit Appender(const std::string& path);
    ~Appender();
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;

    void Append(const char* data, std::size_t n);

private:
    int CutBack();

    std::intptr_t handle_;
    std::uint64_t size_ = 0;
    bool broken_ = false;
};

// Replaces a file whole: the bytes go to a temporary file beside the target,
// which is flushed and renamed over the target only once everything is
// written. Until Commit succeeds the target keeps its old bytes; a writer
// destroyed without a commit removes its temporary file, and one whose
// process was killed leaves it to the next save in that folder to remove.
class Replacer {
public:
    explicit Replacer(const std::string& path);
    ~Replacer();
    Replacer(const Replacer&) = delete;
    Replacer& operator=(const Replacer&) = delete;

    void Write(const char* data, std::size_t n);
    void Commit();

private:
    bool MarkInUse();
    void Unmark() noexcept;
    void Discard() noexcept;

    void StartWriteBack();

    const ReplaceCalls& calls_;
    std::string target_;
    std::string temp_;
    std::intptr_t handle_;
    // Marks the temporary file as in use for as long as this writer lives.
    std::intptr_t inUse_;
    // Bytes written so far, and how many of them the disk was asked to take.
    std::uint64_t written_ = 0;
    std::uint64_t writeBackStarted_ = 0;
};

}  // namespace sysfile
