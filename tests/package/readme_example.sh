#!/usr/bin/env bash
# readme_example.sh <quorvel> <repository root>
# Runs tools/screenshots.sh, which works the README's example through the
# real program under Xvfb, into a temporary folder, and checks that the
# program recorded what the README says it records, and that the pictures
# were taken.
set -euo pipefail
quorvel="$1"
root="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

SCREENSHOTS_OUT="$work/out" SCREENSHOTS_LAB="$work/lab" \
  bash "$root/tools/screenshots.sh" "$quorvel" || fail "tools/screenshots.sh failed"
for picture in main-window.png pore-water.png; do
  file -b "$work/out/$picture" | grep -q '^PNG image data' || fail "$picture is not a PNG"
done

# The row the README shows, as the workbook holds it, and the grid block.
/usr/bin/python3 - "$work/lab" <<'PY' || fail "the workbooks differ from the README's example"
import sys, xlrd
lab = sys.argv[1]
runs = xlrd.open_workbook(lab + "/实验数据.xls").sheet_by_name("data")
header = runs.row_values(0)
assert header == ["参数", "土壤空隙度", "A值", "透水土粒数量", "土壤机械组成", "土壤渗透率"], header
assert runs.nrows == 2, runs.nrows
row = runs.row_values(1)
expected = ["第1次计算", 52.8302, 0.6054, 86.448196, 0.0000989, 7.011909]
assert row[0] == expected[0], row
for got, want in zip(row[1:], expected[1:]):
    assert abs(got - want) < 5e-7, (row, expected)
# The composition sum keeps the digits the window shows.
assert row[4] == 0.0000989, row
grid = xlrd.open_workbook(lab + "/实验数据二.xls").sheet_by_name("data")
assert grid.nrows == 51 and grid.ncols == 51, (grid.nrows, grid.ncols)
assert abs(grid.cell_value(1, 0) - 52.8984) < 5e-7, grid.row_values(1)[:3]
assert all(abs(v - 21.46) < 5e-7 for v in grid.row_values(50)), grid.row_values(50)[:3]
PY

# The README quotes that row in both languages.
grep -q "第1次计算，52.8302，0.6054，86.448196，0.0000989，7.011909" "$root/README.md" ||
  fail "the Chinese guide does not quote the recorded row"
grep -q "第1次计算, 52.8302, 0.6054, 86.448196, 0.0000989, 7.011909" "$root/README.md" ||
  fail "the English guide does not quote the recorded row"
echo "the README's example gives the row it quotes; both screenshots taken"
