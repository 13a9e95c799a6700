#!/bin/sh
# start.sh STATE: a virtual display with two screens (1280x1024 and 1280x720, 96 dpi)
# and openbox managing the first; the display number and both pids go under STATE.
set -eu
state=$1
mkdir -p "$state"
rm -f "$state/display" "$state/xvfb.pid" "$state/openbox.pid"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -screen 1 1280x720x24 -dpi 96 -nolisten tcp 3>"$state/display" >"$state/xvfb.log" 2>&1 </dev/null &
echo $! >"$state/xvfb.pid"
# Waits on a condition for at most two minutes: a loaded machine starts slowly.
waited=0
until [ -s "$state/display" ]; do
  waited=$((waited + 1))
  if [ $waited -gt 1200 ] || ! kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null; then
    echo "start.sh: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.1
done
display=":$(head -n 1 "$state/display")"
DISPLAY="$display.0" openbox >"$state/openbox.log" 2>&1 </dev/null &
echo $! >"$state/openbox.pid"
waited=0
until DISPLAY="$display.0" wmctrl -m >/dev/null 2>&1; do
  waited=$((waited + 1))
  if [ $waited -gt 1200 ]; then
    echo "start.sh: openbox did not start" >&2
    exit 1
  fi
  sleep 0.1
done
echo "start.sh: display $display with openbox"
