#!/bin/sh
# Instructions per byte of CNmeaParser::feed on the 10 Hz stream, counted by callgrind.
# Usage: bench/gps/instructions-per-byte.sh [BUILD_DIR] [--no-gsv]
set -eu
build=${1:-build}
shift || true
out=$(mktemp)
trap 'rm -f "$out"' EXIT
bytes=$(valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='CNmeaParser::feed*' \
          "$build/bench/gps/nmea_feed_count" "$@" 2>/dev/null | sed -n 's/^bytes \([0-9]*\).*/\1/p')
instructions=$(sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$out")
awk -v i="$instructions" -v b="$bytes" 'BEGIN { printf "%d instructions / %d bytes = %.1f per byte\n", i, b, i / b }'
