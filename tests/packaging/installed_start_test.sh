#!/usr/bin/env bash
# The lap timer installed in a bin folder: its first start makes the data folder
# ~/.local/share/kartivo of a fresh home with the default beep, and it keeps running.
#   installed_start_test.sh KARTIVO GO_WAV WORK_FOLDER
set -uo pipefail
program=$1 beep=$2 work=$3
rm -rf "$work"
mkdir -p "$work/usr/bin" "$work/home"
cp "$program" "$work/usr/bin/kartivo"

HOME=$work/home KARTIVO_CONFIG_DIR=$work/config QT_QPA_PLATFORM=offscreen \
  env -u XDG_DATA_HOME "$work/usr/bin/kartivo" >"$work/kartivo.log" 2>&1 &
pid=$!
data=$work/home/.local/share/kartivo
for _ in $(seq 1 100); do
  [ -s "$data/go.wav" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
# Still running a moment later: the screen opened.
sleep 2
running=0
kill -0 "$pid" 2>/dev/null && running=1
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null

[ "$running" -eq 1 ] || { echo "kartivo ended at its first start:"; cat "$work/kartivo.log"; exit 1; }
cmp -s "$data/go.wav" "$beep" || { echo "no default go.wav in $data"; ls -la "$data" 2>&1; exit 1; }
echo "first start made $data with go.wav"
