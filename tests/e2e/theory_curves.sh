#!/usr/bin/env bash
# The real program under Xvfb: after the whole chain, 理论曲线 is opened,
# each of its four charts is shown and photographed, the texture chart's
# picture is saved through the file dialog, and closing it leaves
# both workbooks as they were; a report exported through the file dialog
# holds the results, u in other units, the constants and its footer.
# Controls are reached by their accessible names.
source "$(dirname "$0")/xvfb_lib.sh"

start_session
run_chain 0 5 10 20 20 20 10 10 5
wait_rows "$LAB/实验数据.xls" 2
before="$(md5sum "$LAB"/*.xls)"
listing="$(ls -A "$LAB")"

press "理论曲线"
curves="$(wait_window "理论曲线")"
atspi ready "理论曲线"
atspi wait_checked "理论孔隙度曲线"
screenshot theory-curves-porosity.png
geometry="$(xdotool getwindowgeometry "$curves")"
for chart in "A–Kmax 曲线:kmax" "颗粒级配曲线:grading" "质地三角图:texture"; do
  press "${chart%%:*}"
  atspi wait_checked "${chart%%:*}"
  screenshot "theory-curves-${chart##*:}.png"
done
set_field "样品名称" "N-3"
press "保存图片"
chooser="$(wait_window "保存图片")"
atspi ready "保存图片"
type_into_focus "保存图片" "$WORK/三角图.png"
keys "$chooser" Return
wait_gone "保存图片"
for _ in $(seq 100); do [ -s "$WORK/三角图.png" ] && break; sleep 0.2; done
[ "$(head -c 4 "$WORK/三角图.png" | tail -c 3)" = "PNG" ] || fail "the texture chart's picture was not saved"
press "导出报告"
chooser="$(wait_window "导出报告")"
atspi ready "导出报告"
type_into_focus "导出报告" "$WORK/报告.pdf"
keys "$chooser" Return
wait_gone "导出报告"
# A report is read once it is whole.
for _ in $(seq 300); do pdfinfo "$WORK/报告.pdf" >/dev/null 2>&1 && break; sleep 0.2; done
pdfinfo "$WORK/报告.pdf" >/dev/null 2>&1 || fail "no whole report was written"
report="$(pdftotext -enc UTF-8 "$WORK/报告.pdf" -)"
for shown in "样品名称：N-3" "52.8302%" "0.6054" "61.1120" "86.4482" "0.0000989" "7.0119" \
             "42.0714" "1009.7136" "1.17e-04" "m = H = 5" "报告.pdf" "由 Quorvel"; do
  grep -qF -- "$shown" <<<"$report" || fail "the report lacks $shown"
done
pdftoppm -png -r 60 -singlefile "$WORK/报告.pdf" "$ARTIFACTS/theory-curves-report"
keys "$curves" Escape
wait_gone "理论曲线"
kill -0 "$APP_PID" 2>/dev/null || fail "the program ended with the window"
[ "$(md5sum "$LAB"/*.xls)" = "$before" ] || fail "the workbooks changed while 理论曲线 was open"
[ "$(ls -A "$LAB")" = "$listing" ] || fail "files appeared or went in the working directory: $(ls -A "$LAB")"

atspi ready "$MAIN_CAPTION"
keys "$MAIN" Escape
wait_exit
[ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS"
echo "理论曲线 opened, showed its four charts, saved the texture chart, exported its report and changed no workbook ($geometry)"
