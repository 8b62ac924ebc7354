#!/usr/bin/env bash
# The whole calculator chain of the real program under Xvfb, each field and
# button reached by its accessible name, as a screen reader user reaches
# them, every result checked as it shows; the recorded row is then read
# with an independent reader and compared with an independent computation.
source "$(dirname "$0")/xvfb_lib.sh"

PERCENTS=(0 5 10 20 20 20 10 10 5)  # ">1.0mm" first

start_session
run_chain "${PERCENTS[@]}"
wait_rows "$LAB/实验数据.xls" 2
screenshot full-chain.png
keys "$MAIN" Escape
wait_exit
[ "$EXIT_STATUS" -eq 0 ] || fail "exit status $EXIT_STATUS"

expected_row="$(/usr/bin/python3 "$E2E_DIR/../model/chain_model.py" --row 2.65 1.25 "${PERCENTS[@]}")"
shown_u="$(/usr/bin/python3 "$E2E_DIR/../model/chain_model.py" 2.65 1.25 "${PERCENTS[@]}" | sed -n 's/^permeability //p')"
actual="$(/usr/bin/python3 - "$LAB/实验数据.xls" <<'PY'
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_name("data")
assert sheet.nrows == 2, "expected one recorded run, found %d rows" % (sheet.nrows - 1)
row = sheet.row(1)
assert row[0].ctype == xlrd.XL_CELL_TEXT
assert all(c.ctype == xlrd.XL_CELL_NUMBER for c in row[1:])
print(row[0].value, *("%f" % c.value for c in row[1:4]), repr(row[4].value), "%f" % row[5].value)
PY
)"
[ "$actual" = "$expected_row" ] || fail "recorded row: '$actual', expected '$expected_row'"
grid_rows="$(/usr/bin/python3 -c "import sys,xlrd; print(xlrd.open_workbook(sys.argv[1]).sheet_by_name('data').nrows)" "$LAB/实验数据二.xls")"
[ "$grid_rows" -eq 51 ] || fail "grid workbook holds $grid_rows rows, expected header and 50"
echo "recorded: $actual (u shown as $shown_u)"
