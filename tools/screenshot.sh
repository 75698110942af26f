#!/usr/bin/env bash
# Renders the README's pictures on Qt's offscreen platform into docs/: the main
# window at first start (drawn by the test that also checks that every caption
# fits its control), then each mode of the main window and each dialog, then
# the main window and the progress window on a dark desktop (qt6ct's platform
# theme with its "darker" scheme and Fusion, set up as its users have it) and
# the main window at a scale factor of 2.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT_BUILD="${BUILD:-$ROOT/build}"
source "$ROOT/scripts/common.sh"
install_missing qt6ct
BUILD="$OUT_BUILD"
export QT_QPA_PLATFORM=offscreen
cmake --build "$BUILD" --target ui_tests screenshots
MNEMOVA_SCREENSHOT="$ROOT/docs/main-window.png" \
    "$BUILD/tests/ui/ui_tests" --gtest_filter='LayoutTest.EveryCaptionFitsItsControl'
echo "Wrote $ROOT/docs/main-window.png"
"$BUILD/tests/ui/screenshots" "$ROOT/docs"

CONFIG="$(mktemp -d)"
trap 'rm -rf "$CONFIG"' EXIT
mkdir -p "$CONFIG/qt6ct"
cat > "$CONFIG/qt6ct/qt6ct.conf" <<'CONF'
[Appearance]
style=Fusion
custom_palette=true
color_scheme_path=/usr/share/qt6ct/colors/darker.conf

[Fonts]
general="DejaVu Sans,8,-1,5,400,0,0,0,0,0,0,0,0,0,0,1"
CONF
XDG_CONFIG_HOME="$CONFIG" QT_QPA_PLATFORMTHEME=qt6ct \
    "$BUILD/tests/ui/screenshots" "$ROOT/docs" main-quiz-second.png main-dark.png
XDG_CONFIG_HOME="$CONFIG" QT_QPA_PLATFORMTHEME=qt6ct \
    "$BUILD/tests/ui/screenshots" "$ROOT/docs" progress.png progress-dark.png
QT_SCALE_FACTOR=2 "$BUILD/tests/ui/screenshots" "$ROOT/docs" main-entry.png main-scale-2.png
