// Speaking through the desktop's sound server, on a thread of its own, so
// that the window never waits for it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace speech {

// One text in one voice (TVoice::identifier).
struct TUtterance {
    std::string voice;
    std::string text;
};

class TPluginSpeaker;

class TSpeaker {
public:
    // `onFailure` is told, on the speaker's own thread, why a request could
    // not be spoken: no sound server, no output device, espeak-ng unable to
    // start. The request is dropped; the next one tries afresh. Where the
    // speech plugin cannot be loaded, each request is refused at once, on the
    // caller's thread, with that reason.
    using TFailure = std::function<void(const std::string& reason)>;
    explicit TSpeaker(TFailure onFailure);
    // Stops what is being spoken. Waits a moment for the thread; a thread held
    // by a sound server that stopped answering is left to end on its own.
    ~TSpeaker();
    TSpeaker(const TSpeaker&) = delete;
    TSpeaker& operator=(const TSpeaker&) = delete;

    // Speaks the texts one after the other, cutting whatever is being spoken.
    // Returns at once.
    void Speak(std::vector<TUtterance> utterances);

private:
    std::unique_ptr<TPluginSpeaker> speaker_;
    TFailure onFailure_;
    std::string refusal_;  // why there is no speaker
};

}  // namespace speech
