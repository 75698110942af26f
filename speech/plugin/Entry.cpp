// The plugin's one exported function: the table the speech layer calls
// through, each entry catching what its work throws.
#include <exception>
#include <utility>

#include "Playback.h"
#include "Synthesis.h"
#include "VoiceTable.h"
#include "speech/Plugin.h"

namespace speech::plugin {

namespace {

// Runs the work and returns an empty text on success, or the message of any std::exception, so
// that such an exception never crosses into the program.
template <typename Work>
std::string Reason(Work&& work) {
    try {
        work();
        return {};
    } catch (const std::exception& e) {
        return e.what();
    }
}

std::string StartEntry() {
    return Reason([] { Start(); });
}

std::string SampleRateEntry(int& rate) {
    return Reason([&rate] { rate = SampleRate(); });
}

std::string InstalledVoicesEntry(std::vector<TVoiceInfo>& voices) {
    return Reason([&voices] { voices = InstalledVoices(); });
}

std::string SynthesizeEntry(const std::string& identifier, std::string_view text,
                            const TChunk& chunk) {
    return Reason([&] { Synthesize(identifier, text, chunk); });
}

std::string VoiceForEntry(std::string_view label, std::optional<TVoice>& voice) {
    return Reason([&] { voice = InstalledVoiceTable().Find(label); });
}

// The caller owns the new TPlayback and deletes it. If construction throws, speaker keeps its old
// value.
std::string NewSpeakerEntry(TSpeaker::TFailure onFailure, TPluginSpeaker*& speaker) {
    return Reason([&] { speaker = new TPlayback(std::move(onFailure)); });
}

// The initializers follow TPluginTable's field order, version first, so the loader can check it
// before calling anything.
constexpr TPluginTable kTable{kPluginVersion,  StartEntry,    SampleRateEntry, InstalledVoicesEntry,
                              SynthesizeEntry, VoiceForEntry, NewSpeakerEntry};

}  // namespace

}  // namespace speech::plugin

// extern "C" leaves the name unmangled, so dlsym finds it under kPluginEntry. The table is static
// and stays valid while the plugin is loaded.
extern "C" __attribute__((visibility("default"))) const speech::TPluginTable*
MnemovaSpeechPlugin() {
    return &speech::plugin::kTable;
}
