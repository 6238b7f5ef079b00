#!/usr/bin/env bash
# Performance runs on simulated standing starts against the simulator's exact instants:
# the 400 m and 1000 m times and the 0-100 km/h distance, at 1, 5, 10 and 25 Hz with 0,
# 0.3 and 1 m of position noise. Go at the first fix, so the beep comes at 4.00 s and the
# car leaves at 5 s; every time counts from the beep.
#
#   scripts/launch-noise-table.sh [BUILD_FOLDER] [-- EXTRA SIMULATOR OPTIONS]
#
# Prints one Markdown row per launch: rate, noise, then measured / true for each figure.
set -euo pipefail
build=${1:-build}
shift || true
[ "${1:-}" = "--" ] && shift
root=$(cd "$(dirname "$0")/.." && pwd)
case "$build" in /*) ;; *) build="$root/$build" ;; esac
sim="$build/tools/kartivo-gps-sim/kartivo-gps-sim"
perf="$build/tools/kartivo-perf/kartivo-perf"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

beep=4
# The report's seconds since the first fix and metres of one mark.
mark() { awk -F';' -v m="$1" -v col="$2" '$1 == m { print $col }' "$work/report"; }
# The stored header of one test's run: hundredths;figure
header() { "$perf" --test "$1" --file "$work/run.txt" "$work/launch.nmea" >/dev/null 2>&1 && head -1 "$work/run.txt" | tr -d '\r'; }

echo "| rate | noise | 400 m (s) | 1000 m (s) | 0-100 km/h (m) |"
echo "|---|---|---|---|---|"
for rate in 1 5 10 25; do
  for noise in 0 0.3 1; do
    "$sim" --launch --rate "$rate" --noise "$noise" --speed 0 "$@" \
      --output "$work/launch.nmea" --crossings "$work/report"
    t400=$(awk -v s="$(mark '400 m' 3)" -v b=$beep 'BEGIN { printf "%.2f", s - b }')
    t1000=$(awk -v s="$(mark '1000 m' 3)" -v b=$beep 'BEGIN { printf "%.2f", s - b }')
    d100=$(awk -v m="$(mark '100 km/h' 4)" 'BEGIN { printf "%.0f", m }')
    m400=$(header 400m | awk -F';' '{ printf "%.2f", $1 / 100 }')
    m1000=$(header 1000m | awk -F';' '{ printf "%.2f", $1 / 100 }')
    m100=$(header 0-100 | awk -F';' '{ print $2 }')
    echo "| $rate Hz | $noise m | ${m400:--} / $t400 | ${m1000:--} / $t1000 | ${m100:--} / $d100 |"
  done
done
