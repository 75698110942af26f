// The table behind VoiceFor: every name and code of every installed voice.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "speech/Engine.h"
#include "speech/Voices.h"

namespace speech::plugin {

// A label as the table compares it: without blanks around it, runs of
// blanks as one, lower case, without accents, "_" as "-".
std::string FoldLabel(std::string_view label);

class TVoiceTable {
public:
    // Every name and code of every voice, from espeak-ng's own list and the
    // names of the languages in French and in themselves.
    explicit TVoiceTable(const std::vector<TVoiceInfo>& voices);

    // The voice for a label, or none. A code with a region or variant that
    // no voice has ("de-DE", "fr-CA") falls back to its language.
    std::optional<TVoice> Find(std::string_view label) const;

private:
    struct Candidate {
        int rank;   // lower wins
        int order;  // then espeak-ng's own order
        TVoice voice;
    };
    void Add(const std::string& name, int rank, int order, const TVoice& voice);

    std::map<std::string, Candidate> names_;
};

// The table of the installed espeak-ng, made at the first call; throws
// TSpeechError when espeak-ng cannot start.
const TVoiceTable& InstalledVoiceTable();

}  // namespace speech::plugin
