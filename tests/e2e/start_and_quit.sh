#!/usr/bin/env bash
# Starts the real program in an empty directory under Xvfb, looks at its
# main window, and ends it with Enter: the first focus is 退出程序.
source "$(dirname "$0")/xvfb_lib.sh"

start_session
screenshot main-window.png
[ -f "$LAB/实验数据.xls" ] || fail "实验数据.xls was not created"
[ -f "$LAB/实验数据二.xls" ] || fail "实验数据二.xls was not created"
atspi wait_focused "退出程序"
keys "$MAIN" Return
wait_exit
[ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS"
echo "main window shown, workbooks created, Enter ended the program"
