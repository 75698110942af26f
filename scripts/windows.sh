#!/usr/bin/env bash
# Cross-builds the record store, the journal, the import and export layer
# (with expat and Gumbo, built from Debian's sources), the list tool and their
# tests for 64-bit Windows with mingw-w64 in build-windows/ and runs them under
# Wine, in a Wine prefix of its own that is removed at the end. Every step has
# a time limit. Called by test.sh.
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

# Debian has neither expat nor Gumbo for mingw: each is built from Debian's
# own source package, fetched by apt-get with a list of source archives made
# from the machine's own archives, with apt's state kept in build-windows/ so
# that the system's is left alone. Each is built once; an empty
# build-windows/ builds them again.
APT_STATE="$WIN_BUILD/apt"
apt_src=(-q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$APT_STATE/parts"
         -o Dir::State::Lists="$APT_STATE/lists" -o Dir::Cache="$APT_STATE/cache"
         -o APT::Sandbox::User=root)
apt_ready=""
# Fetches and unpacks the source package $1 in $2/src, afresh.
fetch_source() {
    local package="$1" dir="$2" f codename
    if [ -z "$apt_ready" ]; then
        rm -rf "$APT_STATE"
        mkdir -p "$APT_STATE/parts" "$APT_STATE/lists/partial" "$APT_STATE/cache/archives/partial"
        for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
            if [ -f "$f" ]; then sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' "$f" >>"$APT_STATE/parts/debian.list"; fi
        done
        for f in /etc/apt/sources.list.d/*.sources; do
            if [ -f "$f" ]; then sed 's/^Types:.*/Types: deb-src/' "$f" >"$APT_STATE/parts/$(basename "$f")"; fi
        done
        # An archive that has no sources (a third party's) only costs its warning.
        timeout 300 apt-get "${apt_src[@]}" update >/dev/null || true
        apt_ready=1
    fi
    rm -rf "$dir"
    mkdir -p "$dir/src"
    # The newest version first; where a mirror lacks the security archive's
    # files, the release's own.
    codename="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    (cd "$dir/src" && { timeout 300 apt-get "${apt_src[@]}" source "$package" >/dev/null 2>&1 ||
        { rm -rf ./*; timeout 300 apt-get "${apt_src[@]}" source "$package/$codename" >/dev/null; }; }) ||
        return 1
    echo "$package for Windows from $(basename "$(ls "$dir"/src/*.dsc)" .dsc)"
}

EXPAT="$WIN_BUILD/expat"
if [ ! -f "$EXPAT/prefix/lib/libexpat.a" ]; then
    fetch_source expat "$EXPAT"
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

# Where the mirror lacks a package's archives for this release, as this
# project's lacks Gumbo's (it has the .dsc alone), the upstream archive of
# the next release's package: for Gumbo, trixie's 0.13.0, the same API. It is
# fetched by apt-get too, with a list and a state of its own, and so checked
# against that release's signed index; Debian's changes to it are not there.
fetch_next_upstream() {
    local package="$1" dir="$2" uri state="$WIN_BUILD/apt-next"
    # The machine's Debian archive, as its lists name it.
    uri="$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list 2>/dev/null |
        sed -n 's/^URIs: *\([^ ]*\).*/\1/p; s/^deb \([^ ]*\) .*/\1/p' | grep debian | grep -v security |
        head -n 1 || true)"
    rm -rf "$state" "$dir"
    mkdir -p "$state/parts" "$state/lists/partial" "$state/cache/archives/partial" "$dir/src"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri trixie main" \
        >"$state/parts/next.list"
    local apt_next=(-q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$state/parts"
                    -o Dir::State::Lists="$state/lists" -o Dir::Cache="$state/cache"
                    -o APT::Sandbox::User=root)
    timeout 300 apt-get "${apt_next[@]}" update >/dev/null
    (cd "$dir/src" && timeout 300 apt-get "${apt_next[@]}" source --download-only "$package/trixie" \
        >/dev/null 2>&1) || true
    rm -rf "$state"
    local archive
    archive="$(ls "$dir"/src/*.orig.tar.* 2>/dev/null | head -n 1 || true)"
    if [ -z "$archive" ]; then
        echo "$package: no source archive on this mirror, neither this release's nor trixie's" >&2
        return 1
    fi
    tar -xf "$archive" -C "$dir/src"
    echo "$package for Windows from $(basename "$archive") (upstream's, without Debian's changes)"
}

GUMBO="$WIN_BUILD/gumbo"
if [ ! -f "$GUMBO/prefix/lib/libgumbo.a" ]; then
    fetch_source gumbo-parser "$GUMBO" 2>/dev/null || fetch_next_upstream gumbo-parser "$GUMBO"
    # The package builds with autotools and libtool, which a cross build does
    # without: the library is src/*.c, plain C99 with no dependencies, made
    # here into a static library by a project of a few lines.
    mkdir "$GUMBO/project"
    cat >"$GUMBO/project/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.22)
project(gumbo C)
file(GLOB sources ${GUMBO_SOURCE}/*.c)
add_library(gumbo STATIC ${sources})
set_target_properties(gumbo PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
install(TARGETS gumbo ARCHIVE DESTINATION lib)
install(FILES ${GUMBO_SOURCE}/gumbo.h ${GUMBO_SOURCE}/tag_enum.h DESTINATION include)
EOF
    timeout 300 cmake -S "$GUMBO/project" -B "$GUMBO/build" -G Ninja --log-level=WARNING \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$GUMBO/prefix" \
        -DGUMBO_SOURCE="$(ls -d "$GUMBO"/src/gumbo-parser*/src | head -n 1)"
    timeout 600 cmake --build "$GUMBO/build" --target install >/dev/null
fi
rm -rf "$APT_STATE"

# Optimised as the Linux build is, without its debug information, which
# nothing reads under Wine and which takes a fifth of the compile time.
if [ ! -f "$WIN_BUILD/build.ninja" ]; then
    timeout 300 cmake -S "$ROOT" -B "$WIN_BUILD" -G Ninja --log-level=WARNING \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" -DMNEMOVA_WERROR=ON \
        -DMNEMOVA_BUILD_GUI=OFF -DMNEMOVA_BUILD_BENCH=OFF \
        -DEXPAT_INCLUDE_DIR="$EXPAT/prefix/include" -DEXPAT_LIBRARY="$EXPAT/prefix/lib/libexpat.a" \
        -DGUMBO_INCLUDE_DIR="$GUMBO/prefix/include" -DGUMBO_LIBRARY="$GUMBO/prefix/lib/libgumbo.a" \
        -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
fi
timeout 1200 cmake --build "$WIN_BUILD"
wait "$wineboot"
timeout 600 ctest --test-dir "$WIN_BUILD" --output-on-failure --timeout 120 -j "$(nproc)"
