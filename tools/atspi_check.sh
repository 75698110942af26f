#!/usr/bin/env bash
# Starts Mnemova in a scratch folder on a private Xvfb, with the desktop's
# accessibility bus, and checks what a screen reader finds in its window
# (tools/atspi_check.py).
#   tools/atspi_check.sh            installs what is missing, builds, checks
#   tools/atspi_check.sh PROGRAM    checks PROGRAM; exits 77 (skipped) when
#                                   Xvfb, D-Bus or pyatspi is not installed
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ $# -eq 0 ]; then
    source "$HERE/../scripts/common.sh"
    PACKAGES+=(xvfb dbus-daemon at-spi2-core python3-pyatspi)
    install_missing
    # shellcheck disable=SC2119  # configures build/ as it is, with no options
    configure
    cmake --build "$BUILD" --target mnemova
    PROGRAM="$BUILD/app/mnemova"
else
    PROGRAM="$(realpath "$1")"
    for tool in Xvfb dbus-run-session; do
        command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
    done
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "skipped: no pyatspi"; exit 77; }
fi

SCRATCH="$(mktemp -d)"
# What the program says on its error stream, shown only when the check fails.
ERRORS="$(mktemp)"
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$SCRATCH" "$ERRORS"' EXIT
read -r -u "$displayfd" number

# A session bus of its own starts the accessibility bus on demand; Qt joins it
# without asking the desktop's settings.
cd "$SCRATCH"
export DISPLAY=":$number" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 PROGRAM HERE ERRORS
# shellcheck disable=SC2016  # expanded by the inner shell, inside the session
timeout 300 dbus-run-session -- bash -c '
    "$PROGRAM" 2>"$ERRORS" &
    program=$!
    status=0
    /usr/bin/python3 "$HERE/atspi_check.py" || status=$?
    kill -TERM "$program"
    wait "$program" || status=1
    if [ "$status" -ne 0 ]; then
        echo "the program said:"
        tail -n 60 "$ERRORS"
    fi
    exit "$status"
' 2> >(grep -v -e "Failed to set fd limit" -e "Activating service" -e "Successfully activated" \
    -e "SpiRegistry daemon" >&2) | { grep -v "SpiRegistry daemon" || true; }
