#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Helpers for checking the real windows by hand under X (Xvfb and xdotool; not for CI, which
# has no display). Source it, then for example:
#   Xvfb :77 -screen 0 1600x1000x24 &   export DISPLAY=:77
#   . tools/xdrive.sh; start_app; clickt "$(main_window)" 120 4320 2655 375   # Generate Field
#   answer alt+n; shot after-run
# Positions are the controls' twips inside a window's client area, below the menu bar, as the
# windows lay them out (15 twips a pixel at 96 dpi). No window manager is needed.
QUILLOW_APP="${QUILLOW_APP:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/test/ui/quillow}"
XDRIVE_OUT="${XDRIVE_OUT:-/tmp/xdrive}"
mkdir -p "$XDRIVE_OUT"

start_app() {
  "$QUILLOW_APP" >"$XDRIVE_OUT/app.log" 2>&1 &
  echo $! >"$XDRIVE_OUT/app.pid"
  sleep 1.5
}
stop_app() { kill "$(cat "$XDRIVE_OUT/app.pid")" 2>/dev/null; sleep 0.5; }

# The windows by their fixed sizes (client area plus the menu bar): Form1, Form2.
window_sized() {
  for w in $(xdotool search --onlyvisible --name ''); do
    case "$(xdotool getwindowgeometry "$w" | grep Geometry)" in *"$1"*) echo "$w" ;; esac
  done | head -1
}
main_window() { window_sized 559x510; }
map_window() { window_sized 686x657; }
# The newest visible window titled like $1 that is neither form: a dialog.
dialog() {
  for w in $(xdotool search --onlyvisible --name "$1"); do
    case "$(xdotool getwindowgeometry "$w" | grep Geometry)" in
      *559x510* | *686x657*) ;;
      *) echo "$w" ;;
    esac
  done | tail -1
}

# clickt WINDOW LEFT TOP WIDTH HEIGHT: a click in the middle of a control given in twips.
clickt() {
  local X Y
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + ($2 + $4 / 2) / 15)) $((Y + 19 + ($3 + $5 / 2) / 15)) click 1
  sleep 0.3
}
# answer KEYS...: keys for the dialog on top (a question, a prompt or a file dialog).
answer() {
  xdotool windowfocus "$(dialog .)"
  xdotool key "$@"
  sleep 0.5
}
# shot NAME: the whole screen as $XDRIVE_OUT/NAME.png.
shot() { import -window root "$XDRIVE_OUT/$1.png"; }
# clip: what the clipboard holds (after Ctrl+A Ctrl+C in a text box).
clip() { xclip -o -selection clipboard; }
