#!/usr/bin/env bash
# Writes the fuzzers' seed inputs into fuzz/corpus/load and fuzz/corpus/text.
# The seeds are committed; run this again only to change them.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "${BASH_SOURCE[0]}")"
rm -rf corpus
mkdir -p corpus/load corpus/text

# One field: a length byte (the text's length unless given), the text, zeros up to 255 bytes.
field() {
    local text="$1" length="${2:-${#1}}"
    printf "\\x$(printf %02x "$length")"
    printf '%s' "$text"
    head -c $((254 - ${#text})) /dev/zero
}
record() { field "$1"; field "$2"; field "${3:-}"; field "${4:-}"; field "${5:-}"; }

# Texts as they are on disk, Windows-1252.
record "chat" "chat" "cat" > corpus/load/word
record "$(printf 'caf\xe9')" "$(printf 'caf\xe9')" "coffee" "$(printf '\x80 \x9c')" > corpus/load/accents
{ record "Base" "Base" "Fichier"; record "Verbes" "Verbes" "Liste 1"; } > corpus/load/two
{ field "" 0; field "$(head -c 254 /dev/zero | tr '\0' z)" 255; field "after" 5; field "x" 0; field ""; } \
    > corpus/load/lengths
high=$(for b in $(seq 128 255); do printf "\\x$(printf %02x "$b")"; done)
record "$high" "$(printf '\x81\x8d\x8f\x90\x9d')" > corpus/load/high
{ record "k" "t"; head -c 700 /dev/zero; } > corpus/load/partial

# Texts as the user types them, UTF-8.
printf 'chat' > corpus/text/ascii
printf 'caf\xc3\xa9 \xe2\x82\xac \xc5\x93' > corpus/text/french
printf '\xc2\x81\xc2\x8d\xc2\x8f\xc2\x90\xc2\x9d' > corpus/text/unassigned
printf 'a\xf0\x9f\x98\x80b\xe6\x97\xa5' > corpus/text/outside
printf '\xc3\x28\xa9\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xe2\x82' > corpus/text/malformed
for _ in $(seq 300); do printf '\xc3\xa9'; done > corpus/text/long
for b in $(seq 0 255); do printf "\\x$(printf %02x "$b")"; done > corpus/text/bytes

# Word list files to import: the test fixtures, and one of quoting alone.
mkdir -p corpus/import
cp ../tests/exchange/fixtures/* corpus/import/
printf 'a;b;c\r\n"x\r\ny";"z""";\r\n' > corpus/import/quoted.csv
