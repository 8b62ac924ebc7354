#!/usr/bin/env bash
# A laptop's screen, 1366 x 768 at 125 % and at 150 %, under a window
# manager: the main window (too large at both), the pore-water window (too
# large at 150 %) and the resizable 理论曲线 window open with their frames
# inside it, and the keyboard reaches the bottom row.
source "$(dirname "$0")/xvfb_lib.sh"

SCREEN_W=1366
SCREEN_H=768
start_display --window-manager "${SCREEN_W}x${SCREEN_H}"

# frame_on_screen WINDOW: the window's frame as "WxH at X,Y", and whether
# it lies on the screen.
frame_on_screen() {
  local x y w h left right top bottom
  eval "$(xwininfo -id "$1" | awk '/Absolute upper-left X/ { print "x=" $4 } /Absolute upper-left Y/ { print "y=" $4 }
                                     /^  Width/ { print "w=" $2 } /^  Height/ { print "h=" $2 }')"
  read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //; s/,//g')
  local fx=$((x - left)) fy=$((y - top)) fw=$((w + left + right)) fh=$((h + top + bottom))
  echo "${fw}x${fh} at $fx,$fy"
  [ "$fx" -ge 0 ] && [ "$fy" -ge 0 ] && [ $((fx + fw)) -le $SCREEN_W ] && [ $((fy + fh)) -le $SCREEN_H ]
}

# inside_screen WINDOW NAME: the window with its frame lies on the screen
# once the window manager has placed it (a loaded machine may take a while).
inside_screen() {
  local frame
  for _ in $(seq 300); do
    frame="$(frame_on_screen "$1")" && { echo "$2: frame $frame"; return 0; }
    sleep 0.2
  done
  fail "$2 does not lie on the ${SCREEN_W}x${SCREEN_H} screen: frame $frame"
}

for scale in 1.25 1.5; do
  export QT_SCALE_FACTOR="$scale"
  start_program
  inside_screen "$MAIN" "main window at $scale"
  screenshot "small-screen-$scale-main.png"

  # 重力水 from the bottom row, four controls before 退出程序.
  keys "$MAIN" shift+Tab shift+Tab shift+Tab shift+Tab Return
  pores="$(wait_window "孔隙类型和土壤水分类型")"
  atspi ready "孔隙类型和土壤水分类型"
  inside_screen "$pores" "pore-water window at $scale"
  screenshot "small-screen-$scale-pore-water.png"
  # Closed from the keyboard, it gives the focus back to 重力水; four Tabs on,
  # 退出程序 ends the program.
  keys "$pores" Escape
  wait_gone "孔隙类型和土壤水分类型"
  atspi wait_focused "重力水"
  # 理论曲线, resizable, two controls before 退出程序: made to fit, no scrolling.
  keys "$MAIN" Tab Tab Tab Tab shift+Tab shift+Tab space
  curves="$(wait_window "理论曲线")"
  atspi ready "理论曲线"
  inside_screen "$curves" "理论曲线 at $scale"
  screenshot "small-screen-$scale-theory-curves.png"
  keys "$curves" Escape
  wait_gone "理论曲线"
  atspi wait_focused "理论曲线"
  keys "$MAIN" Tab Tab Return
  wait_exit
  [ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS"
done
echo "every window on the screen at both scales; the bottom row works from the keyboard"
