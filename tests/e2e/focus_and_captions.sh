#!/usr/bin/env bash
# Under a window manager: every window's caption is exactly its own, and
# after a secondary window, the About box or a message box closes, the focus
# is back on the control that opened it, so that Enter opens it again (and
# does not reach 退出程序, which would end the program).
source "$(dirname "$0")/xvfb_lib.sh"

MAIN="欢迎使用土壤物理性质计算程序"

start_xvfb
start_window_manager
dir="$WORK/lab"
mkdir "$dir"

# (The window menu with the About item opens with the Menu key: openbox keeps
# Alt+Space for its own.)
# name | keys from 退出程序 to the control | keys that open | caption opened |
# keys after closing | caption they open (were the focus on 退出程序, they
# would end the program)
CASES=(
  "参考图表|shift+Tab|Return|对话|Return|对话"
  "公式背景|shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab|Return|土壤理论公式计算说明|Return|土壤理论公式计算说明"
  "重力水|shift+Tab shift+Tab shift+Tab shift+Tab|Return|孔隙类型和土壤水分类型|Return|孔隙类型和土壤水分类型"
  "message box of 计算 (empty densities)|Tab Tab Tab|Return|Quorvel|Return|Quorvel"
  "About box over 计算|Tab Tab Tab|Menu a|关于 Quorvel|Return|Quorvel"
  "请输入数字 on leaving 土粒密度 (the focus goes back to it)|Tab x|Tab|Quorvel|Tab Tab Return|Quorvel"
)

failures=0
for row in "${CASES[@]}"; do
  IFS='|' read -r name reach open opened after again <<<"$row"
  start_app "$dir"
  main="$(wait_window "$MAIN")"
  sleep 0.3
  problems=()
  [ "$(caption "$main")" = "$MAIN" ] || problems+=("main caption is '$(caption "$main")'")
  # shellcheck disable=SC2086 # key lists
  keys "$main" $reach $open
  window="$(wait_window "$opened")"
  [ "$(caption "$window")" = "$opened" ] || problems+=("caption '$(caption "$window")', expected '$opened'")
  sleep 0.3
  xdotool key Escape
  for _ in $(seq 50); do
    [ -z "$(exact_window "$opened")" ] && break
    sleep 0.1
  done
  sleep 0.3
  # The keys go to the window that now has the keyboard: the main window.
  # shellcheck disable=SC2086 # key list
  xdotool key --delay 40 $after
  sleep 0.5
  if ! kill -0 "$APP_PID" 2>/dev/null; then
    problems+=("'$after' after closing ended the program: the focus was on 退出程序")
    wait "$APP_PID" || true
    APP_PID=""
  else
    next="$(wait_window "$again")"
    [ "$(caption "$next")" = "$again" ] || problems+=("caption '$(caption "$next")', expected '$again'")
    screenshot "focus-return-$failures-$(echo "$name" | tr -c 'A-Za-z0-9\n' '_' | head -c 20).png"
    xdotool key Escape
    sleep 0.3
    keys "$main" Escape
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
