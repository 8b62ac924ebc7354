# Shared steps of the tests that drive the real program in a real X server.
# Source it; it starts Xvfb on a free display and cleans up on exit.

set -euo pipefail

QUORVEL="${QUORVEL:?path of the quorvel executable}"
ARTIFACTS="${ARTIFACTS:-$(pwd)}"
mkdir -p "$ARTIFACTS"

WORK="$(mktemp -d)"
XVFB_PID=""
WM_PID=""
APP_PID=""

cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# start_xvfb [WIDTHxHEIGHT]: the screen is 1280x1024 unless told.
start_xvfb() {
  local fdfile="$WORK/display"
  # -noreset: a server that resets as its last client leaves refuses a client
  # that comes in meanwhile, as the window manager does after the probe below.
  Xvfb -displayfd 3 -screen 0 "${1:-1280x1024}x24" -nolisten tcp -noreset 3>"$fdfile" 2>"$WORK/xvfb.log" &
  XVFB_PID=$!
  # Xvfb ends the number with a newline; until then it may be cut (":1" of ":12").
  for _ in $(seq 100); do
    [ "$(wc -l <"$fdfile")" -ge 1 ] && break
    sleep 0.1
  done
  [ "$(wc -l <"$fdfile")" -ge 1 ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$fdfile")"
  export QT_QPA_PLATFORM=xcb
  # The number is told when the server is set up; a client is let in a
  # moment later on a loaded machine.
  for _ in $(seq 100); do
    xprop -root -len 0 _NET_SUPPORTED >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "Xvfb on $DISPLAY lets no client in: $(cat "$WORK/xvfb.log")"
}

# start_window_manager: openbox on the display, so that captions, focus and
# placement behave as on a desktop.
start_window_manager() {
  openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
  WM_PID=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    sleep 0.1
  done
  fail "openbox did not start: $(cat "$WORK/openbox.log"); Xvfb: $(cat "$WORK/xvfb.log")"
}

# caption WINDOW: the title the window manager shows (_NET_WM_NAME).
caption() {
  xprop -id "$1" -notype _NET_WM_NAME | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p'
}

# start_app DIR: starts quorvel with DIR as its working directory.
start_app() {
  (cd "$1" && exec "$QUORVEL") >"$WORK/app.log" 2>&1 &
  APP_PID=$!
}

# exact_window TITLE: prints the id of a shown window whose title is exactly
# TITLE (xdotool matches without case, and Qt keeps a hidden window named
# after the program).
exact_window() {
  local id
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true); do
    [ "$(xprop -id "$id" -notype WM_NAME _NET_WM_NAME 2>/dev/null | grep -c "= \"$1\"\$")" -gt 0 ] &&
      { echo "$id"; return 0; }
  done
  return 0
}

# wait_window TITLE [SECONDS]: prints the id of the window with that title,
# failing when it has not appeared within SECONDS (30 unless told).
wait_window() {
  local id=""
  for _ in $(seq $(( ${2:-30} * 5 ))); do
    id="$(exact_window "$1")"
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$APP_PID" 2>/dev/null || fail "the program ended early: $(cat "$WORK/app.log")"
    sleep 0.2
  done
  fail "no window titled $1"
}

# keys WINDOW KEY...: gives the window the focus and presses the keys.
# wait_gone TITLE: waits until no shown window has that title, then lets
# the program settle (the focus goes back once the window is gone).
wait_gone() {
  for _ in $(seq 150); do
    [ -z "$(exact_window "$1")" ] && { sleep 0.3; return 0; }
    sleep 0.2
  done
  fail "the window titled $1 stayed open"
}

keys() {
  local window="$1"
  shift
  xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
  xdotool key --delay 40 "$@"
}

# type_text WINDOW TEXT: types the text into the focused control.
type_text() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  xdotool type --delay 30 "$2"
}

screenshot() {
  import -window root "$ARTIFACTS/$1"
}

# wait_exit: waits for the program; its exit status is left in EXIT_STATUS.
EXIT_STATUS=""
wait_exit() {
  local status=0
  for _ in $(seq 100); do
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$APP_PID" 2>/dev/null && fail "the program did not end"
  wait "$APP_PID" || status=$?
  APP_PID=""
  EXIT_STATUS="$status"
}

# tab WINDOW N: moves the focus N controls on.
tab() { keys "$1" $(printf 'Tab %.0s' $(seq "$2")); }

# run_chain WINDOW PERCENT...: the whole calculator chain from the keyboard
# alone, in the main window's focus order from its first control: densities
# 2.65 and 1.25 and the nine class percentages (">1.0mm" first), ending with
# the focus on the permeability button 1053, whose run is recorded.
run_chain() {
  local window="$1"
  shift
  local percents=("$@")
  tab "$window" 1; type_text "$window" "2.65"          # 1001
  tab "$window" 1; type_text "$window" "1.25"          # 1005
  tab "$window" 1; keys "$window" space                # 1004: porosity and structure search
  tab "$window" 6; keys "$window" space                # 1012: A and Kmax
  tab "$window" 6; keys "$window" space                # 1021: lambda-ij
  tab "$window" 3; type_text "$window" "${percents[0]}"  # 1014
  for i in 2 3 4 5 6 7 8; do            # 1027, 1030, ... 1045, two Tabs apart
    tab "$window" 2; type_text "$window" "${percents[$i]}"
  done
  tab "$window" 3; type_text "$window" "${percents[1]}"  # 1019
  tab "$window" 2; keys "$window" space                # 1051: composition sum
  tab "$window" 2; keys "$window" space                # 1053: permeability, recorded
}
