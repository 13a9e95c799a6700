#!/bin/sh
# real_window.sh ORVANT STATE SCREENS: the built orvant opens its window on the
# virtual display: found by its title, sized for the screen, drawn, closed by the
# window manager, exit 0. Holds the Archicad ports lock, since the window looks
# for running Archicads when it opens.
set -u
orvant=$1
state=$2
screens=$3
display=":$(head -n 1 "$state/display")"
mkdir -p "$screens"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
failures=0

fail() {
  echo "real_window.sh: $*" >&2
  failures=$((failures + 1))
}

# Polls for the window called Quembra of process $2 for at most two minutes; prints its id.
find_window() {
  waited=0
  while [ $waited -lt 1200 ]; do
    id=$(DISPLAY=$1 xdotool search --pid "$2" --name '^Quembra$' 2>/dev/null | head -n 1)
    if [ -n "$id" ] && DISPLAY=$1 xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then
      echo "$id"
      return 0
    fi
    waited=$((waited + 1))
    sleep 0.1
  done
  return 1
}

size_of() {
  DISPLAY=$1 xwininfo -id "$2" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'
}

# One opening: screen, wanted height, and a picture to take (or none). The width
# is 1072 unless the tab strip and the sheet panel need more (the typefaces
# decide that), and never more than the screen less 40.
open_on() {
  screen=$1
  wanted_height=$2
  picture=$3
  env -u ORVANT_RUN_CLI -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY HOME="$home" APPDATA="$home/appdata" \
    DISPLAY="$display.$screen" "$orvant" --study views >"$home/out.$screen" 2>&1 &
  pid=$!
  if ! id=$(find_window "$display.$screen" "$pid"); then
    fail "no window called Quembra on screen $screen"
    kill "$pid" 2>/dev/null
    wait "$pid"
    return
  fi
  got=$(size_of "$display.$screen" "$id")
  width=${got%x*}
  height=${got#*x}
  [ "$height" = "$wanted_height" ] || fail "screen $screen: the window is $got, not $wanted_height high"
  { [ "$width" -ge 1072 ] && [ "$width" -le 1240 ]; } || fail "screen $screen: the window is $got, not 1072 to 1240 wide"
  echo "real_window.sh: screen $screen opens at $got"
  if [ -n "$picture" ]; then
    DISPLAY="$display.$screen" import -window "$id" "$screens/$picture" || fail "import could not draw $picture"
  fi
  if [ "$screen" = 0 ]; then
    DISPLAY="$display.$screen" wmctrl -i -c "$id" || fail "wmctrl could not close the window"
  else
    kill -TERM "$pid"  # no window manager on this screen: a signal closes it the same road
  fi
  # The window ends within two minutes of being closed, or the test says so.
  waited=0
  while kill -0 "$pid" 2>/dev/null && [ $waited -lt 1200 ]; do
    if ! ps -o stat= -p "$pid" | grep -q Z; then :; else break; fi
    waited=$((waited + 1))
    sleep 0.1
  done
  if [ $waited -ge 1200 ]; then
    fail "screen $screen: the window did not end once closed"
    kill -KILL "$pid" 2>/dev/null
  fi
  wait "$pid"
  code=$?
  [ "$code" = 0 ] || { fail "screen $screen: exit code $code"; cat "$home/out.$screen" >&2; }
}

exec 9>"${TMPDIR:-/tmp}/quembra-archicad-ports.lock"
flock 9
open_on 0 856 window-sun-views.png
open_on 1 620 ""
[ $failures = 0 ] && echo "real_window.sh: window-sun-views.png in $screens"
exit $failures
