#!/usr/bin/env bash
# The demo: decodes the bundled NMEA sample and prints one line per fix.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
"$build/tools/kartivo-nmea/kartivo-nmea" "$root/samples/demo.nmea"
