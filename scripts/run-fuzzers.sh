#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for the given number of seconds each,
# starting from the seed corpus in fuzz/corpus/<target>/ when there is one.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
found=0
for f in $(find "$build/fuzz" -type f -name 'fuzz_*' -perm -u+x | sort); do
  [ -x "$f" ] || continue
  found=1
  name=$(basename "$f")
  work=$(mktemp -d)
  seeds=()
  [ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
  echo "fuzz: $name for ${seconds}s"
  if ! "$f" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/" "$work" "${seeds[@]}" >"$work/log" 2>&1; then
    echo "fuzz: $name FAILED"; tail -n 60 "$work/log"; status=1
  else
    grep -E '^stat::number_of_executed_units' "$work/log" || true
  fi
  rm -rf "$work"
done
[ $found -eq 1 ] || { echo "fuzz: no target built"; exit 1; }
exit $status
