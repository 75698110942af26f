#!/usr/bin/env bash
# Builds everything in build/ and runs every test.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing
configure -DMNEMOVA_WERROR=ON
cmake --build "$BUILD"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD" --output-on-failure --timeout 300
