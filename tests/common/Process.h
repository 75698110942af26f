// Running a program from a test (the store driver, alone or under a tool that
// takes privileges away; the windows' tests as a program of their own), and
// stopping it with a signal.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

class Process {
public:
    // Starts `argv`; its standard output is kept for Finish.
    explicit Process(const std::vector<std::string>& argv) {
        int fds[2];
        // Close-on-exec, so that the program holds only its own copy of the write end.
        if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        const int err = ::posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        output_ = fds[0];
        if (err != 0) {
            ::close(output_);
            throw std::runtime_error("cannot start " + argv[0]);
        }
    }
    ~Process() {
        if (pid_ > 0) {
            Kill();
            Finish();
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    void Kill() const { ::kill(pid_, SIGKILL); }

    // Waits for the end; true when the program exited rather than was killed.
    bool Finish() {
        char buffer[4096];
        for (ssize_t n; (n = ::read(output_, buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno != EINTR) break;
            if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(output_);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = 0;
        exited = WIFEXITED(status);
        exitCode = exited ? WEXITSTATUS(status) : -1;
        return exited;
    }

    std::string output;
    bool exited = false;
    int exitCode = -1;

private:
    pid_t pid_ = 0;
    int output_ = -1;
};
