#!/usr/bin/env bash
# Cross-builds the record store and its tests for 64-bit Windows with
# mingw-w64 in build-windows/ and runs them under Wine, in a Wine prefix of
# its own that is removed at the end. Every step has a time limit. Called by
# test.sh.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
WIN_BUILD="$ROOT/build-windows"

if [ -z "${MNEMOVA_WINDOWS_NS:-}" ]; then
    # Wine's recommendations (fonts, sound, GStreamer, Vulkan) serve programs
    # with windows; the tests are console programs.
    timeout 900 bash -c 'source "$0"; NO_RECOMMENDS=1 install_missing "$@"' \
        "$ROOT/scripts/common.sh" g++-mingw-w64-x86-64-posix googletest wine64 wine
    # Again in a mount namespace of its own where it may, so that it can mount
    # a small disk that nobody else sees for the full-disk test.
    if unshare --mount --propagation private true 2>/dev/null; then
        MNEMOVA_WINDOWS_NS=1 exec unshare --mount --propagation private "$0" "$@"
    fi
fi

SCRATCH="$(mktemp -d "${TMPDIR:-/tmp}/mnemova-windows.XXXXXX")"
export WINEPREFIX="$SCRATCH/prefix" WINEDEBUG=-all LANG=C.UTF-8
# No offer to install Mono or Gecko: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
finish() {
    timeout 60 wineserver -k >/dev/null 2>&1 || true
    if mountpoint -q "$SCRATCH/disk" 2>/dev/null; then umount "$SCRATCH/disk"; fi
    rm -rf "$SCRATCH"
}
trap finish EXIT

if [ -n "${MNEMOVA_WINDOWS_NS:-}" ]; then
    mkdir "$SCRATCH/disk"
    if timeout 30 mount -t tmpfs -o size=1m tmpfs "$SCRATCH/disk"; then
        # As the tests see it: Wine's drive Z: is the root of the Linux tree.
        export MNEMOVA_SMALL_DISK="Z:${SCRATCH//\//\\}\\disk"
    fi
fi

# The Wine server stays up until the end, and so do the helper processes that
# wineboot starts with it. Started here with their output sent away, none of
# them holds open the pipes of the build or of ctest, which wait for them.
mkdir "$WINEPREFIX"
timeout 60 wineserver -p </dev/null >/dev/null 2>&1
timeout 300 wine wineboot --init </dev/null >/dev/null 2>&1

if [ ! -f "$WIN_BUILD/build.ninja" ]; then
    timeout 300 cmake -S "$ROOT" -B "$WIN_BUILD" -G Ninja --log-level=WARNING \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DMNEMOVA_WERROR=ON \
        -DMNEMOVA_BUILD_GUI=OFF -DMNEMOVA_BUILD_BENCH=OFF
fi
timeout 1200 cmake --build "$WIN_BUILD"
timeout 600 ctest --test-dir "$WIN_BUILD" --output-on-failure --timeout 120
