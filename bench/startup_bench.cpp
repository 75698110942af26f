// Start-up of the program on an X server, measured against a bare Qt program
// that shows a window of the same size with the same controls, in paired
// runs of one invocation. Needs DISPLAY (bench/startup.sh starts an Xvfb).
// Prints medians and ratios, and fails when a target is missed:
//   10,000-entry list selected: time to the window's mapping <= 1.15 x bare,
//                               resident set at the first idle <= 1.1 x bare
//   100,000-entry list: time <= 1.25 x (bare + one raw read of the list's file)
//
// Usage: startup_bench [rounds] (default 21, and one unmeasured warm-up round)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "FichierGest.h"
#include "Figures.h"
#include "Vocabulary.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The programs under test, built beside this one.
constexpr const char* kProgram = MNEMOVA_PROGRAM;
constexpr const char* kBare = MNEMOVA_BARE_WINDOW;
constexpr int kWindowWidth = 435;
constexpr auto kTimeout = std::chrono::seconds(30);

[[noreturn]] void Fail(const std::string& why) {
    std::fprintf(stderr, "startup_bench: %s\n", why.c_str());
    std::exit(2);
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A working folder whose only list, and so the one selected at start, holds
// `entries` pairs.
fs::path MakeFolder(const fs::path& parent, int entries) {
    const fs::path dir = parent / std::to_string(entries);
    fs::create_directories(dir);
    TInfos lists((dir / "listes.vqz").string());
    lists.Add("Vocabulaire", "Vocabulaire", "mots courants", "", "");
    lists.SaveToFile();
    TInfos list((dir / "Vocabulaire.vqz").string());
    std::mt19937 rng(42);
    for (int i = 0; i < entries; ++i) {
        const std::string first = Word(rng) + " " + std::to_string(i);
        list.Add(first, first, Word(rng) + " " + Word(rng), i % 3 == 0 ? Word(rng) : "", "");
    }
    list.SaveToFile();
    return dir;
}

// The floor's extra part for a large list: reading its file once, raw, in
// 1 MiB blocks.
double RawReadMs(const fs::path& file) {
    static std::vector<char> buffer(1 << 20);
    const auto start = Clock::now();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail("cannot read " + file.string());
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
    return Ms(Clock::now() - start);
}

// Time on a processor so far, in nanoseconds; -1 once the process is gone.
long long CpuNs(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    long long ns = -1;
    in >> ns;
    return ns;
}

// Asleep, waiting for an event, rather than running or waiting for a turn.
bool Sleeping(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto name = stat.rfind(')');  // the state follows the command's name
    return name != std::string::npos && name + 2 < stat.size() && stat[name + 2] == 'S';
}

long ResidentKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

struct Run {
    double ms = 0;      // from launch to the window's mapping
    double rssMiB = 0;  // at the first idle after that
};

class Display {
public:
    Display() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            Fail("no X server: set DISPLAY, or use bench/startup.sh");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    ~Display() { xcb_disconnect(connection_); }

    // Starts `program` in `dir` and measures it; the process is then killed,
    // so that nothing it would write at its end is written.
    Run Measure(const char* program, const fs::path& dir) {
        const auto start = Clock::now();
        const pid_t pid = ::fork();
        if (pid < 0) Fail("fork failed");
        if (pid == 0) {
            if (::chdir(dir.c_str()) != 0) ::_exit(127);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            ::execl(program, program, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const xcb_window_t window = WaitForMap(start, program);
        Run run;
        run.ms = Ms(Clock::now() - start);
        run.rssMiB = static_cast<double>(ResidentAtIdle(pid)) / 1024.0;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        WaitFor(XCB_DESTROY_NOTIFY, window, start);
        return run;
    }

private:
    // The first top-level window mapped after the launch, which must have the
    // main window's width.
    xcb_window_t WaitForMap(Clock::time_point start, const char* program) {
        for (;;) {
            xcb_generic_event_t* event = Next(start);
            if ((event->response_type & 0x7F) != XCB_MAP_NOTIFY) {
                std::free(event);
                continue;
            }
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            const xcb_window_t window = map->window;
            const bool overlay = map->override_redirect != 0;
            std::free(event);
            if (overlay) continue;
            xcb_get_geometry_reply_t* geometry =
                xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
            const int width = geometry != nullptr ? geometry->width : -1;
            std::free(geometry);
            if (width != kWindowWidth) {
                Fail(std::string(program) + " mapped a window " + std::to_string(width) +
                     " pixels wide first, not its main window");
            }
            return window;
        }
    }

    void WaitFor(uint8_t type, xcb_window_t window, Clock::time_point start) {
        for (;;) {
            xcb_generic_event_t* event = Next(start);
            const bool found =
                (event->response_type & 0x7F) == type &&
                reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == window;
            std::free(event);
            if (found) return;
        }
    }

    xcb_generic_event_t* Next(Clock::time_point start) {
        for (;;) {
            if (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) return event;
            if (xcb_connection_has_error(connection_)) Fail("lost the X server");
            if (Clock::now() - start > kTimeout) Fail("no window within 30 s");
            pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&fd, 1, 100);
        }
    }

    // Idle: asleep, with no processor time used for 50 ms, after the window
    // was mapped; that is once it has drawn the window and waits for the user.
    static long ResidentAtIdle(pid_t pid) {
        long long last = CpuNs(pid);
        int quiet = 0;
        const auto start = Clock::now();
        while (quiet < 5 && Clock::now() - start < std::chrono::seconds(5)) {
            ::usleep(10000);
            const long long now = CpuNs(pid);
            if (now < 0) Fail("the program ended on its own");
            quiet = now == last && Sleeping(pid) ? quiet + 1 : 0;
            last = now;
        }
        return ResidentKiB(pid);
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    Display display;

    std::string pattern = (fs::temp_directory_path() / "mnemova-startup-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) Fail("cannot make a scratch folder");
    const fs::path scratch = pattern;
    const fs::path bareDir = scratch / "bare";
    fs::create_directories(bareDir);
    const fs::path small = MakeFolder(scratch, 10000);
    const fs::path large = MakeFolder(scratch, 100000);
    const fs::path largeFile = large / "Vocabulaire.vqz";

    std::vector<double> bareMs, smallMs, largeMs, readMs, bareRss, smallRss, largeRss;
    std::vector<double> smallRatio, largeRatio, rssRatio;
    for (int round = -1; round < rounds; ++round) {  // round -1 warms the caches
        Run bare, s, l;
        double read = 0;
        // Each round in another order, so that a drift in the machine's load
        // falls on every program alike.
        for (int k = 0; k < 3; ++k) {
            switch ((k + round + 3) % 3) {
                case 0:
                    bare = display.Measure(kBare, bareDir);
                    break;
                case 1:
                    s = display.Measure(kProgram, small);
                    break;
                default:
                    read = RawReadMs(largeFile);
                    l = display.Measure(kProgram, large);
                    break;
            }
        }
        if (round < 0) continue;
        bareMs.push_back(bare.ms);
        smallMs.push_back(s.ms);
        largeMs.push_back(l.ms);
        readMs.push_back(read);
        bareRss.push_back(bare.rssMiB);
        smallRss.push_back(s.rssMiB);
        largeRss.push_back(l.rssMiB);
        smallRatio.push_back(s.ms / bare.ms);
        largeRatio.push_back(l.ms / (bare.ms + read));
        rssRatio.push_back(s.rssMiB / bare.rssMiB);
    }
    std::printf("%d rounds; medians (ms, MiB):\n", rounds);
    std::printf("  bare window      start %7.1f  resident %6.1f\n", Median(bareMs),
                Median(bareRss));
    std::printf("  10,000 entries   start %7.1f  resident %6.1f\n", Median(smallMs),
                Median(smallRss));
    std::printf("  100,000 entries  start %7.1f  resident %6.1f\n", Median(largeMs),
                Median(largeRss));
    std::printf("  raw read of the 100,000-entry file (%.1f MB) %.1f\n",
                static_cast<double>(fs::file_size(largeFile)) / 1e6, Median(readMs));

    std::printf("\nmedian of the per-round ratios:\n");
    bool met = Figure("start-up, 10,000 entries / bare", Median(smallRatio), TAim::AtMost, 1.15);
    met = Figure("resident, 10,000 entries / bare", Median(rssRatio), TAim::AtMost, 1.1) && met;
    met = Figure("start-up, 100,000 entries / (bare + raw read)", Median(largeRatio), TAim::AtMost,
                 1.25) &&
          met;
    fs::remove_all(scratch);
    return met ? 0 : 1;
}
