#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "speech/Engine.h"
#include "speech/Speaker.h"
#include "speech/Voices.h"

namespace {

using speech::TVoice;

// Seconds of sound, leading and trailing silence left out.
double VoicedSeconds(const std::vector<std::int16_t>& samples) {
    constexpr int kSilence = 300;
    std::size_t first = samples.size(), last = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(samples[i]) > kSilence) {
            if (first == samples.size()) first = i;
            last = i;
        }
    }
    if (first == samples.size()) return 0;
    return static_cast<double>(last - first + 1) / speech::SampleRate();
}

std::string Identifier(const char* label) {
    const auto voice = speech::VoiceFor(label);
    return voice ? voice->identifier : std::string();
}

TEST(VoiceTable, LabelsChooseTheirVoice) {
    struct Case {
        const char* label;
        const char* voice;  // espeak-ng's identifier; empty: no voice
    };
    const Case cases[] = {
        // In French, as users of the program write them, case and accents as they come.
        {"Français", "roa/fr"},
        {"francais", "roa/fr"},
        {"Anglais", "gmw/en"},
        {"ANGLAIS", "gmw/en"},
        {"Allemand", "gmw/de"},
        {"Espagnol", "roa/es"},
        {"Italien", "roa/it"},
        {"Portugais", "roa/pt"},
        {"Néerlandais", "gmw/nl"},
        {"Japonais", "jpx/ja"},
        {"Chinois", "sit/cmn"},
        {"Norvégien", "gmq/nb"},
        {"Grec ancien", "grk/grc"},
        {"Klingon", "art/piqd"},
        // In English.
        {"English", "gmw/en"},
        {"German", "gmw/de"},
        {"Spanish", "roa/es"},
        {"  english  ", "gmw/en"},
        // In the language itself.
        {"Deutsch", "gmw/de"},
        {"Español", "roa/es"},
        {"espanol", "roa/es"},
        {"Русский", "zle/ru"},
        {"日本語", "jpx/ja"},
        {"Ελληνικά", "grk/el"},
        {"Polski", "zlw/pl"},
        // A region picks its voice.
        {"Anglais (États-Unis)", "gmw/en-US"},
        {"Portugais (Brésil)", "roa/pt-BR"},
        // Codes, with regions that have a voice of their own or fall back to the language.
        {"en", "gmw/en"},
        {"en-US", "gmw/en-US"},
        {"en_us", "gmw/en-US"},
        {"de-DE", "gmw/de"},
        {"de_AT", "gmw/de"},
        {"fr-CA", "roa/fr"},
        {"pt-BR", "roa/pt-BR"},
        // Unknown.
        {"Autre langue....", ""},
        {"", ""},
        {"   ", ""},
        {"Anglais2", ""},
        {"xx-YY", ""},
        {"Français Anglais", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Identifier(c.label), c.voice) << "label: \"" << c.label << '"';
    }
}

TEST(VoiceTable, EveryInstalledVoiceIsReachedByItsOwnCode) {
    const std::vector<speech::TVoiceInfo> voices = speech::InstalledVoices();
    ASSERT_GT(voices.size(), 100u);
    for (const speech::TVoiceInfo& v : voices) {
        const auto voice = speech::VoiceFor(v.languages.front().first);
        ASSERT_TRUE(voice) << v.identifier;
        // Two voices may share a code (two Cantonese); the code then reaches one of them.
        EXPECT_EQ(voice->language, v.languages.front().first) << v.identifier;
    }
}

TEST(Synthesis, AFrenchAndAnEnglishWordAreHeardAndDiffer) {
    const std::vector<std::int16_t> french = speech::SynthesizeAll("roa/fr", "maison");
    const std::vector<std::int16_t> english = speech::SynthesizeAll("gmw/en", "maison");
    const std::vector<std::int16_t> house = speech::SynthesizeAll("gmw/en", "house");
    for (const auto* samples : {&french, &english, &house}) {
        // A word of two syllables takes a fraction of a second, not silence and not a speech.
        const double seconds = VoicedSeconds(*samples);
        EXPECT_GT(seconds, 0.2);
        EXPECT_LT(seconds, 1.5);
    }
    EXPECT_NE(french, english);
    EXPECT_NE(english, house);
}

TEST(Synthesis, MarkupIsReadAsText) {
    // Read as markup, a tag would be dropped and the text spoken as "chat";
    // here the tags and their brackets are spoken, and so is "<" alone.
    const double plain = VoicedSeconds(speech::SynthesizeAll("roa/fr", "chat"));
    const double tagged = VoicedSeconds(speech::SynthesizeAll("roa/fr", "<speak>chat</speak>"));
    const double less = VoicedSeconds(speech::SynthesizeAll("gmw/en", "a < b"));
    const double without = VoicedSeconds(speech::SynthesizeAll("gmw/en", "a b"));
    EXPECT_GT(tagged, plain + 1.0);
    EXPECT_GT(less, without + 0.3);  // "less than"
}

TEST(Synthesis, AStoppedChunkEndsTheSpeech) {
    const char* text =
        "une phrase bien plus longue qu'un seul mot, lue jusqu'au bout sans se presser";
    std::size_t chunks = 0, samples = 0;
    speech::Synthesize("roa/fr", text, [&](const std::int16_t*, std::size_t n) {
        ++chunks;
        samples += n;
        return false;
    });
    EXPECT_EQ(chunks, 1u);
    EXPECT_LT(samples, speech::SynthesizeAll("roa/fr", text).size() / 2);
}

TEST(Synthesis, AnUnknownVoiceIsAnError) {
    EXPECT_THROW(speech::SynthesizeAll("zzz/none", "chat"), speech::TSpeechError);
    // And the engine goes on with the next one.
    EXPECT_GT(VoicedSeconds(speech::SynthesizeAll("roa/fr", "chat")), 0.1);
}

}  // namespace

// The window's callback may well speak again, or end the speaker, when told
// of a failure: neither may wait on the speaker's own lock.
TEST(Speaker, AFailureCallbackThatSpeaksAgainIsToldAgain) {
    setenv("PULSE_SERVER", "unix:/nonexistent/mnemova-no-server", 1);
    std::promise<std::string> secondFailure;
    int failures = 0;
    std::unique_ptr<speech::TSpeaker> speaker;
    speaker = std::make_unique<speech::TSpeaker>([&](const std::string& reason) {
        if (++failures == 1) {
            speaker->Speak({{Identifier("Français"), "encore"}});
        } else if (failures == 2) {
            secondFailure.set_value(reason);
        }
    });
    speaker->Speak({{Identifier("Français"), "bonjour"}});
    std::future<std::string> told = secondFailure.get_future();
    const bool answered = told.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    unsetenv("PULSE_SERVER");
    if (!answered) {
        // Its thread is stuck under the lock; ending it would wait forever.
        (void)speaker.release();
        FAIL() << "the callback's own request was never told";
    }
    EXPECT_FALSE(told.get().empty()) << "the reason";
    speaker.reset();
    EXPECT_GE(failures, 2);
}
