#include "Synthesis.h"

#include <espeak-ng/espeak_ng.h>

#include <mutex>

namespace speech::plugin {

namespace {

// espeak-ng keeps its state in globals: one caller at a time.
std::mutex engineMutex;
bool started = false;
std::string currentVoice;

// espeak-ng hands its samples over in chunks of this length (or less, at the
// end of a text). Making one takes a fraction of a millisecond, so a chunk
// that holds a whole word delays the first sound by nothing a user can
// hear, and leaves the handing over little to add to it; the speaker passes the samples on in
// smaller pieces, so that a cut is as quick as with small chunks.
constexpr int kChunkMilliseconds = 1000;

std::string Message(espeak_ng_STATUS status) {
    char text[256] = {};
    espeak_ng_GetStatusCodeMessage(status, text, sizeof text);
    return text;
}

struct Request {
    const TChunk* chunk;
    bool stopped = false;
};

int OnSamples(short* samples, int count, espeak_EVENT* events) {
    auto* request = static_cast<Request*>(events->user_data);
    if (request == nullptr || request->stopped) return 1;
    if (samples != nullptr && count > 0) {
        if (!(*request->chunk)(reinterpret_cast<const std::int16_t*>(samples),
                               static_cast<std::size_t>(count))) {
            request->stopped = true;
            return 1;
        }
    }
    return 0;
}

void StartLocked() {
    if (started) return;
    espeak_ng_InitializePath(nullptr);
    espeak_ng_ERROR_CONTEXT context = nullptr;
    espeak_ng_STATUS status = espeak_ng_Initialize(&context);
    espeak_ng_ClearErrorContext(&context);
    if (status != ENS_OK) {
        // Its data missing, most often: where it looked is the reason too.
        const char* data = nullptr;
        espeak_Info(&data);
        throw TSpeechError("espeak-ng ne peut démarrer avec ses données de " +
                           std::string(data != nullptr ? data : "?") + " (" + Message(status) +
                           ")");
    }
    status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, kChunkMilliseconds, nullptr);
    if (status != ENS_OK)
        throw TSpeechError("espeak-ng ne peut démarrer (" + Message(status) + ")");
    espeak_SetSynthCallback(OnSamples);
    // The characters of markup are spoken ("<" as "inférieur"), so that a
    // term holding them is heard as it is written.
    espeak_ng_SetPunctuationList(L"<>&");
    espeak_ng_SetParameter(espeakPUNCTUATION, espeakPUNCT_SOME, 0);
    started = true;
}

}  // namespace

void Start() {
    const std::lock_guard lock(engineMutex);
    StartLocked();
}

int SampleRate() {
    const std::lock_guard lock(engineMutex);
    StartLocked();
    return espeak_ng_GetSampleRate();
}

std::vector<TVoiceInfo> InstalledVoices() {
    const std::lock_guard lock(engineMutex);
    StartLocked();
    std::vector<TVoiceInfo> voices;
    for (const espeak_VOICE** v = espeak_ListVoices(nullptr); v != nullptr && *v != nullptr; ++v) {
        TVoiceInfo info{(*v)->identifier ? (*v)->identifier : "", (*v)->name ? (*v)->name : "", {}};
        // A priority byte, then the language's name and its terminating zero,
        // again and again; a zero priority ends the list.
        for (const char* p = (*v)->languages; p != nullptr && *p != 0;) {
            const int priority = static_cast<unsigned char>(*p++);
            const std::string language = p;
            p += language.size() + 1;
            info.languages.emplace_back(language, priority);
        }
        if (!info.identifier.empty()) voices.push_back(std::move(info));
    }
    return voices;
}

void Synthesize(const std::string& identifier, std::string_view text, const TChunk& chunk) {
    const std::lock_guard lock(engineMutex);
    StartLocked();
    if (identifier != currentVoice) {
        const espeak_ng_STATUS status = espeak_ng_SetVoiceByName(identifier.c_str());
        if (status != ENS_OK) {
            currentVoice.clear();
            throw TSpeechError("la voix " + identifier + " d'espeak-ng ne peut être chargée (" +
                               Message(status) + ")");
        }
        currentVoice = identifier;
    }
    // Plain text: neither espeakSSML nor espeakPHONEMES.
    const std::string zeroEnded(text);
    Request request{&chunk};
    const espeak_ng_STATUS status =
        espeak_ng_Synthesize(zeroEnded.c_str(), zeroEnded.size() + 1, 0, POS_CHARACTER, 0,
                             espeakCHARS_UTF8, nullptr, &request);
    if (status != ENS_OK && !request.stopped) {
        throw TSpeechError("espeak-ng n'a pu prononcer le texte (" + Message(status) + ")");
    }
}

}  // namespace speech::plugin
