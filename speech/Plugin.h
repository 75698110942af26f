// Between the speech layer and its plugin, mnemova-speech.so, which holds
// espeak-ng, ICU's language names and libpulse: the program loads it at the
// first word it speaks, so that a start maps none of them. A failure crosses
// as its reason, never as an exception.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Engine.h"
#include "Speaker.h"
#include "Voices.h"

namespace speech {

// Raised whenever the table below changes, so that a plugin of another build
// is refused rather than called wrongly.
constexpr int kPluginVersion = 1;
// The plugin's one exported function: extern "C" const TPluginTable* MnemovaSpeechPlugin().
constexpr const char* kPluginEntry = "MnemovaSpeechPlugin";

// A speaker of the plugin's: speaks on a thread of its own (see TSpeaker).
class TPluginSpeaker {
public:
    virtual ~TPluginSpeaker() = default;
    virtual void Speak(std::vector<TUtterance> utterances) = 0;
};

// Each function returns an empty text when it did its work, else the reason
// it could not, in French, as TSpeechError would carry it.
struct TPluginTable {
    int version;  // first, whatever else changes
    std::string (*start)();
    std::string (*sampleRate)(int& rate);
    std::string (*installedVoices)(std::vector<TVoiceInfo>& voices);
    std::string (*synthesize)(const std::string& identifier, std::string_view text,
                              const TChunk& chunk);
    std::string (*voiceFor)(std::string_view label, std::optional<TVoice>& voice);
    // A new speaker, which the caller deletes; `onFailure` as for TSpeaker.
    std::string (*newSpeaker)(TSpeaker::TFailure onFailure, TPluginSpeaker*& speaker);
};

using TPluginEntry = const TPluginTable* (*)();

}  // namespace speech
