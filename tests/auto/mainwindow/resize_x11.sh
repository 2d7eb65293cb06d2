#!/usr/bin/env bash
# The main window on a real X server (Xvfb, 1024 x 768) with a window manager
# (openbox), resized the way a user does it: a drag of the window's right
# edge with the mouse.
#  * start: the client area is the design size, 575 x 509
#  * a drag that pauses (button held) for far longer than 250 ms is not
#    ended by the pause; on release the window takes its proportions back
#  * a drag whose proportional height would run past the screen ends with the
#    window inside the screen, proportions kept
# Usage: resize_x11.sh PROGRAM [SHOT_DIR]   (SHOT_DIR: screenshots are left there)
# Exits 77 (skipped) where Xvfb, openbox, xdotool or xwininfo is missing.
set -uo pipefail

program=$1
shots=${2:-${LYDRANO_SHOTS:-}}
for tool in Xvfb openbox xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
if [ -n "$shots" ] && ! command -v import >/dev/null; then shots=; fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*"; exit 1; }

# A free display of our own, so that tests running at the same time do not meet.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log"; echo "SKIP: Xvfb did not start"; exit 77; }
export DISPLAY=":$(cat "$work/display")"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xwininfo -root -tree 2>/dev/null | grep -q '"Openbox"\|openbox' && break; sleep 0.1; done
sleep 0.5

"$program" >"$work/program.log" 2>&1 &
pids+=($!)
win=$(timeout 20 xdotool search --sync --name 'Tormel7' | head -1)
[ -n "$win" ] || { cat "$work/program.log"; fail "the main window did not appear"; }

# Client size "W H" and the frame's "X Y W H" (the window manager's parent window).
client() { xwininfo -id "$win" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w, h}'; }
frame() {
  local parent
  parent=$(xwininfo -id "$win" -children | awk '/Parent window id:/{print $4}')
  xwininfo -id "$parent" | awk '/Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4}
                                /Width:/{w=$2} /Height:/{h=$2} END{print x, y, w, h}'
}
# Waits until the client size stays the same for a second; prints it.
settled() {
  local last="" now
  for _ in $(seq 40); do
    now=$(client)
    [ "$now" = "$last" ] && { echo "$now"; return; }
    last=$now
    sleep 0.5
  done
  echo "$now"
}
shot() { [ -n "$shots" ] && import -window root "$shots/$1.png"; }
# |w / h - 575 / 509| within a pixel's rounding
in_proportion() { awk -v w="$1" -v h="$2" 'BEGIN{d = w / h - 575 / 509; exit !(d < 0.003 && d > -0.003)}'; }

read -r w h < <(settled)
[ "$w $h" = "575 509" ] || fail "start size $w x $h, expected 575 x 509"
shot start-1024x768
echo "start: $w x $h"

# Drags the right edge of the frame from its middle by the given steps of
# pixels (each a motion), pausing (button held) where a step is "pause".
drag_right_edge() {
  local fx fy fw fh x y
  read -r fx fy fw fh < <(frame)
  x=$((fx + fw - 1))
  y=$((fy + fh / 2))
  xdotool mousemove "$x" "$y"
  sleep 0.3
  xdotool mousedown 1
  sleep 0.2
  for step in "$@"; do
    if [ "$step" = pause ]; then
      sleep 1
      read -r pw ph < <(client)
      shot paused-mid-drag
      continue
    fi
    x=$((x + step))
    xdotool mousemove "$x" "$y"
    sleep 0.05
  done
  sleep 0.3
  xdotool mouseup 1
}

# 1. A drag with a pause of a second in the middle.
pw=0 ph=0
drag_right_edge 30 30 30 30 30 pause 25 25
[ "$ph" = 509 ] || fail "the pause ended the resize: $pw x $ph while the button was held"
[ "$pw" -ge 700 ] || fail "the drag did not resize the window ($pw x $ph)"
read -r w h < <(settled)
echo "paused at $pw x $ph, after the release: $w x $h"
[ "$w" -gt "$pw" ] || fail "the drag after the pause was lost: $w x $h"
in_proportion "$w" "$h" || fail "proportions not restored: $w x $h"
shot after-release

# 2. A drag to nearly the screen's width from the left edge of the screen: in
#    proportion the window would be taller than the screen.
xdotool windowmove "$win" 0 0
sleep 0.5
read -r fx fy fw fh < <(frame)
drag_right_edge $(((1020 - fx - fw) / 4)) $(((1020 - fx - fw) / 4)) $(((1020 - fx - fw) / 4)) $(((1020 - fx - fw) / 4))
read -r w h < <(settled)
read -r fx fy fw fh < <(frame)
echo "dragged wide: $w x $h, frame $fw x $fh at $fx,$fy"
in_proportion "$w" "$h" || fail "proportions not kept: $w x $h"
[ "$fx" -ge 0 ] && [ "$fy" -ge 0 ] && [ $((fx + fw)) -le 1024 ] && [ $((fy + fh)) -le 768 ] \
  || fail "off the screen: frame $fw x $fh at $fx,$fy"
[ "$w" -ge 800 ] || fail "shrunk more than the screen asks: $w x $h"
shot restored-within-screen

echo "PASS"
exit 0
