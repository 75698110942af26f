#!/usr/bin/env bash
# Builds the program and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ and runs every test there; any
# report fails the run. Called by test.sh.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
ASAN_BUILD="$ROOT/build-asan"
export QT_QPA_PLATFORM=offscreen
# Set before building: the build lists the tests by running them.
# strndup is not checked: Debian 12's libxkbcommon-x11 reads past a keymap name
# with it when Qt connects to an X server (the screen reader's check); our code
# does not call it.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:intercept_strndup=0
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
if [ ! -f "$ASAN_BUILD/build.ninja" ]; then
    # -O1 keeps the build and the large-file tests quick; -g1 is enough for stack traces.
    cmake -S "$ROOT" -B "$ASAN_BUILD" -G Ninja -DMNEMOVA_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
        -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
fi
cmake --build "$ASAN_BUILD"
# The kills test the files, not the memory: a few are enough here.
export MNEMOVA_KILLS=5 MNEMOVA_JOURNAL_KILLS=3
ctest --test-dir "$ASAN_BUILD" --output-on-failure --timeout 600
