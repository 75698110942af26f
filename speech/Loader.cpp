// The layer's functions, each a call into the speech plugin, which is loaded
// by the first of them. The plugin is looked for beside the program (a build
// tree), then in the installed layout's folder for it; it stays loaded for
// the rest of the run, since a speaker's thread may outlive its speaker.
#include <memory>
#include <string>
#include <utility>

#include "Engine.h"
#include "Plugin.h"
#include "Speaker.h"
#include "Voices.h"

#ifdef MNEMOVA_SPEECH_PLUGIN_FILE
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>
#endif

namespace speech {

namespace {

struct TLoaded {
    const TPluginTable* table = nullptr;
    std::string reason;  // why there is none
};

#ifdef MNEMOVA_SPEECH_PLUGIN_FILE

std::string ProgramFolder() {
    char path[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/'));
}

TLoaded Load() {
    const std::string file = MNEMOVA_SPEECH_PLUGIN_FILE;
    const std::string folder = ProgramFolder();
    const std::string installed = std::filesystem::path(folder + "/" + MNEMOVA_PLUGIN_RELATIVE_DIR)
                                      .lexically_normal()
                                      .string();
    std::string path;
    for (const std::string& place : {folder, installed}) {
        if (::access((place + "/" + file).c_str(), F_OK) == 0) {
            path = place + "/" + file;
            break;
        }
    }
    if (path.empty()) {
        return {nullptr,
                "le module « " + file + " » n'est ni dans " + folder + " ni dans " + installed};
    }
    // Its own libraries stay its own: nothing else of the program sees them.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // The system's message names the file first: "<path>: <why>".
        const char* error = ::dlerror();
        std::string why = error != nullptr ? error : "?";
        if (why.rfind(path + ": ", 0) == 0) why.erase(0, path.size() + 2);
        return {nullptr, "le module " + path + " ne peut être chargé (" + why + ")"};
    }
    const auto entry = reinterpret_cast<TPluginEntry>(::dlsym(library, kPluginEntry));
    const TPluginTable* table = entry != nullptr ? entry() : nullptr;
    if (table == nullptr || table->version != kPluginVersion) {
        return {nullptr, "le module " + path + " n'est pas celui de ce programme"};
    }
    return {table, {}};
}

#else

TLoaded Load() { return {nullptr, "Mnemova a été construit sans espeak-ng"}; }

#endif

// Loaded once, by whichever thread first needs it; a plugin that is missing
// stays missing for the run.
const TLoaded& Loaded() {
    static const TLoaded loaded = Load();
    return loaded;
}

const TPluginTable& Plugin() {
    const TLoaded& loaded = Loaded();
    if (loaded.table == nullptr) throw TSpeechError(loaded.reason);
    return *loaded.table;
}

void Check(const std::string& reason) {
    if (!reason.empty()) throw TSpeechError(reason);
}

}  // namespace

void Start() { Check(Plugin().start()); }

int SampleRate() {
    int rate = 0;
    Check(Plugin().sampleRate(rate));
    return rate;
}

std::vector<TVoiceInfo> InstalledVoices() {
    std::vector<TVoiceInfo> voices;
    Check(Plugin().installedVoices(voices));
    return voices;
}

void Synthesize(const std::string& identifier, std::string_view text, const TChunk& chunk) {
    Check(Plugin().synthesize(identifier, text, chunk));
}

std::vector<std::int16_t> SynthesizeAll(const std::string& identifier, std::string_view text) {
    std::vector<std::int16_t> all;
    Synthesize(identifier, text, [&all](const std::int16_t* samples, std::size_t count) {
        all.insert(all.end(), samples, samples + count);
        return true;
    });
    return all;
}

std::optional<TVoice> VoiceFor(std::string_view label) {
    std::optional<TVoice> voice;
    Check(Plugin().voiceFor(label, voice));
    return voice;
}

TSpeaker::TSpeaker(TFailure onFailure) : onFailure_(std::move(onFailure)) {
    const TLoaded& loaded = Loaded();
    if (loaded.table == nullptr) {
        refusal_ = loaded.reason;
        return;
    }
    TPluginSpeaker* speaker = nullptr;
    refusal_ = loaded.table->newSpeaker(onFailure_, speaker);
    speaker_.reset(speaker);
}

TSpeaker::~TSpeaker() = default;

void TSpeaker::Speak(std::vector<TUtterance> utterances) {
    if (speaker_) {
        speaker_->Speak(std::move(utterances));
    } else if (onFailure_) {
        onFailure_(refusal_);
    }
}

}  // namespace speech
