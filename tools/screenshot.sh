#!/usr/bin/env bash
# Renders the main window as it is at first start, on Qt's offscreen platform,
# into docs/main-window.png. The test that draws it also checks that every
# caption fits its control.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-$ROOT/build}"
export QT_QPA_PLATFORM=offscreen
cmake --build "$BUILD" --target ui_tests
MNEMOVA_SCREENSHOT="$ROOT/docs/main-window.png" \
    "$BUILD/tests/ui/ui_tests" --gtest_filter='LayoutTest.EveryCaptionFitsItsControl'
echo "Wrote $ROOT/docs/main-window.png"
