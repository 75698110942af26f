// Pronunciation in the main window: the menu, the choice of voice by the
// labels, the sound as it reaches a real sound server, and a desktop that
// has none.
#include <espeak-ng/speak_lib.h>
#include <limits.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Process.h"
#include "SoundServer.h"
#include "Support.h"
#include "speech/Engine.h"
#include "speech/Voices.h"

namespace {

const std::string kNoVoiceForDefault =
    "Pas de voix pour « Autre langue.... » : écrivez le nom de la langue dans son libellé (par "
    "exemple Anglais).";
const std::string kNoSound = "Aucune sortie son disponible : ";

std::size_t SynthesizedSpan(const char* label, const char* text) {
    return sound::VoicedSpan(speech::SynthesizeAll(speech::VoiceFor(label)->identifier, text));
}

class SpeechTest : public MainWindowTest {
protected:
    void TearDown() override {
        MainWindowTest::TearDown();
        unsetenv("PULSE_SERVER");
    }
    // A sound server that nobody listens on.
    void NoSoundServer() {
        setenv("PULSE_SERVER", ("unix:" + dir_->Path().string() + "/no-server").c_str(), 1);
    }
};

TEST_F(SpeechTest, TheMenuAfterModeHoldsItsThreeItems) {
    Start();
    TForm1& f = *Form1;
    EXPECT_EQ(f.Prononciation1.Caption(), "Prononciation");
    EXPECT_EQ(f.Prononciation1.Items(),
              (std::vector<TMenuItem*>{&f.Ecouterlepremiermot1, &f.Ecouterledeuxiememot1,
                                       &f.Lireautomatiquement1}));
    EXPECT_EQ(f.Ecouterlepremiermot1.Caption(), "Écouter le premier mot");
    EXPECT_EQ(f.Ecouterlepremiermot1.Action()->shortcut(), QKeySequence(Qt::Key_F11));
    EXPECT_EQ(f.Ecouterledeuxiememot1.Caption(), "Écouter le deuxième mot");
    EXPECT_EQ(f.Ecouterledeuxiememot1.Action()->shortcut(), QKeySequence(Qt::Key_F12));
    EXPECT_EQ(f.Lireautomatiquement1.Caption(), "Lire automatiquement");
    EXPECT_FALSE(f.Lireautomatiquement1.Checked());
    Choose(f.Lireautomatiquement1);
    EXPECT_TRUE(f.Lireautomatiquement1.Checked());
    Choose(f.Lireautomatiquement1);
    EXPECT_FALSE(f.Lireautomatiquement1.Checked());
}

// No sound is needed to know that a label has no voice, or a field no text.
TEST_F(SpeechTest, ALabelWithoutVoiceIsToldOnceAndAnEmptyFieldSpeaksNothing) {
    NoSoundServer();
    Start();
    Press(Qt::Key_F11);  // nothing to say: no box of any kind
    TypeInto(Form1->Edit4, "   ");
    Press(Qt::Key_F12);
    QApplication::processEvents();
    EXPECT_TRUE(MessageTexts().empty());
    TypeInto(Form1->Edit4, "cat");
    Press(Qt::Key_F12);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{kNoVoiceForDefault});
    Press(Qt::Key_F12);
    Choose(Form1->Ecouterledeuxiememot1);
    QApplication::processEvents();
    EXPECT_TRUE(MessageTexts().empty());
    // Another label without a voice is told in its turn.
    TypeInto(Form1->Edit2, "Elfique");
    Press(Qt::Key_F12);
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{"Pas de voix pour « Elfique » : écrivez le nom de la langue "
                                       "dans son libellé (par exemple Anglais)."});
}

TEST_F(SpeechTest, WithoutASoundServerOneBoxThenSilence) {
    NoSoundServer();
    Start();
    TypeInto(Form1->Edit3, "bonjour");
    Press(Qt::Key_F11);
    // The window went on at once; the box comes when the speaker has tried.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !boxes.empty(); }, 10000));
    const std::vector<std::string> texts = MessageTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind(kNoSound, 0), 0u) << texts[0];
    EXPECT_GT(texts[0].size(), kNoSound.size()) << "the reason";
    TypeInto(Form1->Edit2, "Anglais");
    TypeInto(Form1->Edit4, "hello");
    Press(Qt::Key_F11);
    Press(Qt::Key_F12);
    Choose(Form1->Lireautomatiquement1);
    Press(Qt::Key_F7);
    QApplication::processEvents();
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(SpeechTest, ASoundServerThatNeverAnswersHoldsNeitherTheWindowNorItsEnd) {
    // A socket that takes connections and says nothing, as a hung server does.
    const std::string path = (dir_->Path() / "mute").string();
    const int mute = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(mute, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(mute, 8), 0);
    setenv("PULSE_SERVER", ("unix:" + path).c_str(), 1);
    Start();
    TypeInto(Form1->Edit3, "bonjour");
    Press(Qt::Key_F11);
    Press(Qt::Key_F11);
    TypeInto(Form1->Edit4, "chat");
    EXPECT_EQ(Form1->Edit4.Text(), "chat");
    const auto start = std::chrono::steady_clock::now();
    Shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(MessageTexts().empty());
    // The speaker's thread, left waiting, is let go.
    ::close(mute);
}

TEST_F(SpeechTest, ASoundServerWithoutAnOutputDeviceGivesOneBoxWithTheReason) {
    const sound::Server server(false);
    if (!server.Problem().empty())
        GTEST_SKIP() << "no sound server can start: " << server.Problem();
    setenv("PULSE_SERVER", server.Address().c_str(), 1);
    Start();
    TypeInto(Form1->Edit3, "bonjour");
    Press(Qt::Key_F11);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !boxes.empty(); }, 10000));
    EXPECT_EQ(MessageTexts(),
              std::vector<std::string>{kNoSound + "aucun périphérique de sortie (No such entity)"});
    Press(Qt::Key_F11);
    QApplication::processEvents();
    EXPECT_TRUE(MessageTexts().empty());
    Shutdown();
}

// espeak-ng's data hidden behind an empty folder, in a mount namespace of a
// second program's own (this test program, running the test below).
TEST_F(SpeechTest, WithoutEspeakNgDataOneBoxGivesTheReason) {
    speech::Start();
    const char* data = nullptr;
    espeak_Info(&data);
    ASSERT_NE(data, nullptr);
    if (!sound::OnPath("unshare")) GTEST_SKIP() << "unshare is not installed";
    std::filesystem::create_directory("empty");
    char self[PATH_MAX] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    setenv("MNEMOVA_ESPEAK_DATA_HIDDEN", data, 1);
    // unshare's own refusal goes to its standard error: kept with the output, so
    // that a skip can say why.
    Process second({"sh", "-c", "exec \"$@\" 2>&1", "sh", "unshare", "--mount", "--propagation", "private", "sh", "-c",
                    "mount --bind \"$0\" \"$1\" && exec \"$2\" "
                    "--gtest_filter=SpeechTest.RunWithoutEspeakNgData",
                    (dir_->Path() / "empty").string(), data, self});
    unsetenv("MNEMOVA_ESPEAK_DATA_HIDDEN");
    ASSERT_TRUE(second.Finish());
    // Without the right to mount, the second program never starts.
    if (second.output.find("RunWithoutEspeakNgData") == std::string::npos) {
        GTEST_SKIP() << "no mount namespace of its own: unshare exited with status " << second.exitCode
                     << (second.output.empty() ? " and said nothing" : ": " + second.output);
    }
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("[  PASSED  ] 1 test"), std::string::npos) << second.output;
}

TEST_F(SpeechTest, RunWithoutEspeakNgData) {
    const char* data = std::getenv("MNEMOVA_ESPEAK_DATA_HIDDEN");
    if (data == nullptr) GTEST_SKIP() << "started by WithoutEspeakNgDataOneBoxGivesTheReason only";
    Start();
    TypeInto(Form1->Edit3, "bonjour");
    Press(Qt::Key_F11);
    const std::vector<std::string> texts = MessageTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(
        texts[0].rfind(kNoSound + "espeak-ng ne peut démarrer avec ses données de " + data, 0), 0u)
        << texts[0];
    Press(Qt::Key_F11);
    Press(Qt::Key_F12);
    QApplication::processEvents();
    EXPECT_TRUE(MessageTexts().empty());
}

// A desktop's sound server, of this test's own.
class SoundTest : public SpeechTest {
protected:
    static void SetUpTestSuite() { server_ = new sound::Server(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        SpeechTest::SetUp();
        if (!server_->Problem().empty())
            GTEST_SKIP() << "no sound server can start: " << server_->Problem();
        setenv("PULSE_SERVER", server_->Address().c_str(), 1);
        recording_.emplace(speech::SampleRate());
        ASSERT_TRUE(QTest::qWaitFor([this] { return !recording_->Pump().empty(); }, 10000))
            << "parec records nothing";
    }
    void TearDown() override {
        recording_.reset();
        SpeechTest::TearDown();
    }
    // What the sink played from now until a sound has come and gone.
    std::vector<std::int16_t> Heard() {
        const auto quiet = static_cast<std::size_t>(recording_->Rate()) * 8 / 10;
        const bool ended = QTest::qWaitFor(
            [&] {
                const auto& samples = recording_->Pump();
                return sound::VoicedSpan(samples) > 0 && sound::SilenceAtEnd(samples) > quiet;
            },
            15000);
        EXPECT_TRUE(ended) << "no sound, or one that did not end";
        std::vector<std::int16_t> samples = recording_->Pump();
        recording_->Clear();
        return samples;
    }
    static void ExpectSpan(std::size_t heard, std::size_t made) {
        EXPECT_GT(heard, made * 85 / 100);
        EXPECT_LT(heard, made * 115 / 100);
    }

    static sound::Server* server_;
    std::optional<sound::Recording> recording_;
};
sound::Server* SoundTest::server_ = nullptr;

TEST_F(SoundTest, F11SpeaksTheFirstWordWhole) {
    Start();
    TypeInto(Form1->Edit3, "bonjour");
    recording_->Clear();
    Press(Qt::Key_F11);
    const std::vector<std::int16_t> heard = Heard();
    ExpectSpan(sound::VoicedSpan(heard), SynthesizedSpan("Français", "bonjour"));
    // The second word in the voice of its label, typed and not yet stored.
    TypeInto(Form1->Edit2, "Deutsch");
    TypeInto(Form1->Edit4, "Guten Morgen");
    Press(Qt::Key_F12);
    ExpectSpan(sound::VoicedSpan(Heard()), SynthesizedSpan("Deutsch", "Guten Morgen"));
    EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(SoundTest, ANewRequestCutsTheOneInProgress) {
    Start();
    const char* longText =
        "une longue phrase qui dure plusieurs secondes quand on la lit jusqu'au bout sans se "
        "presser";
    TypeInto(Form1->Edit3, longText);
    TypeInto(Form1->Edit2, "Anglais");
    TypeInto(Form1->Edit4, "cat");
    recording_->Clear();
    Press(Qt::Key_F11);
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return sound::VoicedSpan(recording_->Pump()) > 0; }, 10000));
    Press(Qt::Key_F12);
    const std::size_t heard = sound::VoicedSpan(Heard());
    EXPECT_LT(heard, SynthesizedSpan("Français", longText) / 2);
    EXPECT_GT(heard, SynthesizedSpan("Anglais", "cat"));
}

TEST_F(SoundTest, ReadingAloudSpeaksTheQuestionThenTheExpectedTermThenBothTermsOfAnEntry) {
    const char* second = "a rather long sentence in English to tell it from the question";
    WriteStore("Base.vqz", {Pair("chat", second)});
    WriteStore("info.vqz", {Record{std::string(kLabelsKey), "Français", "Anglais", "", ""}});
    Start();
    Choose(Form1->Lireautomatiquement1);
    Press(Qt::Key_F8);
    recording_->Clear();
    Click(Form1->Button2);  // question: the first term
    ExpectSpan(sound::VoicedSpan(Heard()), SynthesizedSpan("Français", "chat"));
    TypeInto(Form1->Edit4, "wrong");
    Click(Form1->Button2);  // check: the expected term, not the field's text
    ExpectSpan(sound::VoicedSpan(Heard()), SynthesizedSpan("Anglais", second));
    Press(Qt::Key_F7);  // reading mode shows the entry: both terms
    const std::size_t both = sound::VoicedSpan(Heard());
    EXPECT_GT(both, SynthesizedSpan("Français", "chat") + SynthesizedSpan("Anglais", second));
    EXPECT_TRUE(MessageTexts().empty());
}

}  // namespace
