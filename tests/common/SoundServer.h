// A sound server as a desktop has it, of the test's own: PulseAudio with a
// null sink, whose monitor a recording listens to. Programs of the test
// reach it through PULSE_SERVER.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace sound {

inline bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        if (::access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Starts `argv` with its standard output on a pipe (or /dev/null); -1 on failure.
inline pid_t Spawn(const std::vector<std::string>& argv, int* output) {
    int fds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output != nullptr) {
        if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int err = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (output != nullptr) {
        ::close(fds[1]);
        *output = err == 0 ? fds[0] : -1;
        if (err != 0) ::close(fds[0]);
    }
    return err == 0 ? pid : -1;
}

inline void Stop(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// PulseAudio on a folder of its own, with a null sink "mnemova", or with no
// output device at all. As root too, which a desktop is not, but which
// PulseAudio allows outside --system.
class Server {
public:
    explicit Server(bool withSink = true) {
        if (!OnPath("pulseaudio")) {
            problem_ = "pulseaudio is not installed";
            return;
        }
        char pattern[] = "/tmp/mnemova-sound-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            problem_ = std::string("no folder for the server: ") + std::strerror(errno);
            return;
        }
        dir_ = pattern;
        socket_ = dir_ + "/native";
        std::vector<std::string> argv = {
            "env",
            "HOME=" + dir_,
            "XDG_RUNTIME_DIR=" + dir_,
            "XDG_CONFIG_HOME=" + dir_,
            "pulseaudio",
            "--daemonize=no",
            "--system=false",
            "--exit-idle-time=-1",
            "-n",
            "--disable-shm=yes",
            "--use-pid-file=no",
            "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_};
        if (withSink) argv.push_back("--load=module-null-sink sink_name=mnemova");
        pid_ = Spawn(argv, nullptr);
        if (pid_ <= 0) {
            problem_ = "pulseaudio did not start";
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!Answers()) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                problem_ = "pulseaudio stopped at start";
                return;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                problem_ = "pulseaudio did not open its socket within 10 s";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~Server() {
        Stop(pid_);
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Why there is no server, or empty.
    const std::string& Problem() const { return problem_; }
    // What PULSE_SERVER names it by.
    std::string Address() const { return "unix:" + socket_; }

private:
    bool Answers() const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
        const bool ok =
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return ok;
    }

    std::string problem_;
    std::string dir_;
    std::string socket_;
    pid_t pid_ = 0;
};

// What the null sink plays, as parec records it from its monitor: mono,
// 16 bits, at `rate` samples a second.
class Recording {
public:
    explicit Recording(int rate) : rate_(rate) {
        pid_ = Spawn({"parec", "--device=mnemova.monitor", "--format=s16le", "--channels=1",
                      "--rate=" + std::to_string(rate), "--latency-msec=20", "--raw"},
                     &fd_);
        if (fd_ >= 0) ::fcntl(fd_, F_SETFL, O_NONBLOCK);
    }
    ~Recording() {
        Stop(pid_);
        if (fd_ >= 0) ::close(fd_);
    }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // Takes in what has arrived; the samples so far.
    const std::vector<std::int16_t>& Pump() {
        char buffer[65536];
        for (ssize_t n; fd_ >= 0 && (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            bytes_.append(buffer, static_cast<std::size_t>(n));
        }
        samples_.resize(bytes_.size() / 2);
        // An empty vector's data() may be null, which memcpy may not be given.
        if (!samples_.empty()) std::memcpy(samples_.data(), bytes_.data(), samples_.size() * 2);
        return samples_;
    }
    void Clear() {
        Pump();
        bytes_.erase(0, samples_.size() * 2);
        samples_.clear();
    }
    int Rate() const { return rate_; }

private:
    int rate_;
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string bytes_;
    std::vector<std::int16_t> samples_;
};

// The span from the first to the last sample that is not silence, in
// samples; 0 when all is silence.
inline std::size_t VoicedSpan(const std::vector<std::int16_t>& samples, int silence = 300) {
    std::size_t first = samples.size(), last = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > silence) {
            if (first == samples.size()) first = i;
            last = i;
        }
    }
    return first == samples.size() ? 0 : last - first + 1;
}

// Samples of silence after the last sound; all of them when there was none.
inline std::size_t SilenceAtEnd(const std::vector<std::int16_t>& samples, int silence = 300) {
    std::size_t n = 0;
    for (auto it = samples.rbegin(); it != samples.rend() && std::abs(*it) <= silence; ++it) ++n;
    return n;
}

}  // namespace sound
