#!/usr/bin/env bash
# The real program on a real X server, driven by real key events: kartivo's timing
# screen reads the bundled Genets session from the GPS simulator on a pseudo-terminal,
# the reload question is answered with Return, Tab puts the focus on a button, then
# "7" must stop the run once (the lap table replaces the figures: read back from a
# screenshot), "4" must save once (the results file is renamed into place exactly once,
# with the laps), "6" opens the viewer, which a mouse click on its Close button closes,
# and "8" closes the program. The screen fills the whole display (its geometry read back),
# a tap in its top-left corner saves nothing, and with new logs ("Ajout" 0) the question to
# delete earlier records is answered No by Return and never asked again after the viewer:
# the earlier records are still there at the end. With TRACK "auto" no track is chosen:
# the screen recognises the circuit at the first fix, without the reload question.
#
#   real_screen_test.sh KARTIVO GPS_SIM SOURCE_DIR WORK_DIR [WIDTHxHEIGHT [genets|auto]]
#
# Exit 0 on success, 1 on a failure, 77 when a tool is missing (Xvfb, xdotool,
# ImageMagick, inotifywait: scripts/install-deps.sh installs them). WORK_DIR keeps the
# logs and the screenshots (running.png, paused.png) for whoever wants to look.
set -uo pipefail

if [ $# -lt 4 ] || [ $# -gt 6 ]; then
  echo "usage: $0 KARTIVO GPS_SIM SOURCE_DIR WORK_DIR [WIDTHxHEIGHT [genets|auto]]" >&2
  exit 2
fi
kartivo=$1
sim=$2
source=$3
work=$4
size=${5:-1024x768}
track=${6:-genets}
W=${size%x*}
H=${size#*x}

for tool in Xvfb xdotool import convert inotifywait; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is missing (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

rm -rf "$work"
mkdir -p "$work/data" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
cp "$source/samples/genets.resultat.txt" "$source/samples/genets.splits.txt" "$work/data/"
printf 'earlier;run\r\n' >"$work/data/genets.log.txt"
data=$work/data
results=$data/genets.resultat.txt
events=$work/events.txt

xvfb_pid="" sim_pid="" watch_pid="" kartivo_pid=""
stop() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
cleanup() {
  stop "$kartivo_pid"
  stop "$sim_pid"
  stop "$watch_pid"
  stop "$xvfb_pid"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# A failure after which nothing can be checked: what the screen and the logs show, then out.
abort() {
  fail "$@"
  if [ -n "${DISPLAY:-}" ]; then
    import -window root "$work/failure.png" 2>/dev/null && echo "screen: $work/failure.png" >&2
    echo "windows:" >&2
    xdotool search --name . 2>/dev/null | while read -r w; do
      echo "  $w $(xdotool getwindowname "$w" 2>/dev/null)" >&2
    done
  fi
  for log in kartivo.log gps-sim.log xvfb.log; do
    [ -s "$work/$log" ] && { echo "--- $log" >&2; tail -n 20 "$work/$log" >&2; }
  done
  exit 1
}

# wait_for SECONDS COMMAND...: polls COMMAND until it succeeds; fails after SECONDS, or
# as soon as the program has ended when it was started.
wait_for() {
  local limit=$((SECONDS + $1))
  shift
  until "$@"; do
    if [ -n "$kartivo_pid" ] && ! kill -0 "$kartivo_pid" 2>/dev/null; then return 1; fi
    [ "$SECONDS" -lt "$limit" ] || return 1
    sleep 0.1
  done
}

# --- X server on a free display number
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 "${W}x${H}x24" -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
display_ready() { grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null; }
wait_for 30 display_ready || abort "Xvfb did not start"
display=$(cat "$work/display")
export DISPLAY=":$display"
export XDG_RUNTIME_DIR=$work/runtime
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
export LANG=C.UTF-8 LC_ALL=C.UTF-8  # English texts

# --- Every file that appears in the data folder, in order
inotifywait -m -e create -e moved_to --format '%e %f' "$data" >"$events" 2>"$work/inotify.log" &
watch_pid=$!
watching() { grep -q 'Watches established' "$work/inotify.log"; }
wait_for 30 watching || abort "inotifywait did not start"

# --- The GPS: the bundled session at eight times its pace (five laps of some 52 s)
"$sim" --pty --speed 8 --replay "$source/samples/genets-session.nmea" 2>"$work/gps-sim.log" &
sim_pid=$!
pty_ready() { grep -q '^pty: ' "$work/gps-sim.log"; }
wait_for 30 pty_ready || abort "the GPS simulator opened no pseudo-terminal"
pty=$(sed -n 's/^pty: //p' "$work/gps-sim.log" | head -n 1)

cat >"$work/config/settings.txt" <<SETTINGS
[Software\\Kartivo]
"Port"="1"
"Device1"="$pty"
"Baud"="9600"
$([ "$track" = auto ] || echo '"Fichier"="genets"')
"Log"=dword:00000001
"Ajout"=dword:00000000
"SignalFiable"=dword:00000001
"PleinEcran"=dword:00000001
"ModePerf"=dword:00000000
SETTINGS

"$kartivo" --program-folder "$data" --config-dir "$work/config" >"$work/kartivo.log" 2>&1 &
kartivo_pid=$!

window_named() { xdotool search --name "$1" 2>/dev/null | head -n 1; }

# --- The reload question, answered Yes with the keyboard (Return: its default button);
# with no track chosen, none: the circuit is recognised at the first fix and loaded.
question_shown() { [ -n "$(window_named '^Question$')" ]; }
question_gone() { [ -z "$(window_named '^Question$')" ]; }
window_gone() { ! xdotool getwindowname "$1" >/dev/null 2>&1; }
if [ "$track" != auto ]; then
  wait_for 60 question_shown || abort "no reload question"
  question=$(window_named '^Question$')
  timeout 30 xdotool windowfocus --sync "$question" key Return
  wait_for 30 window_gone "$question" || abort "the reload question stayed open"
fi
# The loaded run opens the new log: "Do you want to delete previous records ?", and
# Return must keep them (No is the default).
wait_for 60 question_shown || abort "no question about the earlier records"
question=$(window_named '^Question$')
timeout 30 xdotool windowfocus --sync "$question" key Return
wait_for 30 question_gone || abort "the records question stayed open"

# --- The screen, expanded over the whole display
screen=$(window_named '^Kartivo - genets$')
[ -n "$screen" ] || abort "no timing screen titled 'Kartivo - genets'"
expanded() {
  local g
  g=$(xdotool getwindowgeometry --shell "$screen" 2>/dev/null)
  grep -qx "WIDTH=$W" <<<"$g" && grep -qx "HEIGHT=$H" <<<"$g" && grep -qx 'X=0' <<<"$g" && grep -qx 'Y=0' <<<"$g"
}
wait_for 30 expanded || abort "the screen did not cover the $W x $H display: $(xdotool getwindowgeometry "$screen")"
# A tap in the corner lands on no control: nothing is saved (counted at the end).
xdotool mousemove --sync 10 10 click 1

# --- Two laps done: the trajectory log has reached 14:07:40 (crossings 14:05:52,
# 14:06:43, 14:07:35)
two_laps() { awk -F';' '$4 >= "14:07:40" { found = 1; exit } END { exit !found }' "$data/genets.log.txt" 2>/dev/null; }
wait_for 180 two_laps || abort "the session did not reach its third lap"

# The part of the screen where the figures or, while stopped, the lap table are: the
# share of its pixels that are white (the table's background).
white_share() {
  import -window root "$1" 2>/dev/null &&
    convert "$1" -crop "${W}x$((H * 230 / 600))+0+$((H * 110 / 600))" +repage -fill black +opaque white -format '%[fx:mean]' info:
}
share=$(white_share "$work/running.png") || abort "no screenshot"
awk -v s="$share" 'BEGIN { exit !(s < 0.5) }' || fail "the figures do not show while running (white share $share)"

# --- Focus on a button (every control that takes the focus while running is one), then "7"
timeout 30 xdotool windowfocus --sync "$screen" key Tab key 7
table_shown() {
  share=$(white_share "$work/paused.png") && awk -v s="$share" 'BEGIN { exit !(s > 0.7) }'
}
wait_for 20 table_shown || fail "one 7 did not stop the run: no lap table (white share ${share:-?})"

# --- "4" saves, "8" closes (nothing is unsaved, so no question)
xdotool key 4
saved() { grep -q '^MOVED_TO genets.resultat.txt$' "$events"; }
wait_for 30 saved || abort "4 did not save the results"

# --- "6" opens the viewer on the recording just made; a real click on its Close button
# closes it. Its first recording box is red: read back from a screenshot.
timeout 30 xdotool windowfocus --sync "$screen" key 6
viewer_shown() { [ -n "$(window_named '^View')" ]; }
wait_for 30 viewer_shown || abort "6 did not open the viewer"
viewer=$(window_named '^View')
viewer_expanded() { xdotool getwindowgeometry --shell "$viewer" 2>/dev/null | grep -qx "WIDTH=$W"; }
wait_for 30 viewer_expanded || abort "the viewer did not expand to the screen"
red_share() {
  import -window root "$work/viewer.png" 2>/dev/null &&
    convert "$work/viewer.png" -crop "${W}x$((H / 10))+0+0" +repage -fill black +opaque '#FF0000' -fill white -opaque '#FF0000' \
      -colorspace gray -format '%[fx:mean]' info:
}
recording_shown() { share=$(red_share) && awk -v s="$share" 'BEGIN { exit !(s > 0.05) }'; }
wait_for 20 recording_shown || fail "the viewer shows no recording box (red share ${share:-?})"
eval "$(xdotool getwindowgeometry --shell "$viewer")"
# Close: 108,95 28x13 of the 137 x 110 dialog units, stretched over the display.
xdotool mousemove --sync $((X + W * 122 / 137)) $((Y + H * 101 / 110)) click 1
viewer_gone() { [ -z "$(window_named '^View')" ]; }
wait_for 30 viewer_gone || abort "a click on Close did not close the viewer"
# Back from the viewer the log of the run in progress is reopened without a question.
sleep 1
[ -z "$(window_named '^Question$')" ] || abort "closing the viewer asked a question"

timeout 30 xdotool windowfocus --sync "$screen" key 8
kartivo_ended() { ! kill -0 "$kartivo_pid" 2>/dev/null; }
limit=$((SECONDS + 30))
until kartivo_ended || [ "$SECONDS" -ge "$limit" ]; do sleep 0.1; done
kartivo_ended || abort "8 did not close the program"
wait "$kartivo_pid"
status=$?
kartivo_pid=""
[ "$status" -eq 0 ] || fail "kartivo exited with status $status"

# Every event of the program is listed once this marker, made after it ended, is.
touch "$data/end-of-events"
marked() { grep -q '^CREATE end-of-events$' "$events"; }
wait_for 30 marked || abort "the file events did not arrive"
saves=$(grep -c '^MOVED_TO genets.resultat.txt$' "$events")
[ "$saves" -eq 1 ] || fail "one 4 saved the results $saves times"

# --- The saved file: the lines of the circuit, then the laps, newest first, about 52 s each
first=$(head -n 1 "$results" | tr -d '\r' | cut -d';' -f1-8)
expected=$(head -n 1 "$source/samples/genets.resultat.txt" | tr -d '\r' | cut -d';' -f1-8)
[ "$first" = "$expected" ] || fail "line 1 of the results begins '$first', not '$expected'"
laps=$(tail -n +2 "$results" | tr -d '\r')
count=$(printf '%s\n' "$laps" | grep -c .)
[ "$count" -ge 2 ] || fail "the results hold $count laps, not at least 2"
bad=$(printf '%s\n' "$laps" | grep -v -E "^[0-9]+;5[0-3]''[0-9];[0-9]+;[0-9]+;[0-9]+;14:[0-9:]{8};14:[0-9:]{8}$")
[ -z "$bad" ] || fail "unexpected lap rows: $bad"
numbers=$(printf '%s\n' "$laps" | cut -d';' -f1 | tr '\n' ' ')
[ "$numbers" = "$(seq "$count" -1 1 | tr '\n' ' ')" ] || fail "lap numbers $numbers"

# --- The earlier records and those of this run, in one log
[ "$(head -n 1 "$data/genets.log.txt" | tr -d '\r')" = "earlier;run" ] || fail "the earlier records were deleted"
records=$(grep -c . "$data/genets.log.txt")
[ "$records" -gt 100 ] || fail "the log holds $records lines"

if [ "$failures" -gt 0 ]; then
  echo "--- results" >&2
  cat "$results" >&2
  exit 1
fi
echo "ok: $count laps saved once; screenshots in $work"
