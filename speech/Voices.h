// Which voice speaks a language label: the language's name in French, in
// English or in the language itself, or its code, case and accents ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Engine.h"

namespace speech {

struct TVoice {
    std::string identifier;  // what selects the voice in espeak-ng: "gmw/en"
    std::string language;    // its own language code: "en-gb"
    bool operator==(const TVoice&) const = default;
};

// The installed espeak-ng's voice for a label, or none; throws TSpeechError
// when espeak-ng cannot start (or the build has no speech).
std::optional<TVoice> VoiceFor(std::string_view label);

}  // namespace speech
