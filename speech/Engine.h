// The speech synthesizer of the whole process: espeak-ng, started once,
// used by one caller at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace speech {

// Speech that cannot be made or played; what() is the reason, in French.
class TSpeechError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A voice of the installed espeak-ng: its file (what selects it), its name
// in English, and the languages it speaks, each with espeak-ng's priority
// (lower is preferred).
struct TVoiceInfo {
    std::string identifier;                              // "gmw/en"
    std::string name;                                    // "English_(Great_Britain)"
    std::vector<std::pair<std::string, int>> languages;  // {"en-gb", 2}, {"en", 2}
};

// Starts espeak-ng once for the process; throws TSpeechError when it cannot
// (its data missing, say). A failed start is tried again by the next call.
void Start();
// Samples per second of what Synthesize gives (mono, 16 bits).
int SampleRate();
// Every voice of the installed espeak-ng.
std::vector<TVoiceInfo> InstalledVoices();

// Speaks `text` with the voice whose identifier is given, as plain text:
// no markup and no phoneme codes, so a "<" is read as what it is. `chunk`
// gets the samples as they are made and returns false to stop there.
using TChunk = std::function<bool(const std::int16_t* samples, std::size_t count)>;
void Synthesize(const std::string& identifier, std::string_view text, const TChunk& chunk);
// The whole speech of `text` at once.
std::vector<std::int16_t> SynthesizeAll(const std::string& identifier, std::string_view text);

}  // namespace speech
