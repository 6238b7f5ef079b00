#!/usr/bin/env bash
# PROGRAM --version prints "NAME (Kartivo) VERSION" and --help a usage text, both with
# status 0 and without a display.
#   program_answers_test.sh PROGRAM NAME VERSION
set -uo pipefail
program=$1 name=$2 version=$3
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@" 2>&1; }

out=$(run --version)
status=$?
[ "$status" -eq 0 ] || { echo "$name --version: status $status: $out"; exit 1; }
[ "$out" = "$name (Kartivo) $version" ] || { echo "$name --version says: $out"; exit 1; }

out=$(run --help)
status=$?
[ "$status" -eq 0 ] || { echo "$name --help: status $status: $out"; exit 1; }
grep -qi "^usage: $name" <<<"$out" || { echo "$name --help has no usage line: $out"; exit 1; }
grep -q -- "--version" <<<"$out" || { echo "$name --help does not list --version"; exit 1; }
echo "$name answers --version and --help"
