#!/usr/bin/env bash
# Builds everything in build/ and runs every test; then runs them all again
# under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/), and
# each fuzzer for FUZZ_SECONDS (30 unless set; 0 skips them) in build-fuzz/,
# and the store's, the journal's, the import layer's and the list tool's tests cross-built
# for Windows under Wine in build-windows/.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
# clang and its runtime for the fuzzers; unshare and setpriv for the tests of failing disks;
# an X server, a session bus and the accessibility bus for the screen reader's check;
# qt6ct's platform theme and xvfb-run's xauth for the windows on themed desktops (tests/ui/theme_test.cpp);
# a sound server and its recorder for pronunciation (tests/ui/speech_test.cpp).
install_missing clang libclang-rt-dev util-linux xvfb dbus-daemon at-spi2-core python3-pyatspi qt6ct xauth \
    pulseaudio pulseaudio-utils
# GUI tests run on Qt's offscreen platform, also when they are listed at build time.
export QT_QPA_PLATFORM=offscreen
# The tests run the program as a desktop user would, and Qt (the file dialog's
# history), PulseAudio (its cookie), dconf and Wine keep files in that user's
# home: the run gets a home of its own, removed at the end.
TEST_HOME="$(mktemp -d "${TMPDIR:-/tmp}/mnemova-test-home.XXXXXX")"
trap 'rm -rf "$TEST_HOME"' EXIT
export HOME="$TEST_HOME" XDG_CONFIG_HOME="$TEST_HOME/.config" XDG_CACHE_HOME="$TEST_HOME/.cache" \
    XDG_DATA_HOME="$TEST_HOME/.local/share" XDG_STATE_HOME="$TEST_HOME/.local/state"
configure -DMNEMOVA_WERROR=ON
cmake --build "$BUILD"
ctest --test-dir "$BUILD" --output-on-failure --timeout 300

"$ROOT/scripts/sanitize.sh"
"$ROOT/scripts/fuzz.sh" "${FUZZ_SECONDS:-30}"
"$ROOT/scripts/windows.sh"
