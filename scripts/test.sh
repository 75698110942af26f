#!/usr/bin/env bash
# Builds everything in build/ and runs every test.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing
# GUI tests run on Qt's offscreen platform, also when they are listed at build time.
export QT_QPA_PLATFORM=offscreen
configure -DMNEMOVA_WERROR=ON
cmake --build "$BUILD"
ctest --test-dir "$BUILD" --output-on-failure --timeout 300
