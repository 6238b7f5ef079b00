#!/usr/bin/env bash
# The demo: the GPS simulator replays the bundled Circuit des Genets session on a
# pseudo-terminal, and Kartivo's timing screen reads it from a fresh demo data folder
# whose settings point the GPS port at that terminal. No track is chosen: the screen
# recognises the circuit among the folder's track files at the first fix and says so,
# its start line is placed, and the laps appear as the car crosses it (about every 52 s
# of GPS time).
#
#   scripts/run-demo.sh [BUILD_FOLDER]     KARTIVO_DEMO_SPEED=1 replays in real time (default 2)
#
# KARTIVO_DEMO=perf shows the performance screen instead, on a simulated standing start in
# real time: press Go! within the first 10 s; the beep comes 4 s later, the car leaves 15 s
# after the start of the demo and runs to 250 km/h, then brakes. The 0-100 km/h result
# includes the wait between the beep and the launch, as the reaction time would be.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
case "$build" in /*) ;; *) build="$root/$build" ;; esac
speed=${KARTIVO_DEMO_SPEED:-2}

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat >&2 <<'MSG'
kartivo demo: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set).
Run it from a desktop session, or in a virtual X server:
    xvfb-run -a -s "-screen 0 1024x768x24" make run
(xvfb-run comes with the Debian package xvfb, which `make run` installs), then look at it
with a VNC server on that display or take screenshots with `import -window root shot.png`.
MSG
  exit 1
fi

demo=$(mktemp -d "${TMPDIR:-/tmp}/kartivo-demo.XXXXXX")
mkdir -p "$demo/config"
cp "$root/samples/genets.resultat.txt" "$root/samples/genets.splits.txt" "$demo/"

sim_pid=""
cleanup() {
  if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT INT TERM

if [ "${KARTIVO_DEMO:-}" = perf ]; then
  "$build/tools/kartivo-gps-sim/kartivo-gps-sim" --launch --pty --speed 1 --wait 15 \
    --profile 3.5:8.5,0.3:0,5:5.5,0.4:0,20:2.5 --crossings "$demo/launch.report" 2>"$demo/gps-sim.log" &
else
  "$build/tools/kartivo-gps-sim/kartivo-gps-sim" --pty --speed "$speed" \
    --replay "$root/samples/genets-session.nmea" 2>"$demo/gps-sim.log" &
fi
sim_pid=$!

pty=""
for _ in $(seq 1 100); do
  pty=$(sed -n 's/^pty: //p' "$demo/gps-sim.log" | head -n 1)
  [ -n "$pty" ] && break
  kill -0 "$sim_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$pty" ]; then
  echo "kartivo demo: the GPS simulator did not open a pseudo-terminal:" >&2
  cat "$demo/gps-sim.log" >&2
  exit 1
fi

if [ "${KARTIVO_DEMO:-}" = perf ]; then
  cat >"$demo/config/settings.txt" <<SETTINGS
[Software\\Kartivo]
"Port"="1"
"Device1"="$pty"
"Baud"="9600"
"Fichier"="demo"
"SignalFiable"=dword:00000001
"PleinEcran"=dword:00000001
"ModePerf"=dword:00000001
SETTINGS
  echo "kartivo demo: performance screen, data folder $demo, GPS on $pty; press Go! now"
  echo "kartivo demo: the exact instants of the launch are in $demo/launch.report"
  "$build/src/app/kartivo" --program-folder "$demo" --config-dir "$demo/config"
  exit
fi

cat >"$demo/config/settings.txt" <<SETTINGS
[Software\\Kartivo]
"Port"="1"
"Device1"="$pty"
"Baud"="9600"
"Log"=dword:00000001
"Ajout"=dword:00000001
"SignalFiable"=dword:00000001
"PleinEcran"=dword:00000001
"ModePerf"=dword:00000000
SETTINGS

echo "kartivo demo: data folder $demo, GPS on $pty (replay speed x$speed)"
"$build/src/app/kartivo" --program-folder "$demo" --config-dir "$demo/config"
