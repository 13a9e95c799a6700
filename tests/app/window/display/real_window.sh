#!/bin/sh
# real_window.sh ORVANT STATE SCREENS: the built orvant opens its window on the
# virtual display: found by its title, sized for the screen, drawn, each of its
# tabs clicked and a page drawn on the card after each, closed by the window
# manager, exit 0. Holds the Archicad ports lock, since the window looks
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

# The row of the open tab's blue cap in picture $1: the first row from the top, left
# of the sheet panel, holding a run of 40 pixels of that blue.
cap_of() {
  reach=$(($(convert "$1" -format %w info:) - 340))
  convert "$1" -crop "${reach}x260+0+0" +repage txt:- | awk -F'[ ,:]+' '
    $1 ~ /^#/ { next }
    $2 != row { if (best >= 40 && found == "") found = row; row = $2; run = 0; best = 0 }
    index($0, "#1E63C8") > 0 { run++; if (run > best) best = run; next }
    { run = 0 }
    END { if (found == "" && best >= 40) found = row; print found }'
}

# The centres of the tabs along row $2 of picture $1: a tab is the stretch between
# two edges more than 20 pixels apart, the gaps between tabs being 4.
tab_centres() {
  reach=$(($(convert "$1" -format %w info:) - 340))
  convert "$1" -crop "${reach}x1+0+$2" +repage txt:- | awk -F'[ ,:]+' '
    BEGIN { last = -1 }
    $1 ~ /^#/ { next }
    index($0, "#F0F0F0") == 0 && index($0, "#FFFFFF") == 0 {
      if (last >= 0 && $1 - last > 20) centres = centres " " int(($1 + last) / 2)
      last = $1
    }
    END { print centres }'
}

# The number of colours in the card, below the strip and above the band: a page
# drawn there is hundreds, a blank card one or two.
card_colours() {
  width=$(convert "$1" -format %w info:)
  height=$(convert "$1" -format %h info:)
  convert "$1" -crop "$((width - 384))x$((height - $2 - 340))+24+$(($2 + 140))" +repage -format %k info:
}

# Clicks each tab of window $2 on display $1 and looks at the card after each click.
click_every_tab() {
  shot="$home/tabs.png"
  DISPLAY=$1 import -window "$2" "$shot" || { fail "import could not draw the window"; return; }
  cap=$(cap_of "$shot")
  [ -n "$cap" ] || { fail "no open tab's blue cap in the strip"; return; }
  # The page the study word opened is drawn before any click.
  colours=$(card_colours "$shot" "$cap")
  [ "${colours:-0}" -gt 40 ] || fail "the card holds $colours colours when the window opens on --study views"
  centres=$(tab_centres "$shot" $((cap + 5)))
  set -- "$1" "$2" $centres
  [ $# = 9 ] || { fail "found $(($# - 2)) tabs, not 7: $centres"; return; }
  where=$1
  id=$2
  shift 2
  for x in "$@"; do
    DISPLAY=$where xdotool mousemove --window "$id" "$x" $((cap + 30)) click 1
    # The page is drawn within two minutes, or the test says what the card holds.
    waited=0
    while :; do
      DISPLAY=$where import -window "$id" "$shot" 2>/dev/null
      colours=$(card_colours "$shot" "$cap")
      [ "${colours:-0}" -gt 40 ] && [ "$(cap_of "$shot")" = "$cap" ] && break
      waited=$((waited + 1))
      if [ $waited -ge 600 ]; then
        fail "the card holds $colours colours after clicking the tab at x=$x"
        cp "$shot" "$screens/window-tab-at-$x.png"
        break
      fi
      sleep 0.2
    done
  done
  echo "real_window.sh: clicked $# tabs; each card holds a drawn page"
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
    click_every_tab "$display.$screen" "$id"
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
