#!/usr/bin/env bash
# Starts the real program in an empty directory under Xvfb, looks at its
# main window, and ends it with Enter: the first focus is 退出程序.
source "$(dirname "$0")/xvfb_lib.sh"

start_xvfb
dir="$WORK/lab"
mkdir "$dir"
start_app "$dir"
window="$(wait_window "欢迎使用土壤物理性质计算程序")"
sleep 0.5
screenshot main-window.png
[ -f "$dir/实验数据.xls" ] || fail "实验数据.xls was not created"
[ -f "$dir/实验数据二.xls" ] || fail "实验数据二.xls was not created"
keys "$window" Return
wait_exit
[ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS"
echo "main window shown, workbooks created, Enter ended the program"
