#!/usr/bin/env bash
# The real program under Xvfb: after the whole chain, 理论曲线 is reached from
# the keyboard (Shift+Tab twice from 退出程序, then Space), each of its three
# charts is shown and photographed, and closing it leaves both workbooks as
# they were; a report exported through the file dialog holds the results.
source "$(dirname "$0")/xvfb_lib.sh"

start_xvfb
dir="$WORK/lab"
mkdir "$dir"
start_app "$dir"
w="$(wait_window "欢迎使用土壤物理性质计算程序")"
sleep 0.3
run_chain "$w" 0 5 10 20 20 20 10 10 5
sleep 0.5
before="$(md5sum "$dir"/*.xls)"
listing="$(ls -A "$dir")"

tab "$w" 10                           # from 1053 round to 退出程序
keys "$w" shift+Tab shift+Tab space   # 1058 理论曲线
curves="$(wait_window "理论曲线")"
sleep 0.5
screenshot theory-curves-porosity.png
geometry="$(xdotool getwindowgeometry "$curves")"
keys "$curves" Tab space              # A–Kmax 曲线
sleep 0.3
screenshot theory-curves-kmax.png
keys "$curves" Tab space              # 颗粒级配曲线
sleep 0.3
screenshot theory-curves-grading.png
keys "$curves" Tab                    # 样品名称
type_text "$curves" "N-3"
keys "$curves" Tab Tab space          # 导出报告
chooser="$(wait_window "导出报告")"
sleep 0.5
keys "$chooser" ctrl+a
type_text "$chooser" "$WORK/report.pdf"
keys "$chooser" Return
for _ in $(seq 100); do [ -s "$WORK/report.pdf" ] && break; sleep 0.1; done
[ -s "$WORK/report.pdf" ] || fail "no report was written"
sleep 0.3
report="$(pdftotext -enc UTF-8 "$WORK/report.pdf" -)"
for shown in "N-3" "52.8302%" "0.6054" "61.1120" "86.4482" "0.0000989" "7.0119"; do
  grep -qF -- "$shown" <<<"$report" || fail "the report lacks $shown"
done
pdftoppm -png -r 60 -singlefile "$WORK/report.pdf" "$ARTIFACTS/theory-curves-report"
keys "$curves" Escape
sleep 0.3
xdotool search --name "^理论曲线\$" >/dev/null 2>&1 && fail "理论曲线 stayed open after Escape"
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended with the window"
[ "$(md5sum "$dir"/*.xls)" = "$before" ] || fail "the workbooks changed while 理论曲线 was open"
[ "$(ls -A "$dir")" = "$listing" ] || fail "files appeared or went in the working directory: $(ls -A "$dir")"

keys "$w" Escape
wait_exit
[ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS"
echo "理论曲线 opened from the keyboard, showed its three charts, exported its report and changed no workbook ($geometry)"
