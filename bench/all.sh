#!/usr/bin/env bash
# Builds and runs every benchmark of bench/ and prints one table: each figure
# a benchmark judges, its target, met or missed, and the machine's load when
# that benchmark started, under the date, the machine and the build.
#
# A benchmark is a program of bench/ whose name ends in _bench or _sim; the
# start-up benchmark runs through startup.sh, on a private X server. Each
# reports its figures through bench/Figures.h, which this script collects
# (MNEMOVA_FIGURES). Arguments: the benchmarks to run (all by default), as
# `bench/all.sh revision_bench startup_bench`. Each one's output is kept in
# build/bench/logs/. Exits 1 when a target is missed or a benchmark fails.
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
PACKAGES+=(xvfb libxcb1-dev pulseaudio pulseaudio-utils)
install_missing
configure
cmake --build "$BUILD" --target bench/all

programs=()
if [ "$#" -gt 0 ]; then
    programs=("$@")
else
    for program in "$BUILD"/bench/*_bench "$BUILD"/bench/*_sim; do
        [ -x "$program" ] && [ -f "$program" ] && programs+=("$(basename "$program")")
    done
fi

LOGS="$BUILD/bench/logs"
mkdir -p "$LOGS"
FIGURES="$(mktemp)"
ROWS="$(mktemp)"
trap 'rm -f "$FIGURES" "$ROWS"' EXIT
load() { cut -d' ' -f1 /proc/loadavg; }

date="$(date '+%Y-%m-%d %H:%M')"
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
for program in "${programs[@]}"; do
    if [ "$program" != startup_bench ] && [ ! -x "$BUILD/bench/$program" ]; then
        printf '%s\t%s\t\t\t\t\tnot built\t\n' "$program" "-" >>"$ROWS"
        continue
    fi
    at="$(load)"
    echo "=== $program (load $at)"
    : >"$FIGURES"
    status=0
    if [ "$program" = startup_bench ]; then
        MNEMOVA_FIGURES="$FIGURES" "$ROOT/bench/startup.sh" 2>&1 | tee "$LOGS/$program.log" || status=$?
    else
        (cd "$BUILD/bench" && MNEMOVA_FIGURES="$FIGURES" QT_QPA_PLATFORM=offscreen "./$program") 2>&1 |
            tee "$LOGS/$program.log" || status=$?
    fi
    # Each figure with the load its benchmark started at.
    awk -F'\t' -v load="$at" 'BEGIN { OFS = "\t" } { print $1, $2, $3, $4, $5, $6, $7, load }' \
        "$FIGURES" >>"$ROWS"
    if [ ! -s "$FIGURES" ]; then
        case "$status" in
            0) verdict="no figures" ;;
            77) last="$(tail -n 1 "$LOGS/$program.log")" && verdict="skipped (${last#skipped: })" ;;
            *) verdict="failed ($status)" ;;
        esac
        printf '%s\t%s\t\t\t\t\t%s\t%s\n' "$program" "-" "$verdict" "$at" >>"$ROWS"
    elif [ "$status" -ne 0 ] && ! grep -q MISSED "$FIGURES"; then
        printf '%s\t%s\t\t\t\t\tfailed (%s)\t%s\n' "$program" "-" "$status" "$at" >>"$ROWS"
    fi
done
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

cpu="$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)"
os="$(. /etc/os-release && echo "$PRETTY_NAME")"
compiler="$(awk -F= '/^CMAKE_CXX_COMPILER:/ { print $2 }' "$BUILD/CMakeCache.txt")"
build_type="$(awk -F= '/^CMAKE_BUILD_TYPE:/ { print $2 }' "$BUILD/CMakeCache.txt")"
echo
echo "Benchmarks of $date on ${cpu:-an unknown processor} ($(nproc) cores), $os"
echo "$("$compiler" --version | head -n 1), $build_type; load average $load_before at the start, $load_after at the end"
echo
awk -F'\t' '
    BEGIN { printf "%-15s %-48s %10s %12s %6s  %s\n", "benchmark", "figure", "measured", "target", "load", "verdict" }
    {
        unit = $4 == "" ? "" : " " $4
        measured = $3 == "" ? "" : sprintf("%.2f%s", $3, unit)
        target = $5 == "" ? "" : sprintf("%s %.2f%s", $5, $6, unit)
        printf "%-15s %-48s %10s %12s %6s  %s\n", $1, $2, measured, target, $8, $7
        if ($7 == "met") met++; else if ($7 == "MISSED") missed++; else other++
    }
    END { printf "\n%d figures met, %d missed; benchmarks without figures: %d\n", met, missed, other }
' "$ROWS"
! grep -qP '\t(MISSED|failed|not built)' "$ROWS"
