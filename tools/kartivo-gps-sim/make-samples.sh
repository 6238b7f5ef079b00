#!/usr/bin/env bash
# Regenerates the bundled Circuit des Genets samples from samples/genets.circuit:
#   samples/genets-session.nmea   6 laps at 10 Hz, 0.3 m of noise, 8 satellites
#   samples/genets-session.laps   its crossing times and lap times
#   samples/genets.resultat.txt   the track file (start line, also the finish line)
# Usage: tools/kartivo-gps-sim/make-samples.sh [BUILD_FOLDER]   (default: build)
# The circuit itself comes from design-circuit.py beside this script.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
sim="$build/tools/kartivo-gps-sim/kartivo-gps-sim"
samples="$root/samples"
"$sim" --write-track "$samples/genets.resultat.txt" "$samples/genets.circuit"
"$sim" --write-splits "$samples/genets.splits.txt" --splits 2 "$samples/genets.circuit"
"$sim" --laps 6 --rate 10 --noise 0.3 --seed 7 --satellites 8 --lap-spread 1.5 \
  --start 14:05:00.0 --date 2026-06-13 --speed 0 \
  --output "$samples/genets-session.nmea" --crossings "$samples/genets-session.laps" \
  "$samples/genets.circuit"
