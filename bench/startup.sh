#!/usr/bin/env bash
# Builds the start-up benchmark and runs it on a private Xvfb server. Extra
# arguments go to the benchmark (the number of rounds). Installs what is
# missing, as the other scripts do.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
PACKAGES+=(xvfb libxcb1-dev)
install_missing
configure
cmake --build "$BUILD" --target startup_bench

# Xvfb picks a free display and writes its number on the descriptor given.
exec {displayfd}<> <(:)
Xvfb -displayfd "$displayfd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null' EXIT
read -r -u "$displayfd" number
export DISPLAY=":$number"
"$BUILD/bench/startup_bench" "$@"
