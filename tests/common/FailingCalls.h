// Puts itself in place of the system's file calls for its lifetime, so that
// every write, or every flush, fails with one error: the journal's appends and
// the saves alike, as on a disk that has filled up or gone bad.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "SysFile.h"

class FailingCalls {
public:
    // `write` true: each write puts half of its bytes down and fails; false: each flush fails.
    FailingCalls(bool write, int error) : previous_(sysfile::UseReplaceCalls(kTable)) {
        failWrite_ = write;
        error_ = error;
    }
    ~FailingCalls() { sysfile::UseReplaceCalls(previous_); }
    FailingCalls(const FailingCalls&) = delete;
    FailingCalls& operator=(const FailingCalls&) = delete;

private:
    static const sysfile::ReplaceCalls& System() { return sysfile::SystemReplaceCalls(); }
    static int Write(std::intptr_t h, const char* data, std::size_t n, std::size_t& written) {
        if (!failWrite_) return System().write(h, data, n, written);
        System().write(h, data, n / 2, written);
        return error_;
    }
    static int Flush(std::intptr_t h) { return failWrite_ ? System().flush(h) : error_; }
    static int Create(const std::string& path, std::intptr_t& h) { return System().create(path, h); }
    static int Close(std::intptr_t h) { return System().close(h); }
    static int Rename(const std::string& from, const std::string& to) { return System().rename(from, to); }

    static constexpr sysfile::ReplaceCalls kTable = {Create, Write, Flush, Close, Rename};
    static inline bool failWrite_ = false;
    static inline int error_ = 0;
    const sysfile::ReplaceCalls& previous_;
};
