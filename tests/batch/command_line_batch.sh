#!/usr/bin/env bash
# `quorvel --batch` as a lab runs it, without a display: the same samples in
# every encoding and separator a spreadsheet saves, and as a workbook saved
# by another spreadsheet program; each results file read back with xlrd and
# compared with an independent model of the chain. Then the exit statuses,
# the summary, and the results files it must not write.
set -euo pipefail
QUORVEL="${QUORVEL:?path of the quorvel executable}"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/lab"
cd "$work/lab"
err="$work/stderr.txt"
unset DISPLAY WAYLAND_DISPLAY

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

check() {  # check SAMPLES.csv RESULTS [SOIL_TYPE]
  /usr/bin/python3 "$here/check_results.py" "$@" >/dev/null || fail "results of $2 differ from the model"
}

# batch EXPECTED-STATUS ARGS...: runs the batch, keeps its standard error.
batch() {
  local expected="$1"
  shift
  local status=0
  "$QUORVEL" --batch "$@" 2>"$err" || status=$?
  [ "$status" -eq "$expected" ] || fail "quorvel --batch $* exited $status, expected $expected: $(cat "$err")"
}

cat >samples.csv <<'EOF'
样品,土粒密度,土壤容重,>1.0mm,1.0～0.5mm,0.5～0.25mm,0.25～0.10mm,0.10～0.05mm,0.05～0.01mm,0.01～0.003mm,0.003～0.001mm,<0.001mm,饱和持水量
黄土-1,2.65,1.25,0,5,10,20,20,20,10,10,5,45
黄土-2,2.70,1.350,0,0,30,30,20,10,10,0,0,38.50
砂土,2.66,1.52,12.5,20.25,30,15,10,5,3,2.25,2,
黏土 3,2.71,1.18,0,0,2,5,8,15,20,25,25,52.25
EOF

# Every encoding and separator.
for separator in , ';' $'\t'; do
  tr ',' "$separator" <samples.csv >utf8.csv
  printf '\xEF\xBB\xBF' | cat - utf8.csv >bom.csv
  iconv -f UTF-8 -t GB18030 utf8.csv >gb18030.csv
  for input in utf8.csv bom.csv gb18030.csv; do
    batch 0 "$input" --force
    check samples.csv "${input%.csv}-结果.xls"
  done
done
grep -q "^已计算 4 个样品。结果已写入“gb18030-结果.xls”。$" "$err" || fail "summary: $(cat "$err")"

# A workbook saved by another spreadsheet program, and CSV results.
ssconvert -T Gnumeric_Excel:excel_biff8 samples.csv samples.xls 2>/dev/null
batch 0 samples.xls -o from-workbook.xls
check samples.csv from-workbook.xls
batch 0 samples.csv -o results.csv
check samples.csv results.csv
# Soil profiles: layers of random profiles in random order, with gaps,
# overlaps, missing depths and refused layers, in every results form, each
# against the profile rules worked out again from the samples.
/usr/bin/python3 - >profiles.csv <<'PY'
import random
random.seed(26)
print("样品,剖面,层次,上界深度,下界深度,土粒密度,土壤容重,>1.0mm,1.0～0.5mm,0.5～0.25mm,0.25～0.10mm,"
      "0.10～0.05mm,0.05～0.01mm,0.01～0.003mm,0.003～0.001mm,<0.001mm")
rows = []
for p in range(40):
    depth = 0
    for layer in range(random.randint(1, 5)):
        top = depth + random.choice([0, 0, 0, 5, -5])
        bottom = top + random.choice([10, 15, 20, 0])
        depth = bottom
        horizon = random.choice(["A", "Bw", "Bt", "C", ""])
        top_text, bottom_text = str(max(top, 0)), str(max(bottom, 0))
        if random.random() < 0.05:
            bottom_text = ""
        bulk = "%.2f" % random.uniform(1.0, 1.7) if random.random() > 0.05 else "2.90"
        parts = [random.random() for _ in range(9)]
        total = sum(parts)
        classes = ",".join("%.2f" % (100 * x / total) for x in parts)
        rows.append("L%d-%d,P%d,%s,%s,%s,2.65,%s,%s" % (p, layer, p, horizon, top_text, bottom_text, bulk, classes))
rows.append("alone,,,0,10,2.65,1.25,0,5,10,20,20,20,10,10,5")
random.shuffle(rows)
print("\n".join(rows))
PY
for results in profiles-results.xls profiles-results.xlsx profiles-results.csv; do
  batch 1 profiles.csv -o "$results"
  beside="$results"
  [ "${results##*.}" = csv ] && beside=profiles-results-剖面.csv
  /usr/bin/python3 "$here/../model/profile_check.py" profiles.csv "$beside" "$results" >/dev/null 2>"$work/why.txt" ||
    fail "profiles of $results differ from the model: $(cat "$work/why.txt")"
done
grep -q "40 个剖面的数据见“profiles-results-剖面.csv”。" "$err" || fail "profiles summary: $(cat "$err")"

# .xlsx results: the model's texts, and the .xls results' cells, number
# formats, widths, frozen header and print setup, read by other readers.
batch 0 samples.csv -o results.xlsx
check samples.csv results.xlsx
batch 0 samples.csv -o results.xls
/usr/bin/python3 - results.xls results.xlsx <<'PY' || fail ".xlsx results differ from the .xls ones"
import sys, openpyxl, xlrd
old = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sheet = old.sheet_by_index(0)
new = openpyxl.load_workbook(sys.argv[2]).worksheets[0]
assert new.title == sheet.name and new.max_row == sheet.nrows and new.max_column == sheet.ncols, new.dimensions
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        cell = new.cell(r + 1, c + 1)
        kind = sheet.cell_type(r, c)
        value = None if kind == xlrd.XL_CELL_EMPTY else sheet.cell_value(r, c)
        assert cell.value == value, (r, c, cell.value, value)
        if kind == xlrd.XL_CELL_NUMBER:
            shown = old.format_map[old.xf_list[sheet.cell_xf_index(r, c)].format_key].format_str
            assert cell.number_format == shown, (r, c, cell.number_format, shown)
widths = [int(sheet.colinfo_map[c].width / 256) for c in range(sheet.ncols)]
assert [int(new.column_dimensions[openpyxl.utils.get_column_letter(c + 1)].width) for c in range(sheet.ncols)] == widths
assert sheet.panes_are_frozen and (sheet.horz_split_pos, sheet.vert_split_pos) == (1, 1) and new.freeze_panes == "B2"
setup = new.page_setup
assert (setup.orientation, setup.paperSize, new.print_title_rows) == ("landscape", 9, "$1:$1"), setup
assert new.sheet_properties.pageSetUpPr.fitToPage and setup.fitToHeight == 0
PY
# The samples' details, from CSV and from a workbook whose dates another
# spreadsheet program saved as date cells, kept beside the name.
{
  echo "$(head -1 samples.csv),上界深度,下界深度,采样日期,操作者,备注"
  sed -n 2p samples.csv | sed 's/$/,0,10,2026-03-05,李明,"表层, 有根"/'
  sed -n 3p samples.csv | sed 's/$/,-5,20.5,2025\/12\/1,,/'
  sed -n 4p samples.csv | sed 's/$/,,,,王,/'
} >details.csv
ssconvert -T Gnumeric_Excel:excel_biff8 details.csv details.xls 2>/dev/null
/usr/bin/python3 - details.xls <<'PY' || fail "ssconvert kept the dates as texts: the workbook's date cells go untested"
import sys, xlrd
sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
assert sheet.cell_type(1, 15) == xlrd.XL_CELL_DATE, sheet.row(1)
PY
for input in details.csv details.xls; do
  batch 0 "$input" -o "from-$input.xls"
  check details.csv "from-$input.xls"
done
batch 0 details.csv -o details-results.csv
check details.csv details-results.csv
grep -q "^黄土-1,,,0,10,2026-03-05,李明,\"表层, 有根\",2.65," details-results.csv ||
  fail "details in CSV: $(cat details-results.csv)"
# Names a spreadsheet would take for formulas stay texts in CSV.
sed -e 's/^黄土-1,/=1+1,/' -e 's/^砂土,/@砂土,/' samples.csv >formulas.csv
batch 0 formulas.csv -o formulas-results.csv
check formulas.csv formulas-results.csv
grep -q "^'=1+1,,,2.65," formulas-results.csv && grep -q "^'@砂土,,美国制和国际制把“>1.0mm”一级计为砂粒，按 1～2 mm 的颗粒计。,2.66," formulas-results.csv ||
  fail "formula-like names in CSV: $(cat formulas-results.csv)"

# What a spreadsheet shows: each result in its window text's format, each
# input with the decimals typed. The formats read with xlrd, then the cells
# as LibreOffice shows them in a locale with a full stop for the decimals,
# which must be the model's texts and the inputs as typed.
batch 0 samples.csv -o shown.xls
/usr/bin/python3 - samples.csv shown.xls <<'PY' || fail "number formats of the results"
import csv, sys, xlrd
samples = list(csv.reader(open(sys.argv[1], encoding="utf-8")))[1:]
book = xlrd.open_workbook(sys.argv[2], formatting_info=True)
sheet = book.sheet_by_index(0)
four, six = "0.0000", "0.000000"
# u in mm/min, then in cm/h and m/s; the four texture classes (texts,
# None), the two percentages, the d's as their texts show them, Cu and Cc.
texture = [None] * 4 + ["0.0", "0.0"] + ["General"] * 4 + ["0.00", "0.00"]
results = [four, "0", "0", "0", "0", four, four, four, "0.0000000", four, four, "0.00E+00"] + texture + [six] * 9
assert sheet.ncols == 3 + 12 + len(results), sheet.ncols
classes = {3 + 12 + 12 + i for i in range(4)}

def typed(text):
    return "0" if "." not in text else "0." + "0" * (len(text) - text.index(".") - 1)

numbered = set()
for r in range(1, sheet.nrows):
    # The name, the error and the hint, then the inputs as typed, then the
    # results.
    expected = ["General"] * 3 + [typed(t) if t else "General" for t in samples[r - 1][1:]] + results
    for c, want in enumerate(expected):
        if sheet.cell_type(r, c) != xlrd.XL_CELL_NUMBER:
            words = sheet.cell_type(r, c) == xlrd.XL_CELL_TEXT and (
                c in classes or (want is not None and sheet.cell_value(r, c) in ("未定", "<0.001", ">1.0")))
            assert c < 3 or words or sheet.cell_type(r, c) == xlrd.XL_CELL_EMPTY, "row %d column %d" % (r, c)
            continue
        numbered.add(c)
        xf = book.xf_list[sheet.cell_xf_index(r, c)]
        shown = book.format_map[xf.format_key].format_str
        assert shown == want, "column %d row %d shows %r, expected %r" % (c, r, shown, want)
assert numbered == set(range(3, sheet.ncols)) - classes, sorted(set(range(3, sheet.ncols)) - classes - numbered)
PY
LC_ALL=C.UTF-8 soffice -env:UserInstallation=file://"$work/profile" --headless --convert-to \
  'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true' --outdir shown shown.xls >/dev/null 2>&1 ||
  fail "LibreOffice could not convert shown.xls"
check samples.csv shown/shown.csv
LC_ALL=C.UTF-8 ssconvert -T Gnumeric_stf:stf_assistant -O 'format=preserve separator=,' shown.xls shown/gnumeric.csv 2>/dev/null ||
  fail "gnumeric could not convert shown.xls"
for reader in shown/shown.csv shown/gnumeric.csv; do
  /usr/bin/python3 - samples.csv "$reader" <<'PY' || fail "inputs as $reader shows them"
import csv, sys
samples = list(csv.reader(open(sys.argv[1], encoding="utf-8")))
shown = list(csv.reader(open(sys.argv[2], encoding="utf-8")))
assert len(shown) == len(samples), len(shown)
for typed, row in zip(samples[1:], shown[1:]):
    assert [row[0]] + row[3:15] == typed, (row, typed)
PY
done

# A results workbook that reads and prints as a table: each column as wide
# as the widest text LibreOffice shows in it, a CJK character counting two,
# with a margin of two; the header and the names frozen on screen; printed
# on landscape A4 one page wide, every page with the header and its
# samples' names.
{
  cat samples.csv
  for i in $(seq 300); do echo "第${i}号黄土样品,2.65,1.25,0,5,10,20,20,20,10,10,5,45"; done
  echo "反,1.25,2.65,0,5,10,20,20,20,10,10,5,45"
} >long.csv
batch 1 long.csv -o long.xls
LC_ALL=C.UTF-8 soffice -env:UserInstallation=file://"$work/profile" --headless --convert-to \
  'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true' --outdir shown long.xls >/dev/null 2>&1 ||
  fail "LibreOffice could not convert long.xls"
/usr/bin/python3 - long.xls shown/long.csv <<'PY' || fail "the look of the results workbook"
import csv, sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sheet = book.sheet_by_index(0)
shown = list(csv.reader(open(sys.argv[2], encoding="utf-8")))
def width(text):
    return sum(2 if ord(c) >= 0x2E80 else 1 for c in text)
for c in range(sheet.ncols):
    want = min(max(width(row[c]) for row in shown) + 2, 255)
    got = sheet.colinfo_map[c].width / 256
    assert got == want, "column %d (%s) is %r wide, its widest text takes %r" % (c, shown[0][c], got, want - 2)
assert (sheet.panes_are_frozen, sheet.horz_split_pos, sheet.vert_split_pos) == (1, 1, 1), "panes"
titles = [n for n in book.name_obj_list if n.name == "Print_Titles"]
assert len(titles) == 1 and titles[0].builtin and titles[0].scope == 0, titles
assert titles[0].result.text == "结果!$A$1:$IV$1", titles[0].result.text
PY
LC_ALL=C.UTF-8 soffice -env:UserInstallation=file://"$work/profile" --headless --convert-to pdf --outdir printed \
  long.xls >/dev/null 2>&1 || fail "LibreOffice could not print long.xls"
pages="$(pdfinfo printed/long.pdf | sed -n 's/^Pages: *//p')"
[ "$pages" -ge 2 ] || fail "302 samples printed on $pages page"
pdfinfo printed/long.pdf | grep -q "^Page size: *841.89 x 595.* (A4)" || fail "not landscape A4: $(pdfinfo printed/long.pdf)"
for page in $(seq "$pages"); do
  text="$(pdftotext -f "$page" -l "$page" -layout printed/long.pdf -)"
  # One page wide: the first and the last header on every page.
  for header in 样品 错误 "无效水 (Kg)"; do
    grep -qF "$header" <<<"$text" || fail "page $page of $pages lacks the header $header"
  done
  grep -qE "第[0-9]+号黄土样品" <<<"$text" || fail "page $page of $pages names no sample"
done
printed="$(pdftotext printed/long.pdf - | grep -oE "^第[0-9]+号黄土样品|^反$" | sort -u | wc -l)"
[ "$printed" -eq 301 ] || fail "$printed of 301 sample names printed"

# One report per sample, named after it, read back as text.
batch 0 samples.csv -o with-reports.xls --reports "reports dir"
grep -q "另写出 4 份报告。" "$err" || fail "reports summary: $(cat "$err")"
[ "$(cd "reports dir" && ls | sort | tr '\n' '|')" = "砂土.pdf|黄土-1.pdf|黄土-2.pdf|黏土 3.pdf|" ] ||
  fail "report files: $(ls "reports dir")"
report="$(pdftotext "reports dir/黄土-1.pdf" -)"
for shown in "样品名称：黄土-1" "2.65" "52.8302%" "0.6054" "61.1120" "86.4482" "0.0000989" "7.0119"; do
  grep -qF "$shown" <<<"$report" || fail "the report of 黄土-1 lacks $shown: $report"
done
# A report states the sample's details the samples give, and u in other units.
batch 0 details.csv -o details-with-reports.xls --reports "details reports"
report="$(pdftotext -layout "details reports/黄土-1.pdf" -)"
for shown in "样品名称：黄土-1" "0–10 cm" "2026-03-05" "李明" "表层, 有根" "42.0714" "1009.7136" "1.17e-04"; do
  grep -qF "$shown" <<<"$report" || fail "the report of 黄土-1 with details lacks $shown: $report"
done

# With profiles, one report per profile beside the layers' own: its
# horizons, its depth range and figures as the 剖面 file gives them, and the
# 说明 of a profile lacking depths.
cat >profile-reports.csv <<'CSV'
样品,剖面,层次,上界深度,下界深度,土粒密度,土壤容重,>1.0mm,1.0～0.5mm,0.5～0.25mm,0.25～0.10mm,0.10～0.05mm,0.05～0.01mm,0.01～0.003mm,0.003～0.001mm,<0.001mm
P1-2,P1,Bt,20,45,2.70,1.40,0,2,3,5,10,30,20,15,15
P1-1,P1,Ap,0,20,2.65,1.25,0,5,10,20,20,20,10,10,5
P1-3,P1,C,50,80,2.68,1.50,0,1,2,2,5,20,25,20,25
P2-1,P2/东坡,,,,2.65,1.25,0,5,10,20,20,20,10,10,5
alone,,,0,10,2.65,1.25,0,5,10,20,20,20,10,10,5
CSV
batch 0 profile-reports.csv -o profile-reports-results.csv --reports "profile reports"
grep -q "另写出 7 份报告，其中 2 份是剖面报告。" "$err" || fail "profile reports summary: $(cat "$err")"
[ "$(cd "profile reports" && ls | LC_ALL=C sort | tr '\n' '|')" = "P1-1.pdf|P1-2.pdf|P1-3.pdf|P2-1.pdf|alone.pdf|剖面-P1.pdf|剖面-P2_东坡.pdf|" ] ||
  fail "profile report files: $(ls "profile reports")"
figures="$(grep '^P1,' profile-reports-results-剖面.csv | tr -d '\r')"
IFS=, read -r _ _ range porosity series least _ <<<"$figures"
report="$(pdftotext "profile reports/剖面-P1.pdf" -)"
for shown in "土壤剖面报告" "剖面：P1" "Ap" "Bt" "C" "$range" "$porosity" "$series" "$least" "45–50 cm 未采样" "剖面-P1.pdf"; do
  grep -qF "$shown" <<<"$report" || fail "the report of P1 lacks $shown: $report"
done
[ "$(pdfinfo "profile reports/剖面-P1.pdf" | grep -oE 'Pages: +[0-9]+' | grep -oE '[0-9]+')" = 1 ] ||
  fail "the report of P1 is not one page"
report="$(pdftotext "profile reports/剖面-P2_东坡.pdf" -)"
for shown in "剖面：P2/东坡" "说明：缺少深度：第 1 层" "剖面的层都缺少深度"; do
  grep -qF "$shown" <<<"$report" || fail "the report of P2 lacks $shown: $report"
done

# Random samples, as a lab's spreadsheet gives them: 0 to 4 decimals, empty
# classes and capacities, bulk densities above the particle density.
/usr/bin/python3 - <<'PY'
import random
random.seed(20261221)
header = open("samples.csv", encoding="utf-8").readline()
with open("random.csv", "w", encoding="utf-8") as f:
    f.write(header)
    for i in range(400):
        shares = [0 if random.random() < 0.2 else random.random() ** 3 for _ in range(9)]
        total = sum(shares) or 1
        places = random.choice([0, 1, 2, 3])
        classes = ["%.*f" % (places, 100 * s / total) for s in shares]
        water = "" if random.random() < 0.3 else "%.*f" % (random.choice([0, 1, 2]), random.uniform(10, 60))
        f.write("R%d,%.*f,%.*f,%s,%s\n" % (i, random.choice([2, 3, 4]), random.uniform(2.3, 2.9),
                                          random.choice([2, 3, 4]), random.uniform(0.8, 2.95),
                                          ",".join(classes), water))
PY
batch 1 random.csv
check random.csv random-结果.xls

# Refused rows: status 1, their lines in the summary, the others computed.
{
  cat samples.csv
  echo "反,1.25,2.65,0,5,10,20,20,20,10,10,5,45"
  echo "空,2.65,,0,5,10,20,20,20,10,10,5,45"
} >refused.csv
batch 1 refused.csv
grep -q "^已计算 4 个样品，拒绝 2 个（样品文件第 6、7 行，原因见“错误”列）。" "$err" || fail "summary: $(cat "$err")"
/usr/bin/python3 - refused-结果.xls <<'PY' || fail "refused rows"
import sys, xlrd
sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
errors = [sheet.cell_value(r, 1) for r in range(1, sheet.nrows)]
assert errors == ["", "", "", "", "土壤密度必须大于土壤容重", "缺少土壤容重"], errors
PY

# Results it does not write: status 2, nothing created or changed.
before="$(ls -l --time-style=full-iso | sha256sum)"
batch 2 samples.csv -o results.csv
grep -q "已经存在；要替换它，请加 --force" "$err" || fail "existing results: $(cat "$err")"
batch 2 samples.csv -o no-such-dir/results.xls
grep -q "文件或目录不存在" "$err" || fail "unwritable results: $(cat "$err")"
batch 2 samples.csv -o 实验数据.xls --force
batch 2 missing.csv
grep -q "^批量计算失败：样品文件“missing.csv”不存在。$" "$err" || fail "missing samples: $(cat "$err")"
[ "$(ls -l --time-style=full-iso | sha256sum)" = "$before" ] || fail "a refused batch changed the directory"
[ ! -e 实验数据.xls ] && [ ! -e 实验数据二.xls ] || fail "the batch touched the window's workbooks"

# The soil type 卡庆斯基制 classes by, by key or by its Chinese name, the
# steppe scale by default: physical clay 40 is 重壤土 in podzolic soils,
# 中壤土 in the steppe scale and 轻黏土 in solonetzic ones. An unknown name
# is a usage error that writes nothing.
{
  head -1 samples.csv
  echo "壤,2.65,1.25,0,10,10,10,10,20,10,20,10,45"
} >loam.csv
kachinsky() {  # kachinsky RESULTS.csv: the one sample's 卡庆斯基制质地
  /usr/bin/python3 -c '
import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8-sig")))
print(rows[1][rows[0].index("卡庆斯基制质地")])' "$1"
}
for soil in "" podzolic steppe solonetzic 灰化土类 草原土及红黄壤类 碱化及强碱化土类; do
  case "$soil" in
    podzolic | 灰化土类) want=重壤土 ;;
    solonetzic | 碱化及强碱化土类) want=轻黏土 ;;
    *) want=中壤土 ;;
  esac
  batch 0 loam.csv -o loam.csv.csv --force ${soil:+--soil-type "$soil"}
  check loam.csv loam.csv.csv ${soil:+"$soil"}
  [ "$(kachinsky loam.csv.csv)" = "$want" ] || fail "--soil-type '$soil': $(kachinsky loam.csv.csv), expected $want"
done
rm loam.csv.csv
status=0
"$QUORVEL" --batch loam.csv -o loam.csv.csv --soil-type 黄土 2>"$err" || status=$?
[ "$status" -eq 2 ] && grep -qF "unknown soil type '黄土': NAME is podzolic (灰化土类), steppe (草原土及红黄壤类) or solonetzic (碱化及强碱化土类)" "$err" &&
  grep -q "^Usage: quorvel" "$err" || fail "an unknown soil type: $status $(cat "$err")"
[ ! -e loam.csv.csv ] || fail "a batch with an unknown soil type wrote its results"

# Options that go with --batch only, and a batch without its samples.
status=0
"$QUORVEL" -o results.xls 2>"$err" || status=$?
[ "$status" -eq 2 ] && grep -q "go with '--batch'" "$err" || fail "-o without --batch: $status $(cat "$err")"
status=0
"$QUORVEL" --soil-type steppe 2>"$err" || status=$?
[ "$status" -eq 2 ] && grep -q "go with '--batch'" "$err" || fail "--soil-type without --batch: $status $(cat "$err")"
echo "batch command line: all cases passed"
