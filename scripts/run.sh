#!/usr/bin/env bash
# Builds the program in build/ and starts it in the current directory.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing
configure
if ! grep -q 'build app/mnemova' "$BUILD/build.ninja"; then
    cmake --build "$BUILD"
    echo "Built the record store; the program's window does not exist yet."
    exit 0
fi
cmake --build "$BUILD" --target mnemova
exec "$BUILD/app/mnemova"
