#include "SysFile.h"

#include <string>
#include <string_view>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#endif

namespace sysfile {
namespace {

constexpr std::intptr_t kNoHandle = -1;

// Temporary files are ".mnemova-<process>-<n>.tmp" beside their target, so
// that a save can find those that a killed process left behind.
constexpr std::string_view kTempPrefix = ".mnemova-";
constexpr std::string_view kTempSuffix = ".tmp";

std::string TempName(unsigned long process, unsigned attempt) {
    return std::string(kTempPrefix) + std::to_string(process) + "-" + std::to_string(attempt) +
           std::string(kTempSuffix);
}

#ifdef _WIN32

[[noreturn]] void Fail(int err) { throw ErrorOf(err); }
int LastError() { return static_cast<int>(GetLastError()); }
[[noreturn]] void FailLast() { Fail(LastError()); }

// The UTF-16 form of a UTF-8 name, for the wide calls: 0, or the conversion's
// error for bytes that are not UTF-8, which would otherwise turn into U+FFFD
// and name another file.
int ToWide(const std::string& utf8, std::wstring& wide) {
    wide.clear();
    if (utf8.empty()) return 0;
    const int size = static_cast<int>(utf8.size());
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (n == 0) return LastError();
    wide.resize(static_cast<std::size_t>(n));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), n);
    return 0;
}

std::wstring WideOrFail(const std::string& utf8) {
    std::wstring wide;
    if (const int err = ToWide(utf8, wide)) Fail(err);
    return wide;
}

HANDLE H(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    if (slash == std::string::npos) return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

int SysCreate(const std::string& path, std::intptr_t& handle) {
    std::wstring name;
    if (const int err = ToWide(path, name)) return err;
    HANDLE h =
        CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    handle = reinterpret_cast<std::intptr_t>(h);
    return 0;
}

int SysWrite(std::intptr_t handle, const char* data, std::size_t n, std::size_t& written) {
    const DWORD chunk = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
    DWORD put = 0;
    if (!WriteFile(H(handle), data, chunk, &put, nullptr)) return LastError();
    written = put;
    return 0;
}

int SysFlush(std::intptr_t handle) { return FlushFileBuffers(H(handle)) ? 0 : LastError(); }

int SysClose(std::intptr_t handle) { return CloseHandle(H(handle)) ? 0 : LastError(); }

int SysRename(const std::string& from, const std::string& to) {
    std::wstring source, target;
    if (const int err = ToWide(from, source)) return err;
    if (const int err = ToWide(to, target)) return err;
    const BOOL moved = MoveFileExW(source.c_str(), target.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    return moved ? 0 : LastError();
}

void RemoveFile(const std::string& path) {
    std::wstring name;
    if (ToWide(path, name) == 0) DeleteFileW(name.c_str());
}

// A temporary file in use is held open by its writer (see Replacer), and only
// a file that nobody holds can be opened without sharing: those were left by
// saves that never finished, and closing them removes them.
void RemoveLeftovers(const std::string& dir) {
    std::wstring folder;
    if (ToWide(dir, folder) != 0) return;
    folder += L"\\";
    const std::wstring pattern =
        folder + WideOrFail(std::string(kTempPrefix) + "*" + std::string(kTempSuffix));
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        HANDLE h = CreateFileW((folder + found.cFileName).c_str(), DELETE, 0, nullptr,
                               OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// The rename was written through; nothing more to make durable.
void SyncDirectory(const std::string&) {}

#else

[[noreturn]] void Fail(int err) { throw ErrorOf(err); }
[[noreturn]] void FailLast() { Fail(errno); }

int Fd(std::intptr_t h) { return static_cast<int>(h); }

std::string DirectoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int SysCreate(const std::string& path, std::intptr_t& handle) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    handle = fd;
    return 0;
}

int SysWrite(std::intptr_t handle, const char* data, std::size_t n, std::size_t& written) {
    for (;;) {
        const ssize_t put = ::write(Fd(handle), data, n);
        if (put >= 0) {
            written = static_cast<std::size_t>(put);
            return 0;
        }
        if (errno != EINTR) return errno;
    }
}

// The data and what it takes to read it back (the size); the times may wait.
int SysFlush(std::intptr_t handle) { return ::fdatasync(Fd(handle)) == 0 ? 0 : errno; }

// The descriptor is gone whatever close says; retrying could close another.
int SysClose(std::intptr_t handle) { return ::close(Fd(handle)) == 0 ? 0 : errno; }

int SysRename(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }

// A temporary file in use is locked by its writer (see Replacer); one that
// can be locked was left by a process that died while saving.
void RemoveLeftovers(const std::string& dir) {
    DIR* folder = ::opendir(dir.c_str());
    if (folder == nullptr) return;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) continue;
        const std::string path = dir + "/" + std::string(name);
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(folder);
}

// Makes the rename itself durable; the data is already safe either way.
void SyncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

#endif

constexpr ReplaceCalls kSystemCalls = {SysCreate, SysWrite, SysFlush, SysClose, SysRename};
constinit const ReplaceCalls* activeCalls = &kSystemCalls;

}  // namespace

#ifdef _WIN32

// Windows error codes are the record-file codes themselves, but for a full
// disk, which is the record files' own code 101.
EInOutError ErrorOf(int err) {
    if (err == ERROR_DISK_FULL || err == ERROR_HANDLE_DISK_FULL) return EInOutError(101);
    return EInOutError(err);
}

FileIdentity IdentityOf(const std::string& path) {
    std::wstring name;
    if (ToWide(path, name) != 0) return {};
    HANDLE h = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info;
    FileIdentity id;
    if (GetFileInformationByHandle(h, &info)) {
        id.exists = true;
        id.volume = info.dwVolumeSerialNumber;
        id.index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }
    CloseHandle(h);
    return id;
}

// A handle that shares nothing: a second program is refused with a sharing
// violation for as long as this one holds it, and Windows lets go of it
// however the program ends.
FolderLock::FolderLock(const std::string& path) : handle_(kNoHandle) {
    std::wstring name;
    if ((error_ = ToWide(path, name)) != 0) return;
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error_ = LastError();
        state_ = error_ == ERROR_SHARING_VIOLATION || error_ == ERROR_LOCK_VIOLATION ? State::HeldElsewhere
                                                                                        : State::Unavailable;
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    state_ = State::Taken;
}

FolderLock::~FolderLock() {
    if (handle_ != kNoHandle) CloseHandle(H(handle_));
}

int Appender::CutBack() {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size_);
    if (!SetFilePointerEx(H(handle_), at, nullptr, FILE_BEGIN) || !SetEndOfFile(H(handle_))) return LastError();
    return 0;
}

#else

// Linux errors take the messages of the record-file codes they stand for;
// any other keeps its own number with the generic message.
EInOutError ErrorOf(int err) {
    switch (err) {
        case ENOENT:
            return EInOutError(2);
        case ENAMETOOLONG:
        case EINVAL:
        case ENOTDIR:
        case ELOOP:
        case EILSEQ:
            return EInOutError(3);
        case EMFILE:
        case ENFILE:
            return EInOutError(4);
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY:
            return EInOutError(5);
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return EInOutError(101);
        default:
            return EInOutError(err, "Erreur E/S " + std::to_string(err));
    }
}

FileIdentity IdentityOf(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return {};
    return {true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// flock belongs to the open file, not to the process: the system lets go of
// it however the program ends, so a killed program leaves no stale lock.
FolderLock::FolderLock(const std::string& path) : handle_(kNoHandle) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error_ = errno;
        state_ = error_ == EWOULDBLOCK ? State::HeldElsewhere : State::Unavailable;
        ::close(fd);
        return;
    }
    handle_ = fd;
    state_ = State::Taken;
}

FolderLock::~FolderLock() {
    if (handle_ != kNoHandle) ::close(Fd(handle_));
}

int Appender::CutBack() {
    if (::ftruncate(Fd(handle_), static_cast<off_t>(size_)) != 0) return errno;
    if (::lseek(Fd(handle_), static_cast<off_t>(size_), SEEK_SET) < 0) return errno;
    return 0;
}

#endif


#ifdef _WIN32

bool IsFile(const std::string& path) {
    std::wstring name;
    if (ToWide(path, name) != 0) return false;
    const DWORD attr = GetFileAttributesW(name.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

Reader::Reader(const std::string& path) {
    HANDLE h = CreateFileW(WideOrFail(path).c_str(), GENERIC_READ | GENERIC_WRITE,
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

Replacer::Replacer(const std::string& path)
    : calls_(*activeCalls), target_(path), handle_(kNoHandle), inUse_(kNoHandle) {
    const std::wstring target = WideOrFail(target_);
    // A read-only target refuses the save before anything is written. Windows
    // itself would refuse it below and at the rename; Wine, run by root, at
    // neither.
    const DWORD attr = GetFileAttributesW(target.c_str());
    if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY)) {
        Fail(ERROR_ACCESS_DENIED);
    }
    // A target that may not be written refuses the save, as it would in place.
    HANDLE probe = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        const int err = LastError();
        if (err != ERROR_FILE_NOT_FOUND) Fail(err);
    } else {
        CloseHandle(probe);
    }
    const std::string dir = DirectoryOf(target_);
    RemoveLeftovers(dir);
    for (unsigned attempt = 0;; ++attempt) {
        temp_ = dir + "\\" + TempName(GetCurrentProcessId(), attempt);
        std::intptr_t h = kNoHandle;
        const int err = calls_.create(temp_, h);
        if (err == 0) {
            handle_ = h;
            MarkInUse();
            return;
        }
        temp_.clear();
        if ((err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) || attempt > 100) Fail(err);
    }
}

// The writing handle keeps other saves from removing the temporary file until
// it is closed; this second handle, which reads and shares everything, keeps
// them off from then until the rename, which it lets through. Always true:
// with the writing handle open, no other save can have removed the file.
bool Replacer::MarkInUse() {
    std::wstring name;
    if (ToWide(temp_, name) != 0) return true;
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) inUse_ = reinterpret_cast<std::intptr_t>(h);
    return true;
}

void Replacer::Unmark() noexcept {
    if (inUse_ != kNoHandle) CloseHandle(H(inUse_));
    inUse_ = kNoHandle;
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

Replacer::Replacer(const std::string& path)
    : calls_(*activeCalls), target_(path), handle_(kNoHandle), inUse_(kNoHandle) {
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
    RemoveLeftovers(dir);
    for (unsigned attempt = 0;; ++attempt) {
        temp_ = dir + "/" + TempName(static_cast<unsigned long>(::getpid()), attempt);
        std::intptr_t h = kNoHandle;
        const int err = calls_.create(temp_, h);
        if (err == 0) {
            handle_ = h;
            if (MarkInUse()) break;
            Discard();  // another save took it for a leftover before it was marked
            continue;
        }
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

// Locks the temporary file through a descriptor of its own, held until the
// file is renamed or removed, so that other saves leave it alone. False when
// another save removed it as a leftover in the moment before.
bool Replacer::MarkInUse() {
    const int fd = ::open(temp_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno != ENOENT;  // unreadable: saved all the same, unmarked
    struct stat st;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool taken = errno == EWOULDBLOCK;
        ::close(fd);
        return !taken;
    }
    if (::fstat(fd, &st) == 0 && st.st_nlink == 0) {
        ::close(fd);
        return false;
    }
    inUse_ = fd;
    return true;
}

void Replacer::Unmark() noexcept {
    if (inUse_ != kNoHandle) ::close(Fd(inUse_));
    inUse_ = kNoHandle;
}

#endif

// Saving is the same on every system once the temporary file exists.

Replacer::~Replacer() { Discard(); }

void Replacer::Discard() noexcept {
    if (handle_ != kNoHandle) calls_.close(handle_);
    handle_ = kNoHandle;
    if (!temp_.empty()) RemoveFile(temp_);
    temp_.clear();
    Unmark();
}

void Replacer::Write(const char* data, std::size_t n) {
    while (n > 0) {
        std::size_t put = 0;
        if (const int err = calls_.write(handle_, data, n, put)) Fail(err);
        if (put == 0) throw EInOutError(101);
        data += put;
        n -= put;
        written_ += put;
    }
    StartWriteBack();
}

// A writer that hands over its bytes in blocks gets each block on its way to
// the disk while it makes the next, so that the flush at the commit has less
// left to wait for. Only a hint: it fails nothing, and a test's own file calls
// (whose handles may be of their own) are left alone.
void Replacer::StartWriteBack() {
#ifdef __linux__
    constexpr std::uint64_t kChunk = 1 << 20;
    if (&calls_ != &kSystemCalls || written_ - writeBackStarted_ < kChunk) return;
    ::sync_file_range(Fd(handle_), static_cast<off_t>(writeBackStarted_),
                      static_cast<off_t>(written_ - writeBackStarted_), SYNC_FILE_RANGE_WRITE);
    writeBackStarted_ = written_;
#endif
}

void Replacer::Commit() {
    if (const int err = calls_.flush(handle_)) Fail(err);
    const std::intptr_t h = handle_;
    handle_ = kNoHandle;
    if (const int err = calls_.close(h)) Fail(err);
    if (const int err = calls_.rename(temp_, target_)) Fail(err);
    temp_.clear();
    Unmark();
    SyncDirectory(DirectoryOf(target_));
}

// The table in use at each call, since an appender lives as long as the program.
Appender::Appender(const std::string& path) : handle_(kNoHandle) {
    if (const int err = activeCalls->create(path, handle_)) Fail(err);
    // The file's name must outlive a power cut as its contents do.
    SyncDirectory(DirectoryOf(path));
}

Appender::~Appender() {
    if (handle_ != kNoHandle) activeCalls->close(handle_);
}

void Appender::Append(const char* data, std::size_t n) {
    // A failed append may have left part of itself behind; the next one
    // starts where the last whole one ended.
    if (broken_) {
        if (const int err = CutBack()) Fail(err);
        broken_ = false;
    }
    const std::size_t total = n;
    int err = 0;
    while (n > 0 && err == 0) {
        std::size_t put = 0;
        err = activeCalls->write(handle_, data, n, put);
        if (err == 0 && put == 0) err = -1;
        data += put;
        n -= put;
    }
    if (err == 0) err = activeCalls->flush(handle_);
    if (err != 0) {
        broken_ = CutBack() != 0;
        if (err == -1) throw EInOutError(101);
        Fail(err);
    }
    size_ += total;
}

const ReplaceCalls& SystemReplaceCalls() { return kSystemCalls; }

const ReplaceCalls& UseReplaceCalls(const ReplaceCalls& calls) {
    const ReplaceCalls& previous = *activeCalls;
    activeCalls = &calls;
    return previous;
}

}  // namespace sysfile
