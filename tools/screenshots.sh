#!/usr/bin/env bash
# Regenerates the README's screenshots, docs/main-window.png and
# docs/pore-water.png: starts the real program in an empty directory under
# Xvfb and works the README's example through the keyboard, as a person
# would, then opens the 重力水 window and works its rows.
#
#   tools/screenshots.sh [path/to/quorvel]
#
# Without an argument it builds build/release first (quick when built).
# SCREENSHOTS_OUT names another folder for the pictures and SCREENSHOTS_LAB
# the directory to run the program in (default: a new empty one), so that a
# test can look at the workbooks the example leaves.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -ge 1 ]; then
  QUORVEL="$(realpath "$1")"
else
  "$root/tools/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DQUORVEL_WERROR=ON >/dev/null
  QUORVEL="$root/build/release/app/quorvel"
fi
export QUORVEL
export ARTIFACTS="${SCREENSHOTS_OUT:-$root/docs}"
export LC_ALL=C.UTF-8
source "$root/tests/e2e/xvfb_lib.sh"

# tabs WINDOW N: moves the focus N controls on.
tabs() {
  local list=()
  for ((i = 0; i < $2; i++)); do list+=(Tab); done
  keys "$1" "${list[@]}"
}
# put WINDOW N TEXT: moves the focus N controls on and types over the field
# (a field reached with Tab has its whole text selected).
put() {
  tabs "$1" "$2"
  type_text "$1" "$3"
}
# press WINDOW N: moves the focus N controls on and presses that button.
press() {
  tabs "$1" "$2"
  keys "$1" space
  sleep 0.3
}
shot() {
  sleep 0.5
  import -window "$1" "$ARTIFACTS/$2"
  echo "wrote $ARTIFACTS/$2"
}

start_xvfb
lab="${SCREENSHOTS_LAB:-$WORK/lab}"
mkdir -p "$lab"
start_app "$lab"
main="$(wait_window "欢迎使用土壤物理性质计算程序")"
sleep 0.5

# The focus starts on 退出程序; the steps count controls in focus order.
put "$main" 1 2.65    # 土粒密度
put "$main" 1 1.25    # 土壤容重
press "$main" 1       # 计算: K%, then ε δ β γ
press "$main" 6       # 计算A值's 计算: A and Kmax
press "$main" 6       # λij's 计算
# The nine class percentages, each row's field followed by its 清零 button.
put "$main" 3 0       # >1.0mm
put "$main" 2 10      # 0.5～0.25mm
put "$main" 2 20      # 0.25～0.10mm
put "$main" 2 20      # 0.10～0.05mm
put "$main" 2 20      # 0.05～0.01mm
put "$main" 2 10      # 0.01～0.003mm
put "$main" 2 10      # 0.003～0.001mm
put "$main" 2 5       # <0.001mm
put "$main" 3 5       # 1.0～0.5mm comes last in the focus order
press "$main" 2       # Σ di² λi %'s 计算
press "$main" 2       # u's 计算: u, and one row into 实验数据.xls
shot "$main" main-window.png

press "$main" 6       # 重力水
pores="$(wait_window "孔隙类型和土壤水分类型")"
sleep 0.5
# The focus starts on 退出. Each group runs top to bottom; the saturated
# water capacity 饱和持水量 is typed into each water row's first field.
press "$pores" 5      # λ空百分数's 计算
put "$pores" 3 35     # 饱和持水量 of 重力水
press "$pores" 3      # 重力水's 计算
press "$pores" 5      # λ毛's 计算
press "$pores" 5      # λ毛百分数's 计算
put "$pores" 2 35     # 饱和持水量 of 毛细管水
press "$pores" 3      # 毛细管水's 计算
press "$pores" 2      # λ无's 计算
press "$pores" 1      # λ无百分数's 计算
put "$pores" 8 35     # 饱和持水量 of 无效水, after the buttons in focus order
keys "$pores" shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
keys "$pores" space   # 无效水's 计算
shot "$pores" pore-water.png

keys "$pores" Escape
sleep 0.3
keys "$main" Escape   # the focus is back on 重力水; Escape ends the program
wait_exit
[ "$EXIT_STATUS" -eq 0 ] || fail "the program ended with status $EXIT_STATUS"
