#!/usr/bin/env bash
# `quorvel --batch` against hostile samples and directories, from outside:
# planted links and existing reports, colliding names, cells no results
# cell holds, formulas in CSV, floods on the terminal, the program's own
# sidecar names and reports that cannot be written. Every row runs; the
# failed ones are listed at the end.
set -uo pipefail
QUORVEL="${QUORVEL:?path of the quorvel executable}"
work="$(mktemp -d)"
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY
header="样品,土粒密度,土壤容重,>1.0mm,1.0～0.5mm,0.5～0.25mm,0.25～0.10mm,0.10～0.05mm,0.05～0.01mm,0.01～0.003mm,0.003～0.001mm,<0.001mm"
classes="0,5,10,20,20,20,10,10,5"
failed=()

# samples FILE NAME...: one good sample per name.
samples() {
  local file="$1"
  shift
  {
    echo "$header"
    for name in "$@"; do echo "$name,2.65,1.25,$classes"; done
  } >"$file"
}

# batch EXPECTED-STATUS ARGS...: runs the batch; its standard error in $err.
batch() {
  local expected="$1"
  shift
  local status=0
  "$QUORVEL" --batch "$@" 2>"$err" || status=$?
  [ "$status" -eq "$expected" ] || {
    echo "quorvel --batch $* exited $status, expected $expected: $(head -c 600 "$err")"
    return 1
  }
}

says() { grep -qF -- "$1" "$err" || { echo "standard error lacks “$1”: $(head -c 600 "$err")"; return 1; }; }

# A report at a planted link is neither written through it nor replaces it;
# without --force nothing at all is written.
row_planted_link() {
  mkdir rep elsewhere
  echo victim >elsewhere/victim.txt
  ln -s ../elsewhere/victim.txt rep/s1.pdf
  samples s.csv s1 s2
  batch 2 s.csv -o r.xls --reports rep || return 1
  says "已有 1 份同名的报告：s1.pdf；要替换它们，请加 --force" || return 1
  [ ! -e r.xls ] && [ ! -e rep/s2.pdf ] || { echo "a refused batch wrote files"; return 1; }
  batch 2 s.csv -o r.xls --reports rep --force || return 1
  says "是符号链接，不是普通文件；报告既不经它写出，也不替换它" || return 1
  [ "$(cat elsewhere/victim.txt)" = victim ] || { echo "the link's target was replaced"; return 1; }
  [ -L rep/s1.pdf ] || { echo "the planted link was replaced"; return 1; }
  pdfinfo rep/s2.pdf >/dev/null && [ -s r.xls ] || { echo "the other report or the results are missing"; return 1; }
}

# An existing report is kept without --force, replaced with it.
row_existing_report() {
  mkdir rep
  echo old >rep/s1.pdf
  samples s.csv s1
  batch 2 s.csv -o r.xls --reports rep || return 1
  [ "$(cat rep/s1.pdf)" = old ] && [ ! -e r.xls ] || { echo "an existing report was replaced without --force"; return 1; }
  batch 0 s.csv -o r.xls --reports rep --force || return 1
  pdfinfo rep/s1.pdf >/dev/null || { echo "the report was not replaced with --force"; return 1; }
}

# Every computed sample gets a file of its own, whatever ASCII case does.
row_colliding_names() {
  samples s.csv x x-第4行 x Ab aB "" 第8行 CON _CON
  batch 0 s.csv -o r.xls --reports rep || return 1
  says "另写出 9 份报告。" || return 1
  local files
  files="$(ls rep | tr 'A-Z' 'a-z' | sort -u | wc -l)"
  [ "$files" -eq 9 ] || { echo "$files distinct report files for 9 samples: $(ls rep)"; return 1; }
}

# A name no results cell holds and a density beyond any double are bad
# rows, in either format alike; the other rows are written.
row_huge_cells() {
  {
    echo "$header"
    echo "A,2.65,1.25,$classes"
    echo "B,1$(printf '0%.0s' $(seq 309)),1.25,$classes"
    echo "$(head -c 32768 /dev/zero | tr '\0' n),2.65,1.25,$classes"
    echo "D,2.7,1.35,$classes"
  } >s.csv
  for results in r.xls r.csv; do
    batch 1 s.csv -o "$results" || return 1
    says "已计算 2 个样品，拒绝 2 个（样品文件第 3、4 行" || return 1
  done
  /usr/bin/python3 - r.xls <<'PY' || { echo "the bad rows of the workbook"; return 1; }
import sys, xlrd
sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
errors = [sheet.cell_value(r, 1) for r in range(1, sheet.nrows)]
assert errors[0] == "" and errors[3] == "", errors
assert errors[1].endswith("不是有限的数"), errors
assert errors[2] == "样品超过 32767 个字符，结果的单元格容纳不下", errors
PY
}

# A CSV text that a spreadsheet would evaluate keeps an apostrophe before it.
row_csv_injection() {
  samples s.csv "=1+1" "+1" "-1" "@SUM(A1)" '"=HYPERLINK(""file:///etc/passwd"",""x"")"'
  batch 0 s.csv -o r.csv || return 1
  for shown in "'=1+1,,,2.65" "'+1,,,2.65" "'-1,,,2.65" "'@SUM(A1),,,2.65" "\"'=HYPERLINK("; do
    grep -qF -- "$shown" r.csv || { echo "r.csv lacks $shown: $(cat r.csv)"; return 1; }
  done
}

# A 10 MB field, a million unknown headers and escape sequences: every line
# on standard error stays short, and no control character reaches it raw.
row_flood_lines_bounded() {
  /usr/bin/python3 - "$header" "$classes" <<'PY'
import sys
header, classes = sys.argv[1], sys.argv[2]
with open("s.csv", "w", encoding="utf-8") as f:
    f.write(header + "".join(",\x1b]0;x\x07\x1b[2J%d" % i for i in range(1000000)) + "\n")
    f.write("A,2.65,1.25," + classes + "\n")
    f.write("B,2.65," + "9" * (10 << 20) + "x," + classes + "\n")
PY
  batch 1 s.csv -o r.csv || return 1
  local longest
  longest="$(awk '{ if (length($0) > n) n = length($0) } END { print n + 0 }' "$err")"
  [ "$longest" -le 4000 ] || { echo "a line of $longest bytes on standard error"; return 1; }
  ! LC_ALL=C grep -q $'[\x01-\x09\x0B-\x1F\x7F]' "$err" || { echo "a control character on standard error"; return 1; }
  says "（共 1000000 个）。" || return 1
}

# Thousands of refused rows: the summary names the first ten lines and
# counts the rest, on one short line, and then says once how the grading
# figures were read.
row_thousands_refused() {
  {
    echo "$header"
    echo "A,2.65,1.25,$classes"
    for i in $(seq 6000); do echo "B$i,1.25,2.65,$classes"; done
  } >s.csv
  batch 1 s.csv -o r.csv || return 1
  says "已计算 1 个样品，拒绝 6000 个（样品文件第 3、4、5、6、7、8、9、10、11、12 行……另有 5990 行，见结果的“错误”列）。" ||
    return 1
  [ "$(wc -l <"$err")" -eq 2 ] || { echo "the summary takes $(wc -l <"$err") lines"; return 1; }
  [ "$(sed -n 2p "$err")" = "d10、d30、d50、d60 及美国制、国际制的黏粒与粉粒由颗粒分布曲线按粒径的对数线性内插读出，不外推。" ] ||
    { echo "the summary's second line: $(sed -n 2p "$err")"; return 1; }
}

# The program's own lock and temporary names are no results file.
row_sidecar_results_name() {
  samples s.csv s1
  batch 2 s.csv -o .实验数据.xls.lock || return 1
  batch 2 s.csv -o .r.xls.AbCdEfGhIjKl.tmp --force || return 1
  [ -z "$(ls -A | grep -v '^s.csv$')" ] || { echo "files left: $(ls -A)"; return 1; }
}

# Reports that a full disk refuses: the results and the reports written
# stay whole, the summary names the others, and the status is 2.
row_reports_not_written() {
  samples s.csv s1 s2 s3
  # Files beyond 64 KiB fail with EFBIG instead of killing the process:
  # the results fit, no report does.
  (
    trap '' XFSZ
    ulimit -f 64
    batch 2 s.csv -o r.csv --reports rep
  ) || return 1
  says "有 3 份报告没有写出：" || return 1
  says "第2行（s1.pdf）：" || return 1
  [ -s r.csv ] && [ -z "$(ls -A rep)" ] || { echo "results or a torn report: $(ls -A . rep)"; return 1; }
}

# Six batches writing one results path at once, five times over: each
# succeeds and the file is whole.
row_concurrent_results() {
  samples s.csv s1 s2
  for round in 1 2 3 4 5; do
    local pids=()
    for i in 1 2 3 4 5 6; do
      "$QUORVEL" --batch s.csv -o r.xls --force 2>"err$i.txt" &
      pids+=($!)
    done
    for pid in "${pids[@]}"; do
      wait "$pid" || { echo "round $round: a concurrent batch failed: $(cat err*.txt)"; return 1; }
    done
    /usr/bin/python3 -c 'import sys, xlrd; assert xlrd.open_workbook(sys.argv[1]).sheet_by_index(0).nrows == 3' r.xls ||
      { echo "round $round: the results file is not whole"; return 1; }
  done
  [ -z "$(ls -A | grep '\.tmp$')" ] || { echo "temporaries left: $(ls -A)"; return 1; }
}

rows=(planted_link existing_report colliding_names huge_cells csv_injection flood_lines_bounded
      thousands_refused sidecar_results_name reports_not_written concurrent_results)
for row in "${rows[@]}"; do
  mkdir "$work/$row"
  err="$work/$row.stderr"
  if ! (cd "$work/$row" && "row_$row"); then failed+=("$row"); fi
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "FAIL: ${failed[*]}" >&2
  exit 1
fi
echo "hostile batch command line: all rows passed"
