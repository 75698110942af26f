// From a press of F11 in the main window to the first samples handed to the
// sound server, against the time libespeak-ng takes, in the same run, to make
// the first chunk of the same word: at most 1.5 x. The press runs on the
// offscreen platform against PulseAudio with a null sink of the bench's own.
// Prints the figures; exits 1 on a miss, 77 where no sound server can start.
#include <dlfcn.h>
#include <pulse/simple.h>
#include <stdlib.h>

#include <QApplication>
#include <QTest>
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "Figures.h"
#include "SoundServer.h"
#include "speech/Engine.h"
#include "speech/Voices.h"
#include "ui/Unit1.h"
#include "vcl/Forms.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kLimit = 1.5;
constexpr int kRounds = 15;
const char* const kWord = "bonjour";

std::atomic<Clock::rep> firstWrite{0};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Press F11 and wait until the speaker's first write reaches the server.
double PressToFirstWrite() {
    firstWrite = 0;
    const Clock::time_point start = Clock::now();
    QTest::keyClick(Form1->Handle(), Qt::Key_F11);
    while (firstWrite == 0) std::this_thread::yield();
    return Ms(Clock::duration(firstWrite.load()) - start.time_since_epoch());
}

// espeak-ng alone: the call until its first chunk.
double FirstChunk(const std::string& voice) {
    const Clock::time_point start = Clock::now();
    Clock::time_point first;
    speech::Synthesize(voice, kWord, [&first](const std::int16_t*, std::size_t) {
        first = Clock::now();
        return false;
    });
    return Ms(first - start);
}

}  // namespace

// Every write of the speaker comes here first (the program exports it, so it
// stands before libpulse-simple's for the speech plugin): the moment the
// first samples are handed over is taken, then they go on to libpulse-simple,
// which the plugin has loaded by then.
extern "C" int pa_simple_write(pa_simple* s, const void* data, size_t bytes, int* error) {
    using Write = int (*)(pa_simple*, const void*, size_t, int*);
    static const auto real = reinterpret_cast<Write>(
        dlsym(dlopen("libpulse-simple.so.0", RTLD_LAZY | RTLD_NOLOAD), "pa_simple_write"));
    Clock::rep none = 0;
    firstWrite.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
    return real(s, data, bytes, error);
}

int main(int argc, char** argv) {
    sound::Server server;
    if (!server.Problem().empty()) {
        std::printf("skipped: no sound server can start: %s\n", server.Problem().c_str());
        return 77;
    }
    setenv("PULSE_SERVER", server.Address().c_str(), 1);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    (void)argc;
    (void)argv;
    Application->Initialize();
    Application->SetTitle("Mnemova");
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "mnemova-speech-bench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);

    Application->CreateForm(Form1);
    Form1->Show();
    if (!QTest::qWaitForWindowActive(Form1->Handle()))
        std::printf("the window did not become active\n");
    Form1->Edit3.SetText(kWord);
    const std::string voice = speech::VoiceFor(Form1->Edit1.Text())->identifier;

    // The first press starts espeak-ng, reads its voices and connects to the
    // server: shown, not judged.
    const double cold = PressToFirstWrite();
    std::vector<double> presses, chunks;
    for (int i = 0; i < kRounds; ++i) {
        // As a user presses: once the previous word has been heard.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        presses.push_back(PressToFirstWrite());
        // The word is made before espeak-ng alone is timed, so that neither waits for the other.
        speech::SampleRate();
        chunks.push_back(FirstChunk(voice));
    }
    const double press = Median(presses), chunk = Median(chunks), ratio = press / chunk;
    std::printf(
        "F11 to the first samples handed to the sound server: %.2f ms (median of %d; first press "
        "%.1f ms)\n",
        press, kRounds, cold);
    std::printf("libespeak-ng's first chunk of \"%s\": %.2f ms\n", kWord, chunk);
    const bool met =
        Figure("F11 to first samples / espeak-ng's first chunk", ratio, TAim::AtMost, kLimit);

    Application->Terminate();
    Application->Run();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(dir);
    return met ? 0 : 1;
}
