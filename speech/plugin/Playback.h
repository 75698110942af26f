// Speech handed to the desktop's sound server (libpulse-simple) on a thread
// of its own; a new request cuts the last.
#pragma once

#include <memory>
#include <vector>

#include "speech/Plugin.h"
#include "speech/Speaker.h"

namespace speech::plugin {

class TPlayback final : public TPluginSpeaker {
public:
    explicit TPlayback(TSpeaker::TFailure onFailure);
    // Stops what is being spoken. Waits a moment for the thread; a thread held
    // by a sound server that stopped answering is left to end on its own.
    ~TPlayback() override;
    TPlayback(const TPlayback&) = delete;
    TPlayback& operator=(const TPlayback&) = delete;

    void Speak(std::vector<TUtterance> utterances) override;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace speech::plugin
