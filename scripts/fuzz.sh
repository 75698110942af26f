#!/usr/bin/env bash
# Builds the fuzzers with clang in build-fuzz/ and runs each for SECONDS (the
# first argument, 30 by default), starting from the seeds in fuzz/corpus and
# what earlier runs found in build-fuzz/corpus. A finding fails the run and
# is left in build-fuzz/. Called by test.sh.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
SECONDS_EACH="${1:-30}"
[ "$SECONDS_EACH" -gt 0 ] || exit 0
FUZZ_BUILD="$ROOT/build-fuzz"
if [ ! -f "$FUZZ_BUILD/build.ninja" ]; then
    CXX=clang++ cmake -S "$ROOT" -B "$FUZZ_BUILD" -G Ninja -DMNEMOVA_FUZZ=ON -DMNEMOVA_BUILD_GUI=OFF \
        -DBUILD_TESTING=OFF -DMNEMOVA_BUILD_BENCH=OFF \
        -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all"
fi
cmake --build "$FUZZ_BUILD"
# Long enough for a few records, and for 254 characters of four bytes each.
declare -A MAX_LEN=([load]=4000 [text]=1200 [import]=4000)
for target in load text import; do
    mkdir -p "$FUZZ_BUILD/corpus/$target"
    "$FUZZ_BUILD/fuzz/${target}_fuzzer" "$FUZZ_BUILD/corpus/$target" "$ROOT/fuzz/corpus/$target" \
        -max_len="${MAX_LEN[$target]}" -max_total_time="$SECONDS_EACH" -print_final_stats=1 \
        -artifact_prefix="$FUZZ_BUILD/${target}-"
done
