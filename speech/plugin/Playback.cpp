#include "Playback.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "Synthesis.h"

namespace speech::plugin {

// Shared by the speaker and its thread, which may outlive it (see ~TPlayback).
struct TPlayback::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable ended;
    std::optional<std::vector<TUtterance>> pending;
    std::atomic<unsigned> generation{0};
    bool stopping = false;
    bool finished = false;
    // While true, onFailure runs and the speaker's end waits for it.
    bool reporting = false;
    std::thread::id thread;
    TSpeaker::TFailure onFailure;

    // Called without the lock, so that the callback may speak again; the
    // speaker's end waits for it, so that it never outlives what it calls.
    void Report(const std::string& reason) {
        TSpeaker::TFailure call;
        {
            const std::lock_guard lock(mutex);
            if (!onFailure) return;
            call = onFailure;
            reporting = true;
        }
        call(reason);
        const std::lock_guard lock(mutex);
        reporting = false;
        ended.notify_all();
    }
    void Run();
};

namespace {

constexpr auto kWaitAtEnd = std::chrono::seconds(2);
// The pieces handed to the server: a request that is cut stops within one.
constexpr int kPieceMilliseconds = 20;
// Between a write and its sound, at most: the buffers of the server and the device.
constexpr auto kServerLatency = std::chrono::milliseconds(300);

std::string PulseReason(int error) {
    if (error == PA_ERR_CONNECTIONREFUSED || error == PA_ERR_INVALIDSERVER) {
        return std::string("aucun serveur de son ne répond (") + pa_strerror(error) + ")";
    }
    if (error == PA_ERR_NOENTITY) {
        return std::string("aucun périphérique de sortie (") + pa_strerror(error) + ")";
    }
    // libpulse gives up on a server that says nothing after 30 s.
    if (error == PA_ERR_TIMEOUT) {
        return std::string("le serveur de son ne répond pas (") + pa_strerror(error) + ")";
    }
    if (error == PA_ERR_CONNECTIONTERMINATED) {
        return std::string("le serveur de son s'est arrêté (") + pa_strerror(error) + ")";
    }
    return std::string("le serveur de son refuse la lecture (") + pa_strerror(error) + ")";
}

// A playback stream on the desktop's sound server, in espeak-ng's format.
// It starts playing as soon as the first chunk is in, not once a whole
// buffer is full, and holds little ahead, so that a cut is heard at once.
pa_simple* Connect(int rate) {
    const pa_sample_spec format{PA_SAMPLE_S16NE, static_cast<std::uint32_t>(rate), 1};
    const auto bytesOf = [rate](int ms) {
        return static_cast<std::uint32_t>(rate * 2 * ms / 1000);
    };
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.tlength = bytesOf(200);
    attr.prebuf = bytesOf(10);
    attr.minreq = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(-1);
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "Mnemova", PA_STREAM_PLAYBACK, nullptr,
                                      "Prononciation", &format, nullptr, &attr, &error);
    if (stream == nullptr) throw TSpeechError(PulseReason(error));
    return stream;
}

}  // namespace

void TPlayback::State::Run() {
    using Clock = std::chrono::steady_clock;
    pa_simple* stream = nullptr;
    // When what was written so far has been played.
    Clock::time_point soundingUntil;
    for (;;) {
        std::vector<TUtterance> utterances;
        unsigned mine = 0;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || pending.has_value(); });
            if (stopping) break;
            utterances = std::move(*pending);
            pending.reset();
            mine = generation;
        }
        try {
            const int rate = SampleRate();
            if (stream == nullptr) {
                stream = Connect(rate);
            } else if (Clock::now() < soundingUntil + kServerLatency) {
                // What the last request left in the server's buffer is cut.
                // A round trip to the server: only while something may sound.
                int error = 0;
                pa_simple_flush(stream, &error);
            }
            soundingUntil = Clock::now();
            const auto piece = static_cast<std::size_t>(rate * kPieceMilliseconds / 1000);
            for (const TUtterance& u : utterances) {
                int error = 0;
                bool broken = false;
                Synthesize(u.voice, u.text, [&](const std::int16_t* samples, std::size_t count) {
                    for (std::size_t done = 0; done < count; done += piece) {
                        if (generation != mine) return false;
                        const std::size_t n = std::min(piece, count - done);
                        if (pa_simple_write(stream, samples + done, n * sizeof *samples, &error) <
                            0) {
                            broken = true;
                            return false;
                        }
                        soundingUntil =
                            std::max(soundingUntil, Clock::now()) +
                            std::chrono::microseconds(n * 1000000 / static_cast<std::size_t>(rate));
                    }
                    return true;
                });
                if (broken) {
                    // The server went away: the next request connects again.
                    pa_simple_free(stream);
                    stream = nullptr;
                    throw TSpeechError(PulseReason(error));
                }
                if (generation != mine) break;
            }
        } catch (const TSpeechError& e) {
            Report(e.what());
        }
    }
    if (stream != nullptr) {
        int error = 0;
        pa_simple_flush(stream, &error);
        pa_simple_free(stream);
    }
    const std::lock_guard lock(mutex);
    finished = true;
    ended.notify_all();
}

TPlayback::TPlayback(TSpeaker::TFailure onFailure) : state_(std::make_shared<State>()) {
    state_->onFailure = std::move(onFailure);
    std::thread worker([state = state_] { state->Run(); });
    state_->thread = worker.get_id();
    worker.detach();
}

TPlayback::~TPlayback() {
    std::unique_lock lock(state_->mutex);
    state_->onFailure = nullptr;
    state_->stopping = true;
    ++state_->generation;
    state_->wake.notify_all();
    // A failure being told finishes first, unless it is the one ending the speaker.
    if (std::this_thread::get_id() != state_->thread)
        state_->ended.wait(lock, [this] { return !state_->reporting; });
    // The thread holds the state; if a hung sound server keeps it, it ends
    // when the server lets go, or with the program.
    state_->ended.wait_for(lock, kWaitAtEnd, [this] { return state_->finished; });
}

void TPlayback::Speak(std::vector<TUtterance> utterances) {
    const std::lock_guard lock(state_->mutex);
    state_->pending = std::move(utterances);
    ++state_->generation;
    state_->wake.notify_all();
}

}  // namespace speech::plugin
