#!/usr/bin/env bash
# The sample's details given from the keyboard (Ctrl+I, then Tab through the
# 样品信息 window), the README's chain run, the program quit and started
# again and the chain run once more: the run log 运行记录 then holds one row a
# run, numbered over both launches, with the details of the first launch
# only, the inputs as typed and the results an independent model of the
# chain shows, read with an independent reader; sheet data holds its two
# rows as always.
source "$(dirname "$0")/xvfb_lib.sh"

PERCENTS=(0 5 10 20 20 20 10 10 5)  # ">1.0mm" first
DETAILS=("A-3" "0" "10" "2026-12-20" "王工" "雨后")  # in the window's Tab order

start_session --window-manager
keys "$MAIN" ctrl+i
details="$(wait_window "样品信息")"
atspi ready "样品信息"
for i in "${!DETAILS[@]}"; do
  [ "$i" -eq 0 ] || keys "$details" Tab
  type_into_focus "样品信息" "${DETAILS[$i]}"
done
keys "$details" Return
wait_gone "样品信息"
atspi ready "$MAIN_CAPTION"
run_chain "${PERCENTS[@]}"
wait_rows "$LAB/实验数据.xls" 2
screenshot run-log.png
keys "$MAIN" Escape
wait_exit
[ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS"

start_program
run_chain "${PERCENTS[@]}"
wait_rows "$LAB/实验数据.xls" 3
keys "$MAIN" Escape
wait_exit
[ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS"

version="$("$QUORVEL" --version | head -n1 | sed 's/^quorvel //')"
# What the log's input and result columns hold, in their order.
shown=(2.65 1.25 "${PERCENTS[@]}")
while read -r _ value; do shown+=("$value"); done \
  < <(/usr/bin/python3 "$E2E_DIR/../model/chain_model.py" 2.65 1.25 "${PERCENTS[@]}")
/usr/bin/python3 - "$LAB/实验数据.xls" "$version" "${#DETAILS[@]}" "${DETAILS[@]}" "${shown[@]}" <<'PY' ||
import re, sys, xlrd
path, version, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
details, shown = sys.argv[4:4 + count], sys.argv[4 + count:]
book = xlrd.open_workbook(path)
data = book.sheet_by_name("data")
assert data.nrows == 3, "sheet data holds %d rows" % data.nrows
assert [data.cell_value(r, 0) for r in (1, 2)] == ["第1次计算", "第1次计算"]
log = book.sheet_by_name("运行记录")
assert log.nrows == 3, "the log holds %d rows" % log.nrows
header = [c.value for c in log.row(0)]
assert header[:3] == ["序号", "时间", "参数"] and header[-1] == "程序版本", header
for run, row in ((1, log.row(1)), (2, log.row(2))):
    cells = [c.value for c in row]
    assert row[0].ctype == xlrd.XL_CELL_NUMBER and cells[0] == run, cells[0]
    assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d", cells[1]), cells[1]
    assert cells[2] == "第1次计算", cells[2]
    expected = details if run == 1 else [""] * len(details)
    assert cells[3:3 + len(details)] == expected, cells[3:3 + len(details)]
    assert cells[3 + len(details):-1] == shown, (cells[3 + len(details):-1], shown)
    assert cells[-1] == version, cells[-1]
PY
  fail "the run log is not as expected"
echo "the run log holds both launches' runs, numbered 1 and 2"
