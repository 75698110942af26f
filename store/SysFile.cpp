#include "SysFile.h"

#include <string>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace sysfile {
namespace {

constexpr std::intptr_t kNoHandle = -1;

#ifdef _WIN32

// Windows error codes are the record-file codes themselves.
[[noreturn]] void Fail(DWORD err) { throw EInOutError(static_cast<int>(err)); }
[[noreturn]] void FailLast() { Fail(GetLastError()); }

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

HANDLE H(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

#else

// Linux errors take the messages of the record-file codes they stand for;
// any other keeps its own number with the generic message.
[[noreturn]] void Fail(int err) {
    switch (err) {
        case ENOENT:
            throw EInOutError(2);
        case ENAMETOOLONG:
        case EINVAL:
        case ENOTDIR:
        case ELOOP:
        case EILSEQ:
            throw EInOutError(3);
        case EMFILE:
        case ENFILE:
            throw EInOutError(4);
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            throw EInOutError(5);
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            throw EInOutError(101);
        default:
            throw EInOutError(err, "Erreur E/S " + std::to_string(err));
    }
}
[[noreturn]] void FailLast() { Fail(errno); }

int Fd(std::intptr_t h) { return static_cast<int>(h); }

#endif

}  // namespace

#ifdef _WIN32

bool IsFile(const std::string& path) {
    const DWORD attr = GetFileAttributesW(Wide(path).c_str());
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

Reader::Reader(const std::string& path) {
    HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) FailLast();
    handle_ = reinterpret_cast<std::intptr_t>(h);
}

Reader::~Reader() {
    if (handle_ != kNoHandle) CloseHandle(H(handle_));
}

std::uint64_t Reader::Size() const {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(H(handle_), &size)) FailLast();
    return static_cast<std::uint64_t>(size.QuadPart);
}

void Reader::ReadExact(char* buffer, std::size_t n) {
    while (n > 0) {
        const DWORD chunk = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
        DWORD got = 0;
        if (!ReadFile(H(handle_), buffer, chunk, &got, nullptr)) FailLast();
        if (got == 0) throw EInOutError(100);
        buffer += got;
        n -= got;
    }
}

void Reader::Close() {
    HANDLE h = H(handle_);
    handle_ = kNoHandle;
    if (!CloseHandle(h)) FailLast();
}

Replacer::Replacer(const std::string& path) : target_(path), handle_(kNoHandle) {
    const std::wstring target = Wide(target_);
    // A target that may not be written refuses the save, as it would in place.
    HANDLE probe = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        if (err != ERROR_FILE_NOT_FOUND) Fail(err);
    } else {
        CloseHandle(probe);
    }
    temp_ = target_ + ".~" + std::to_string(GetCurrentProcessId()) + ".tmp";
    HANDLE h = CreateFileW(Wide(temp_).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) FailLast();
    handle_ = reinterpret_cast<std::intptr_t>(h);
}

Replacer::~Replacer() { Discard(); }

void Replacer::Discard() noexcept {
    if (temp_.empty()) return;
    if (handle_ != kNoHandle) CloseHandle(H(handle_));
    handle_ = kNoHandle;
    DeleteFileW(Wide(temp_).c_str());
    temp_.clear();
}

void Replacer::Write(const char* data, std::size_t n) {
    while (n > 0) {
        const DWORD chunk = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
        DWORD put = 0;
        if (!WriteFile(H(handle_), data, chunk, &put, nullptr)) FailLast();
        if (put == 0) throw EInOutError(101);
        data += put;
        n -= put;
    }
}

void Replacer::Commit() {
    if (!FlushFileBuffers(H(handle_))) FailLast();
    HANDLE h = H(handle_);
    handle_ = kNoHandle;
    if (!CloseHandle(h)) FailLast();
    if (!MoveFileExW(Wide(temp_).c_str(), Wide(target_).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        FailLast();
    }
    temp_.clear();
}

#else

bool IsFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

Reader::Reader(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) FailLast();
    handle_ = fd;
}

Reader::~Reader() {
    if (handle_ != kNoHandle) ::close(Fd(handle_));
}

std::uint64_t Reader::Size() const {
    struct stat st;
    if (::fstat(Fd(handle_), &st) != 0) FailLast();
    return static_cast<std::uint64_t>(st.st_size);
}

void Reader::ReadExact(char* buffer, std::size_t n) {
    while (n > 0) {
        const ssize_t got = ::read(Fd(handle_), buffer, n);
        if (got < 0) {
            if (errno == EINTR) continue;
            FailLast();
        }
        if (got == 0) throw EInOutError(100);
        buffer += got;
        n -= static_cast<std::size_t>(got);
    }
}

void Reader::Close() {
    const int fd = Fd(handle_);
    handle_ = kNoHandle;
    if (::close(fd) != 0) FailLast();
}

namespace {

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

Replacer::Replacer(const std::string& path) : target_(path), handle_(kNoHandle) {
    // Saving through a symbolic link updates the file it points to.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        target_ = real;
        std::free(real);
    }
    struct stat st;
    const bool exists = ::stat(target_.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode)) Fail(EISDIR);
        // A target that may not be written refuses the save, as it would in place.
        const int probe = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        if (probe < 0) FailLast();
        ::close(probe);
    }
    const std::string dir = DirectoryOf(target_);
    for (unsigned attempt = 0;; ++attempt) {
        temp_ = dir + "/.mnemova-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) +
                ".tmp";
        const int fd = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            handle_ = fd;
            break;
        }
        const int err = errno;
        temp_.clear();
        if (err != EEXIST || attempt > 100) Fail(err == ENOENT ? ENOTDIR : err);
    }
    if (exists) {
        // The new file takes the place of the old one with its owner and mode.
        // Only a privileged user may give a file away; anyone else keeps it.
        const int chowned = ::fchown(Fd(handle_), st.st_uid, st.st_gid);
        static_cast<void>(chowned);
        if (::fchmod(Fd(handle_), st.st_mode & 07777) != 0) {
            const int err = errno;
            Discard();
            Fail(err);
        }
    }
}

Replacer::~Replacer() { Discard(); }

void Replacer::Discard() noexcept {
    if (handle_ != kNoHandle) ::close(Fd(handle_));
    handle_ = kNoHandle;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

void Replacer::Write(const char* data, std::size_t n) {
    while (n > 0) {
        const ssize_t put = ::write(Fd(handle_), data, n);
        if (put < 0) {
            if (errno == EINTR) continue;
            FailLast();
        }
        if (put == 0) throw EInOutError(101);
        data += put;
        n -= static_cast<std::size_t>(put);
    }
}

void Replacer::Commit() {
    if (::fsync(Fd(handle_)) != 0) FailLast();
    const int fd = Fd(handle_);
    handle_ = kNoHandle;
    if (::close(fd) != 0) FailLast();
    if (::rename(temp_.c_str(), target_.c_str()) != 0) FailLast();
    temp_.clear();
    // Make the rename itself durable; the data is already safe either way.
    const int dirFd = ::open(DirectoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

#endif

}  // namespace sysfile
