// The program on desktops that theme Qt programs. Each desktop is set up the
// way its users meet it, in a process of its own: qt6ct's platform theme,
// loaded by Qt from QT_QPA_PLATFORMTHEME with its settings in a private
// XDG_CONFIG_HOME, and Qt's own scale factor, on Qt's offscreen platform and
// on an X server. theme_probe then works every window and checks it (see
// theme_probe.cpp).
#include <gtest/gtest.h>

#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// qt6ct's "darker" scheme with Fusion, and a desktop font no larger than the design's.
const char kDarker[] =
    "[Appearance]\nstyle=Fusion\ncustom_palette=true\n"
    "color_scheme_path=/usr/share/qt6ct/colors/darker.conf\n"
    "[Fonts]\ngeneral=\"DejaVu Sans,8,-1,5,400,0,0,0,0,0,0,0,0,0,0,1\"\n";
// Fusion's light palette with a 12-point desktop font: 16 pixels at 96 dpi.
const char kLargeFont[] =
    "[Appearance]\nstyle=Fusion\n"
    "[Fonts]\ngeneral=\"DejaVu Sans,12,-1,5,400,0,0,0,0,0,0,0,0,0,0,1\"\n";
// A font of 30 points (40 pixels): the windows grow only up to twice the design.
const char kHugeFont[] =
    "[Appearance]\nstyle=Fusion\n"
    "[Fonts]\ngeneral=\"DejaVu Sans,30,-1,5,400,0,0,0,0,0,0,0,0,0,0,1\"\n";
// Both at once.
const char kDarkerLargeFont[] =
    "[Appearance]\nstyle=Fusion\ncustom_palette=true\n"
    "color_scheme_path=/usr/share/qt6ct/colors/darker.conf\n"
    "[Fonts]\ngeneral=\"DejaVu Sans,12,-1,5,400,0,0,0,0,0,0,0,0,0,0,1\"\n";

struct Desktop {
    const char* name;
    const char* qt6ct;         // qt6ct.conf; null: no platform theme
    const char* scaleFactor;   // QT_SCALE_FACTOR; null: none
    int fontPixels;            // the program's font that it should give
    const char* windowColour;  // the theme palette's window, to show it is in force
    bool onX = false;          // on an X server (Xvfb) rather than Qt's offscreen platform
};

bool XvfbInstalled() {
    return QFile::exists(QStringLiteral("/usr/bin/xvfb-run")) &&
           QFile::exists(QStringLiteral("/usr/bin/dbus-run-session"));
}

bool Qt6ctInstalled() {
    return QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         QStringLiteral("/platformthemes/libqt6ct.so"));
}

TEST(ThemeTest, EveryWindowReadsAndNothingIsCutOnEachDesktop) {
    const Desktop desktops[] = {
        {"no platform theme", nullptr, nullptr, 11, nullptr},
        {"qt6ct, Fusion, darker palette", kDarker, nullptr, 11, "#222020"},
        {"qt6ct, desktop font of 12 pt", kLargeFont, nullptr, 16, nullptr},
        {"qt6ct, desktop font of 30 pt", kHugeFont, nullptr, 22, nullptr},
        {"scale factor 1.25", nullptr, "1.25", 11, nullptr},
        {"scale factor 2", nullptr, "2", 11, nullptr},
        {"qt6ct darker, 12 pt, scale factor 1.25", kDarkerLargeFont, "1.25", 16, "#222020"},
        // A bare X session: Qt's generic theme names its own default font, which is no one's
        // choice.
        {"X server, no platform theme", nullptr, nullptr, 11, nullptr, true},
        {"X server, qt6ct darker, 12 pt", kDarkerLargeFont, nullptr, 16, "#222020", true},
    };
    std::vector<std::string> skipped;
    // Where controls overlap or run off their parent with no platform theme,
    // at the designed geometry (layout_test); the same may do so elsewhere, no others.
    std::vector<std::string> designed;
    for (const Desktop& d : desktops) {
        SCOPED_TRACE(d.name);
        if ((d.qt6ct != nullptr && !Qt6ctInstalled()) || (d.onX && !XvfbInstalled())) {
            skipped.push_back(d.name);
            continue;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR",
              "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI", "QT_ENABLE_HIGHDPI_SCALING",
              "XDG_CONFIG_HOME", "MNEMOVA_WINDOW_COLOUR"}) {
            env.remove(QString::fromLatin1(name));
        }
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   d.onX ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
        env.insert(QStringLiteral("MNEMOVA_FONT_PIXELS"), QString::number(d.fontPixels));
        QTemporaryDir config;
        ASSERT_TRUE(config.isValid());
        if (d.qt6ct != nullptr) {
            ASSERT_TRUE(QDir(config.path()).mkpath(QStringLiteral("qt6ct")));
            QFile file(config.filePath(QStringLiteral("qt6ct/qt6ct.conf")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(d.qt6ct);
            file.close();
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
            env.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QStringLiteral("qt6ct"));
        }
        if (d.scaleFactor != nullptr)
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(d.scaleFactor));
        if (d.windowColour != nullptr) {
            env.insert(QStringLiteral("MNEMOVA_WINDOW_COLOUR"),
                       QString::fromLatin1(d.windowColour));
        }

        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.setProcessChannelMode(QProcess::MergedChannels);
        if (d.onX) {
            // A desktop session has its session bus, which Qt joins on an X server.
            probe.start(QStringLiteral("/usr/bin/xvfb-run"),
                        {QStringLiteral("-a"), QStringLiteral("-s"),
                         QStringLiteral("-screen 0 1920x1080x24 -nolisten tcp"),
                         QStringLiteral("/usr/bin/dbus-run-session"), QStringLiteral("--"),
                         QStringLiteral(MNEMOVA_THEME_PROBE)});
        } else {
            probe.start(QStringLiteral(MNEMOVA_THEME_PROBE), {});
        }
        ASSERT_TRUE(probe.waitForFinished(240000)) << "the probe did not end";
        const QString output = QString::fromUtf8(probe.readAll());
        EXPECT_TRUE(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            << output.toStdString();
        // The figures, for the record.
        std::printf("%s:\n", d.name);
        std::vector<std::string> placement;
        for (const QString& line : output.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("  OVERLAP ")) ||
                line.startsWith(QLatin1String("  OUTSIDE "))) {
                placement.push_back(line.trimmed().toStdString());
            } else if (line.startsWith(QLatin1String("  "))) {
                std::printf("%s\n", qPrintable(line));
            }
        }
        if (d.qt6ct == nullptr && d.scaleFactor == nullptr) {
            designed = placement;
        } else {
            EXPECT_EQ(placement, designed) << "controls placed otherwise than designed";
        }
    }
    if (!skipped.empty()) {
        std::string names;
        for (const std::string& name : skipped) names += "; " + name;
        GTEST_SKIP()
            << "qt6ct is not installed (scripts/test.sh installs it), so these went untried"
            << names;
    }
}

}  // namespace
