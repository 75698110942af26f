#!/usr/bin/env bash
# Cross-builds the record store, the journal, the import and export layer, the
# list tool and their tests for 64-bit Windows with mingw-w64 in
# build-windows/ and runs them under Wine, in a Wine prefix of its own that is
# removed at the end. Every step has a time limit. Called by test.sh.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
WIN_BUILD="$ROOT/build-windows"

if [ -z "${MNEMOVA_WINDOWS_NS:-}" ]; then
    # Wine's recommendations (fonts, sound, GStreamer, Vulkan) serve programs
    # with windows; the tests are console programs.
    timeout 900 bash -c 'source "$0"; NO_RECOMMENDS=1 install_missing "$@"' \
        "$ROOT/scripts/common.sh" g++-mingw-w64-x86-64-posix googletest wine64 wine \
        libz-mingw-w64-dev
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
# Nothing runs under Wine before ctest (the tests are listed then, not at
# build time), so the prefix is made while the build runs.
mkdir "$WINEPREFIX"
timeout 60 wineserver -p </dev/null >/dev/null 2>&1
timeout 300 wine wineboot --init </dev/null >/dev/null 2>&1 &
wineboot=$!

# Debian has no expat for mingw: it is built from Debian's own source package,
# fetched by apt-get with a list of source archives made from the machine's own
# archives, kept in build-windows/ with apt's state so that the system's is
# left alone. Built once; an empty build-windows/ builds it again.
EXPAT="$WIN_BUILD/expat"
if [ ! -f "$EXPAT/prefix/lib/libexpat.a" ]; then
    rm -rf "$EXPAT"
    mkdir -p "$EXPAT/apt/parts" "$EXPAT/apt/lists/partial" "$EXPAT/apt/cache/archives/partial" "$EXPAT/src"
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        if [ -f "$f" ]; then sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' "$f" >>"$EXPAT/apt/parts/debian.list"; fi
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        if [ -f "$f" ]; then sed 's/^Types:.*/Types: deb-src/' "$f" >"$EXPAT/apt/parts/$(basename "$f")"; fi
    done
    apt_src=(-q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$EXPAT/apt/parts"
             -o Dir::State::Lists="$EXPAT/apt/lists" -o Dir::Cache="$EXPAT/apt/cache"
             -o APT::Sandbox::User=root)
    # An archive that has no sources (a third party's) only costs its warning.
    timeout 300 apt-get "${apt_src[@]}" update >/dev/null || true
    # The newest version first; where a mirror lacks the security archive's
    # files, the release's own.
    codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    (cd "$EXPAT/src" && { timeout 300 apt-get "${apt_src[@]}" source expat >/dev/null 2>&1 ||
        { rm -rf ./*; timeout 300 apt-get "${apt_src[@]}" source "expat/$codename" >/dev/null; }; })
    rm -rf "$EXPAT/apt"
    echo "expat for Windows from $(basename "$(ls "$EXPAT"/src/*.dsc)" .dsc)"
    # The library alone, static: no tools, examples, tests or documentation.
    # The package's source is the upstream repository: the library is in expat/.
    timeout 300 cmake -S "$(ls -d "$EXPAT"/src/expat-*/expat | head -n 1)" -B "$EXPAT/build" -G Ninja \
        --log-level=WARNING -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$EXPAT/prefix" -DEXPAT_SHARED_LIBS=OFF \
        -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF \
        -DEXPAT_BUILD_DOCS=OFF -DEXPAT_BUILD_PKGCONFIG=OFF
    # Debian builds with autotools, whose configuration gives XML_DTD the value
    # that its security patches test; CMake's defines it empty.
    sed -i 's/^#define XML_DTD$/#define XML_DTD 1/' "$EXPAT/build/expat_config.h"
    timeout 600 cmake --build "$EXPAT/build" --target install >/dev/null
fi

# Optimised as the Linux build is, without its debug information, which
# nothing reads under Wine and which takes a fifth of the compile time.
if [ ! -f "$WIN_BUILD/build.ninja" ]; then
    timeout 300 cmake -S "$ROOT" -B "$WIN_BUILD" -G Ninja --log-level=WARNING \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DMNEMOVA_WERROR=ON \
        -DMNEMOVA_BUILD_GUI=OFF -DMNEMOVA_BUILD_BENCH=OFF \
        -DEXPAT_INCLUDE_DIR="$EXPAT/prefix/include" -DEXPAT_LIBRARY="$EXPAT/prefix/lib/libexpat.a" \
        -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
fi
timeout 1200 cmake --build "$WIN_BUILD"
wait "$wineboot"
timeout 600 ctest --test-dir "$WIN_BUILD" --output-on-failure --timeout 120 -j "$(nproc)"
