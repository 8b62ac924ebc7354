# Shared steps of the tests that drive the real program in a real X server.
# Source it; it starts Xvfb on a free display, a session bus with the
# accessibility bus on it, and cleans up on exit. The tests reach the
# program's controls by their accessible names, as a screen reader does, and
# wait on what they can see (a window shown, a field's text, a file's rows),
# never on a fixed time.

set -euo pipefail

QUORVEL="${QUORVEL:?path of the quorvel executable}"
ARTIFACTS="${ARTIFACTS:-$(pwd)}"
mkdir -p "$ARTIFACTS"
E2E_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

WORK="$(mktemp -d)"
LAB="$WORK/lab"  # the program's working directory, where its workbooks land
MAIN_CAPTION="欢迎使用土壤物理性质计算程序"
XVFB_PID=""
WM_PID=""
BUS_PID=""
APP_PID=""

# Qt publishes its controls on the accessibility bus only when told to.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1

cleanup() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null || true
  [ -n "$WM_PID" ] && kill "$WM_PID" 2>/dev/null || true
  # The accessibility bus and its registry end with the session bus.
  [ -n "$BUS_PID" ] && kill "$BUS_PID" 2>/dev/null || true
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
  for _ in $(seq 300); do
    [ "$(wc -l <"$fdfile")" -ge 1 ] && break
    sleep 0.1
  done
  [ "$(wc -l <"$fdfile")" -ge 1 ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$fdfile")"
  export QT_QPA_PLATFORM=xcb
  # The number is told when the server is set up; a client is let in a
  # moment later on a loaded machine.
  for _ in $(seq 300); do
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
  for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
    sleep 0.1
  done
  fail "openbox did not start: $(cat "$WORK/openbox.log"); Xvfb: $(cat "$WORK/xvfb.log")"
}

# start_accessibility_bus: a session bus of the test's own; asking it for
# the accessibility bus starts at-spi-bus-launcher, whose bus starts the
# registry when the program registers.
start_accessibility_bus() {
  dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$WORK/bus.address" 4>"$WORK/bus.pid" \
    2>"$WORK/bus.log" || fail "no session bus: $(cat "$WORK/bus.log")"
  BUS_PID="$(cat "$WORK/bus.pid")"
  DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$WORK/bus.address")"
  export DBUS_SESSION_BUS_ADDRESS
  for _ in $(seq 300); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
      >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  fail "the accessibility bus did not start"
}

# start_display [--window-manager] [WIDTHxHEIGHT]: the X server, openbox on
# it if asked, and the accessibility bus.
start_display() {
  local manager=""
  if [ "${1:-}" = --window-manager ]; then
    manager=1
    shift
  fi
  start_xvfb "$@"
  [ -z "$manager" ] || start_window_manager
  start_accessibility_bus
}

# start_program [SECONDS]: starts the program in $LAB and waits until its
# main window, MAIN, is shown within SECONDS (60 unless told) and takes the
# keyboard.
start_program() {
  mkdir -p "$LAB"
  start_app "$LAB"
  MAIN="$(wait_window "$MAIN_CAPTION" "${1:-60}")"
  atspi ready "$MAIN_CAPTION"
}

# start_session [--window-manager] [WIDTHxHEIGHT]: the usual start of a
# test: the display, then the program with its main window ready.
start_session() {
  start_display "$@"
  start_program
}

# atspi COMMAND ARGS...: tests/e2e/atspi_control.py, which reaches windows
# and controls by name on the accessibility bus.
atspi() { /usr/bin/python3 "$E2E_DIR/atspi_control.py" "$@"; }

# set_field NAME TEXT: types TEXT into the field of that accessible name,
# over what it held, and waits until the field shows it.
set_field() { atspi set "$1" "$2"; }

# press NAME: presses the button of that accessible name.
press() { atspi press "$1"; }

# shows NAME TEXT: waits until the field of that name shows TEXT.
shows() { atspi wait_text "$1" "$2"; }

# wait_rows WORKBOOK COUNT: waits until the data sheet holds COUNT rows.
wait_rows() {
  local rows=""
  for _ in $(seq 300); do
    rows="$(/usr/bin/python3 -c "import sys,xlrd; print(xlrd.open_workbook(sys.argv[1]).sheet_by_name('data').nrows)" \
      "$1" 2>/dev/null || true)"
    [ "$rows" = "$2" ] && return 0
    sleep 0.2
  done
  fail "$1 holds '$rows' rows, expected $2"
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
# failing when it has not appeared within SECONDS (60 unless told).
wait_window() {
  local id=""
  for _ in $(seq $(( ${2:-60} * 5 ))); do
    id="$(exact_window "$1")"
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$APP_PID" 2>/dev/null || fail "the program ended early: $(cat "$WORK/app.log")"
    sleep 0.2
  done
  fail "no window titled $1"
}

# wait_gone TITLE: waits until no shown window has that title.
wait_gone() {
  for _ in $(seq 300); do
    [ -z "$(exact_window "$1")" ] && return 0
    sleep 0.2
  done
  fail "the window titled $1 stayed open"
}

# keys WINDOW KEY...: gives the window the focus and presses the keys.
keys() {
  local window="$1"
  shift
  xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
  xdotool key --delay 40 "$@"
}

# type_text WINDOW TEXT: types the text into the focused control (ASCII:
# xdotool drops characters the keyboard map lacks).
type_text() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  xdotool type --delay 30 "$2"
}

# type_into_focus CAPTION TEXT: types TEXT, Chinese too, over what the
# focused field of that window held, and waits until the field shows it.
type_into_focus() { atspi type "$1" "$2"; }

screenshot() {
  import -window root "$ARTIFACTS/$1"
}

# wait_exit: waits for the program; its exit status is left in EXIT_STATUS.
EXIT_STATUS=""
wait_exit() {
  local status=0
  for _ in $(seq 300); do
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.2
  done
  kill -0 "$APP_PID" 2>/dev/null && fail "the program did not end"
  wait "$APP_PID" || status=$?
  APP_PID=""
  EXIT_STATUS="$status"
}

# The composition rows' classes, ">1.0mm" first, as their fields are named.
CLASSES=(">1.0mm" "1.0～0.5mm" "0.5～0.25mm" "0.25～0.10mm" "0.10～0.05mm" "0.05～0.01mm" "0.01～0.003mm"
         "0.003～0.001mm" "<0.001mm")

# run_chain PERCENT...: the whole calculator chain through the main window's
# named controls: densities 2.65 and 1.25 and the nine class percentages
# (">1.0mm" first), each 计算 waited for until its result shows what an
# independent model of the chain shows; the last, the permeability run, is
# recorded.
run_chain() {
  local percents=("$@") name value i
  declare -A model
  while read -r name value; do model[$name]="$value"; done \
    < <(/usr/bin/python3 "$E2E_DIR/../model/chain_model.py" 2.65 1.25 "${percents[@]}")
  set_field "计算实测土壤孔隙度K% · 土粒密度 (g·cm⁻³)" 2.65
  set_field "计算实测土壤孔隙度K% · 土壤容重 (g·cm⁻³)" 1.25
  press "计算实测土壤孔隙度K% · 计算"  # porosity and the structure search
  shows "计算实测土壤孔隙度K% · K%" "${model[porosity]}"
  shows "计算A值 · 单粒百分含量ε% (%)" "${model[epsilon]}"
  press "计算A值 · 计算"  # A and Kmax
  shows "计算A值 · A" "${model[coefficientA]}"
  shows "确定透水土粒数量λij · 孔隙度最大值Kmax (%)" "${model[kmax]}"
  press "确定透水土粒数量λij · 计算"
  shows "确定透水土粒数量λij · λij% (%)" "${model[permeableShare]}"
  for i in "${!CLASSES[@]}"; do
    set_field "土壤机械组成 · ${CLASSES[$i]} · 机械组成λi (%)" "${percents[$i]}"
  done
  press "土壤机械组成 · 计算"
  shows "土壤机械组成 · Σdi²λi% (cm²)" "${model[compositionSum]}"
  press "计算土壤渗透率u · 计算"  # recorded
  shows "计算土壤渗透率u · u (mm·min⁻¹)" "${model[permeability]}"
}
