// A build without espeak-ng or its libraries (a Windows build, say): nothing
// is spoken, and every request says why.
#include "Speaker.h"
#include "Voices.h"

namespace speech {

namespace {
const char* const kReason = "Mnemova a été construit sans espeak-ng";
}

std::optional<TVoice> VoiceFor(std::string_view) { throw TSpeechError(kReason); }

struct TSpeaker::State {
    TFailure onFailure;
};

TSpeaker::TSpeaker(TFailure onFailure) : state_(std::make_shared<State>()) {
    state_->onFailure = std::move(onFailure);
}

TSpeaker::~TSpeaker() = default;

void TSpeaker::Speak(std::vector<TUtterance>) {
    if (state_->onFailure) state_->onFailure(kReason);
}

}  // namespace speech
