// espeak-ng itself, started once for the process and used by one caller at a
// time; what the layer's functions of Engine.h come to in the plugin.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "speech/Engine.h"

namespace speech::plugin {

void Start();
int SampleRate();
std::vector<TVoiceInfo> InstalledVoices();
void Synthesize(const std::string& identifier, std::string_view text, const TChunk& chunk);

}  // namespace speech::plugin
