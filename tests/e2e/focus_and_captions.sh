#!/usr/bin/env bash
# Under a window manager: every window's caption is exactly its own, and
# after a secondary window, the About box or a message box closes, the focus
# is back on the control that opened it, so that Enter opens it again (and
# does not reach 退出程序, which would end the program). The controls are
# reached by counting Tabs from 退出程序: the focus order is what is tested.
source "$(dirname "$0")/xvfb_lib.sh"

start_display --window-manager

# (The window menu with the About item opens with the Menu key: openbox keeps
# Alt+Space for its own.)
# name | keys from 退出程序 to the control | keys that open | caption opened |
# the control the focus comes back to | keys after closing | caption they
# open (were the focus on 退出程序, they would end the program)
DENSITY="计算实测土壤孔隙度K% · 土粒密度 (g·cm⁻³)"
POROSITY_BUTTON="计算实测土壤孔隙度K% · 计算"
CASES=(
  "参考图表|shift+Tab|Return|对话|参考图表|Return|对话"
  "公式背景|shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab|Return|土壤理论公式计算说明|公式背景|Return|土壤理论公式计算说明"
  "重力水|shift+Tab shift+Tab shift+Tab shift+Tab|Return|孔隙类型和土壤水分类型|重力水|Return|孔隙类型和土壤水分类型"
  "message box of 计算 (empty densities)|Tab Tab Tab|Return|Quorvel|$POROSITY_BUTTON|Return|Quorvel"
  "About box over 计算|Tab Tab Tab|Menu a|关于 Quorvel|$POROSITY_BUTTON|Return|Quorvel"
  "请输入数字 on leaving 土粒密度 (the focus goes back to it)|Tab x|Tab|Quorvel|$DENSITY|Tab Tab Return|Quorvel"
)

# opened_or_ended CAPTION: waits until a window of that caption is shown or
# the program has ended; prints the window's id, nothing when it ended.
opened_or_ended() {
  local id
  for _ in $(seq 300); do
    id="$(exact_window "$1")"
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$APP_PID" 2>/dev/null || return 0
    sleep 0.2
  done
  fail "neither a window titled $1 nor the end of the program"
}

failures=0
for row in "${CASES[@]}"; do
  IFS='|' read -r name reach open opened back after again <<<"$row"
  start_program
  problems=()
  [ "$(caption "$MAIN")" = "$MAIN_CAPTION" ] || problems+=("main caption is '$(caption "$MAIN")'")
  # shellcheck disable=SC2086 # key lists
  keys "$MAIN" $reach $open
  window="$(wait_window "$opened")"
  [ "$(caption "$window")" = "$opened" ] || problems+=("caption '$(caption "$window")', expected '$opened'")
  atspi ready "$opened"
  xdotool key Escape
  wait_gone "$opened"
  ATSPI_TIMEOUT=20 atspi wait_focused "$back" || problems+=("the focus did not come back to $back")
  # The keys go to the window that now has the keyboard: the main window.
  # shellcheck disable=SC2086 # key list
  xdotool key --delay 40 $after
  next="$(opened_or_ended "$again")"
  if [ -z "$next" ]; then
    problems+=("'$after' after closing ended the program: the focus was on 退出程序")
    wait "$APP_PID" || true
    APP_PID=""
  else
    [ "$(caption "$next")" = "$again" ] || problems+=("caption '$(caption "$next")', expected '$again'")
    atspi ready "$again"
    screenshot "focus-return-$failures-$(echo "$name" | tr -c 'A-Za-z0-9\n' '_' | head -c 20).png"
    xdotool key Escape
    wait_gone "$again"
    atspi ready "$MAIN_CAPTION"
    keys "$MAIN" Escape
    wait_exit
  fi
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok: $name"
  else
    failures=$((failures + 1))
    echo "FAIL: $name: ${problems[*]}" >&2
  fi
done
[ "$failures" -eq 0 ] || fail "$failures of ${#CASES[@]} cases failed"
