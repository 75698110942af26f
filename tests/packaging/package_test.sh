#!/usr/bin/env bash
# Builds the Debian package from the build folder given, unpacks it into a
# scratch root and checks what a desktop sees: the files, the package's
# dependencies, a valid menu entry and AppStream description, and a launcher
# that keeps the record files in the user's data folder.
set -euo pipefail
BUILD="$(cd "$1" && pwd)"
SCRATCH="$(realpath "$(mktemp -d)")"  # as /proc shows the program's path
trap 'rm -rf "$SCRATCH"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cpack --config "$BUILD/CPackConfig.cmake" -G DEB -B "$SCRATCH/out" >/dev/null
debs=("$SCRATCH"/out/mnemova_*.deb)
deb="${debs[0]}"
[ -f "$deb" ] || { echo "FAIL: no package built" >&2; exit 1; }

depends="$(dpkg-deb -f "$deb" Depends)"
# The speech and chart libraries come from the plugins, which the program
# loads at their first use.
for needed in libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins fonts-wine libespeak-ng1 libpulse0 \
    libqt6charts6; do
    tr ',' '\n' <<<"$depends" | awk '{ print $1 }' | grep -qx "$needed" ||
        fail "the package does not depend on $needed: $depends"
done
[ "$(dpkg-deb -f "$deb" Section)" = education ] || fail "section is not education"

ROOT="$SCRATCH/root"
dpkg-deb -x "$deb" "$ROOT"
for file in usr/bin/mnemova usr/bin/mnemova-launcher usr/bin/mnemova-lists; do
    [ -x "$ROOT/$file" ] || fail "$file is missing or not executable"
done
[ -f "$ROOT/usr/share/man/man1/mnemova-lists.1" ] || fail "the manual page of mnemova-lists is missing"
# The plugins where the program looks for them beside usr/bin, each a library
# whose own libraries are all found.
for plugin in mnemova-speech.so mnemova-charts.so; do
    file="$ROOT/usr/lib/mnemova/$plugin"
    if [ ! -f "$file" ]; then
        fail "usr/lib/mnemova/$plugin is missing"
    elif ldd "$file" | grep -q "not found"; then
        fail "$plugin needs libraries that are not installed: $(ldd "$file" | grep "not found")"
    fi
done
entry="$ROOT/usr/share/applications/mnemova.desktop"
[ -f "$ROOT/usr/share/icons/hicolor/scalable/apps/mnemova.svg" ] || fail "the icon is missing"
desktop-file-validate "$entry" || fail "the menu entry is not valid"
# Which menu it shows in, what it starts and with which icon.
grep -qx 'Categories=Education;.*' "$entry" || fail "the menu entry is not in Education"
grep -qx 'Exec=mnemova-launcher' "$entry" || fail "the menu entry does not start the launcher"
grep -qx 'Icon=mnemova' "$entry" || fail "the menu entry does not show the icon"
# The project has no domain of its own to build a reverse-DNS name from.
appstreamcli validate --no-net --override=cid-desktopapp-is-not-rdns=info \
    "$ROOT/usr/share/metainfo/mnemova.metainfo.xml" >/dev/null ||
    fail "the AppStream description is not valid"

# Starts a command in `dir` with the environment given after it, waits until
# the program is ready to quit as asked, asks it to (as the desktop session
# does at its end), and checks that it ends well.
run_until_quit() {
    local dir="$1"
    shift
    (cd "$dir" && exec env -u XDG_DATA_HOME QT_QPA_PLATFORM=offscreen "$@") &
    local pid=$! mask
    for _ in $(seq 300); do
        # The launcher execs the program, which then catches SIGTERM (bit 15).
        mask="$(awk '/^SigCgt:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)"
        [ -n "$mask" ] || break  # it has ended already
        if [ "$(readlink "/proc/$pid/exe")" = "$ROOT/usr/bin/mnemova" ] && (((0x$mask >> 14) & 1)); then
            break
        fi
        sleep 0.1
    done
    kill -TERM "$pid" 2>/dev/null || true
    local status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "$* ended with status $status"
}

# Where each way of starting keeps the record files.
home="$SCRATCH/home"
elsewhere="$SCRATCH/elsewhere"
mkdir -p "$home" "$elsewhere"
cases=(
    "menu, default data folder|$home/.local/share/mnemova|HOME=$home $ROOT/usr/bin/mnemova-launcher"
    "menu, XDG_DATA_HOME|$SCRATCH/data/mnemova|HOME=$home XDG_DATA_HOME=$SCRATCH/data $ROOT/usr/bin/mnemova-launcher"
    "menu, relative XDG_DATA_HOME ignored|$home/.local/share/mnemova|HOME=$home XDG_DATA_HOME=data $ROOT/usr/bin/mnemova-launcher"
    "terminal, working folder|$elsewhere|HOME=$home $ROOT/usr/bin/mnemova"
)
for case in "${cases[@]}"; do
    IFS='|' read -r name folder command <<<"$case"
    rm -rf "$home" "$SCRATCH/data" "$elsewhere"
    mkdir -p "$home" "$elsewhere"
    # shellcheck disable=SC2086  # the command is words: variables, then the program
    run_until_quit "$elsewhere" $command
    for file in info.vqz listes.vqz random.vqz Base.vqz; do
        [ -f "$folder/$file" ] || fail "$name: $folder/$file was not written"
    done
    if [ "$folder" != "$elsewhere" ]; then
        [ "$(stat -c %a "$folder")" = 700 ] || fail "$name: $folder is not private"
        stray="$(find "$home" "$elsewhere" -maxdepth 1 -name '*.vqz')"
        [ -z "$stray" ] || fail "$name: record files outside the data folder: $stray"
    fi
done

if [ "$failures" -gt 0 ]; then
    echo "$failures failures" >&2
    exit 1
fi
echo "The package installs, and its launcher keeps the files in the data folder."
