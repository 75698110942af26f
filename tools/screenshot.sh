#!/usr/bin/env bash
# Renders the README's pictures on Qt's offscreen platform into docs/: the main
# window at first start (drawn by the test that also checks that every caption
# fits its control), then each mode of the main window and each dialog.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-$ROOT/build}"
export QT_QPA_PLATFORM=offscreen
cmake --build "$BUILD" --target ui_tests screenshots
MNEMOVA_SCREENSHOT="$ROOT/docs/main-window.png" \
    "$BUILD/tests/ui/ui_tests" --gtest_filter='LayoutTest.EveryCaptionFitsItsControl'
echo "Wrote $ROOT/docs/main-window.png"
"$BUILD/tests/ui/screenshots" "$ROOT/docs"
