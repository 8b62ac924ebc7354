#!/usr/bin/env bash
# The real program under Xvfb and openbox, whose Alt+Space is openbox's own
# window menu: the batch is found in the menu bar by the keyboard alone
# (Alt+F, then B), its samples file and results file, named in Chinese as a
# lab names them, are chosen in the two file dialogs, and the results are
# written.
source "$(dirname "$0")/xvfb_lib.sh"

start_session --window-manager
header="样品,土粒密度,土壤容重,>1.0mm,1.0～0.5mm,0.5～0.25mm,0.25～0.10mm,0.10～0.05mm,0.05～0.01mm,0.01～0.003mm,0.003～0.001mm,<0.001mm"
printf '%s\n甲,2.65,1.25,0,5,10,20,20,20,10,10,5\n' "$header" >"$WORK/样品.csv"

keys "$MAIN" alt+f b
chooser="$(wait_window "选择样品文件")"
atspi ready "选择样品文件"
type_into_focus "选择样品文件" "$WORK/样品.csv"
keys "$chooser" Return
saver="$(wait_window "保存计算结果")"
atspi ready "保存计算结果"
type_into_focus "保存计算结果" "$WORK/结果.csv"
keys "$saver" Return
wait_gone "保存计算结果"
for _ in $(seq 300); do [ -s "$WORK/结果.csv" ] && break; sleep 0.2; done
grep -q "^甲,.*7\.0119" "$WORK/结果.csv" || fail "the results lack the sample's permeability: $(cat "$WORK/结果.csv" 2>&1)"
screenshot batch-from-menu-bar.png

# The box that tells how the batch ended, then the program ends as usual.
box="$(wait_window "Quorvel")"
keys "$box" Return
atspi ready "$MAIN_CAPTION"
keys "$MAIN" Escape
wait_exit
[ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS"
echo "Alt+F, B opened the batch from the menu bar; its results were written"
