// What a start loads: the speech and chart stacks come with their plugins at
// their first use, not before the first paint; and a program whose plugins
// are missing or broken says so in its boxes and goes on. A program of its
// own, linked as the program is, so that nothing of a test maps them first.
#include <QLabel>
#include <cstdlib>
#include <fstream>
#include <set>

#include "Process.h"
#include "Support.h"

namespace {

namespace fs = std::filesystem;

const std::string kNoSound = "Aucune sortie son disponible : ";
const std::string kNoCharts = "Aucun graphique disponible : ";

// Each library by the start of its file's name.
const std::vector<std::string> kSpeechLibraries = {"libespeak-ng.so", "libpulse-simple.so",
                                                   "libpulse.so", "mnemova-speech.so"};
const std::vector<std::string> kChartLibraries = {"libQt6Charts.so", "libQt6OpenGLWidgets.so",
                                                  "mnemova-charts.so"};

// Those of `libraries` that this process maps now.
std::set<std::string> Mapped(const std::vector<std::string>& libraries) {
    std::set<std::string> mapped;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const std::size_t slash = line.rfind('/');
        if (slash == std::string::npos) continue;
        const std::string file = line.substr(slash + 1);
        for (const std::string& library : libraries) {
            if (file.rfind(library, 0) == 0) mapped.insert(library);
        }
    }
    return mapped;
}

std::set<std::string> All(const std::vector<std::string>& libraries) {
    return {libraries.begin(), libraries.end()};
}

class StartupTest : public MainWindowTest {
protected:
    void TearDown() override {
        MainWindowTest::TearDown();
        unsetenv("PULSE_SERVER");
    }
    // A sound server that nobody listens on: nothing is played anywhere.
    void NoSoundServer() {
        setenv("PULSE_SERVER", ("unix:" + dir_->Path().string() + "/no-server").c_str(), 1);
    }
    // Speaks the first term and waits for the box that comes with it.
    std::string PressF11() {
        TypeInto(Form1->Edit3, "bonjour");
        Press(Qt::Key_F11);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !boxes.empty(); }, 10000));
        const std::vector<std::string> texts = MessageTexts();
        return texts.empty() ? std::string() : texts.front();
    }
};

// The only test of this program that loads a plugin in its own process.
TEST_F(StartupTest, SpeechAndChartsAreMappedAtTheirFirstUseOnly) {
    NoSoundServer();
    Start();
    QApplication::processEvents();
    EXPECT_EQ(Mapped(kSpeechLibraries), std::set<std::string>{}) << "once the window is shown";
    EXPECT_EQ(Mapped(kChartLibraries), std::set<std::string>{}) << "once the window is shown";

    EXPECT_EQ(PressF11().rfind(kNoSound, 0), 0u);
    EXPECT_EQ(Mapped(kSpeechLibraries), All(kSpeechLibraries)) << "after the first F11";
    EXPECT_EQ(Mapped(kChartLibraries), std::set<std::string>{}) << "after the first F11";

    std::set<std::string> whileShown;
    onDialog = [&whileShown](TForm&) {
        QApplication::processEvents();
        whileShown = Mapped(kChartLibraries);
    };
    Choose(Form1->Progres1);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(whileShown, All(kChartLibraries)) << "in the first progress window";
    EXPECT_TRUE(MessageTexts().empty());
}

// Run by ProgramsWithAndWithoutTheirPlugins in a copy of this program, which
// reads what it prints.
TEST_F(StartupTest, RunWithThePluginsAsFound) {
    if (std::getenv("MNEMOVA_PLUGINS_AS_FOUND") == nullptr)
        GTEST_SKIP() << "run by ProgramsWithAndWithoutTheirPlugins only";
    WriteStore("Base.vqz", {Pair("chat", "cat"), Pair("chien", "dog")});
    NoSoundServer();
    Start();
    std::printf("sound: %s\n", PressF11().c_str());

    bool titleOnly = false;
    onDialog = [&titleOnly](TForm&) {
        QApplication::processEvents();
        TForm6& progress = *Form1->Form6;
        // Without its charts the window still shows its counts.
        EXPECT_EQ(progress.GroupBox1.Entries.Caption(), "2");
        const auto* title = progress.Chart2.Handle()->findChild<QLabel*>();
        titleOnly = title != nullptr;
        if (titleOnly) {
            EXPECT_TRUE(title->isVisible());
            EXPECT_EQ(title->text().toStdString(), progress.Chart2.Title());
        }
    };
    Choose(Form1->Progres1);
    const std::vector<std::string> texts = MessageTexts();
    std::printf("charts: %s\n", texts.empty() ? "" : texts.front().c_str());
    std::printf("drawn: %s\n", titleOnly ? "title only" : "chart");
    // Each box once a run.
    Choose(Form1->Progres1);
    Press(Qt::Key_F11);
    QApplication::processEvents();
    EXPECT_EQ(dialogs, 2);
    EXPECT_TRUE(MessageTexts().empty());
}

// A copy of this program in a folder of its own (bin/), with its plugins
// where an install puts them, as files that are not libraries, or nowhere.
TEST(Plugins, ProgramsWithAndWithoutTheirPlugins) {
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const fs::path built = fs::path(self).parent_path();
    struct Case {
        const char* name;
        const char* installed;  // what lib/mnemova holds: "", "empty files" or "plugins"
        std::string sound, charts, drawn;
    };
    const ScratchDir scratch("mnemova-plugins");
    const fs::path bin = scratch.Path() / "bin";
    const fs::path installed = (bin / MNEMOVA_PLUGIN_RELATIVE_DIR).lexically_normal();
    const std::string nowhere = " n'est ni dans " + bin.string() + " ni dans " + installed.string();
    const Case cases[] = {
        {"none", "", kNoSound + "le module « mnemova-speech.so »" + nowhere,
         kNoCharts + "le module « mnemova-charts.so »" + nowhere, "title only"},
        {"not libraries", "empty files",
         kNoSound + "le module " + (installed / "mnemova-speech.so").string() +
             " ne peut être chargé (",
         kNoCharts + "le module " + (installed / "mnemova-charts.so").string() +
             " ne peut être chargé (",
         "title only"},
        {"installed", "plugins", kNoSound + "aucun serveur de son ne répond", "", "chart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(scratch.Path() / "bin");
        fs::remove_all(scratch.Path() / "lib");
        fs::create_directories(bin);
        fs::create_directories(installed);
        fs::copy_file(self, bin / "startup_tests");
        for (const char* plugin : {"mnemova-speech.so", "mnemova-charts.so"}) {
            if (std::string(c.installed) == "empty files")
                std::ofstream(installed / plugin).flush();
            if (std::string(c.installed) == "plugins")
                fs::create_symlink(fs::canonical(built / plugin), installed / plugin);
        }
        setenv("MNEMOVA_PLUGINS_AS_FOUND", "1", 1);
        Process run({(bin / "startup_tests").string(),
                     "--gtest_filter=StartupTest.RunWithThePluginsAsFound"});
        unsetenv("MNEMOVA_PLUGINS_AS_FOUND");
        ASSERT_TRUE(run.Finish());
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
        const auto line = [&run](const std::string& start) {
            const std::size_t at = run.output.find("\n" + start);
            if (at == std::string::npos) return std::string("(none)");
            const std::size_t from = at + 1 + start.size();
            return run.output.substr(from, run.output.find('\n', from) - from);
        };
        EXPECT_EQ(line("sound: ").rfind(c.sound, 0), 0u) << line("sound: ");
        EXPECT_EQ(line("charts: ").rfind(c.charts, 0), 0u) << line("charts: ");
        EXPECT_EQ(line("drawn: "), c.drawn);
    }
}

}  // namespace
