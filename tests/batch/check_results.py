"""Compares a results file of `quorvel --batch` with the independent model
of the chain, cell by cell.

    check_results.py SAMPLES.csv RESULTS.(xls|csv)

SAMPLES.csv is UTF-8 with a comma between cells and the Chinese header in
the window's labels, as the test writes it before encoding it in other
ways. Rows the model refuses must carry the error text; every other row
must hold the model's texts, as numbers in a workbook. Exits non-zero with
the first difference."""
import csv
import math
import os
import re
import sys

import xlrd

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "model"))
import chain_model  # noqa: E402

INPUTS = ["样品", "土粒密度", "土壤容重", ">1.0mm", "1.0～0.5mm", "0.5～0.25mm", "0.25～0.10mm",
          "0.10～0.05mm", "0.05～0.01mm", "0.01～0.003mm", "0.003～0.001mm", "<0.001mm", "饱和持水量"]
MAIN = ["porosity", "epsilon", "delta", "beta", "gamma", "coefficientA", "kmax", "permeableShare",
        "compositionSum", "permeability"]
DETAILS = ["上界深度", "下界深度", "采样日期", "操作者", "备注"]
UNITS = ["u (cm/h)", "u (m/s)"]
CLASSES = ["美国制质地", "国际制质地", "卡庆斯基制质地", "中国制质地"]
FIGURES = ["物理性黏粒 (%)", "石砾 (%)", "d10 (mm)", "d30 (mm)", "d50 (mm)", "d60 (mm)", "Cu", "Cc"]
TEXTURE = CLASSES + FIGURES
PORE = ["airShare", "airPercentage", "gravityWater", "capillaryShare", "capillaryPercentage",
        "capillaryWater", "ineffectiveShare", "ineffectivePercentage", "ineffectiveWater"]


def fail(why):
    sys.exit("check_results: " + why)


def csv_text(cell):
    """A CSV cell's text: an apostrophe keeps a spreadsheet from taking a
    text that starts like a formula for one."""
    if cell[:1] == "'" and cell[1:2] in ("=", "+", "-", "@", "\t", "\r"):
        return cell[1:]
    return cell


def read_results(path):
    """The rows as (kind, value) pairs: 'text', 'number' or 'empty'."""
    if path.endswith(".csv"):
        with open(path, encoding="utf-8-sig", newline="") as f:
            return [[("text" if c else "empty", csv_text(c)) for c in row] for row in csv.reader(f)]
    sheet = xlrd.open_workbook(path).sheet_by_index(0)
    kinds = {xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number", xlrd.XL_CELL_EMPTY: "empty"}
    rows = []
    for r in range(sheet.nrows):
        row = [(kinds.get(c.ctype, "other"), c.value) for c in sheet.row(r)]
        rows.append(row + [("empty", "")] * (sheet.ncols - len(row)))
    return rows


def same(cell, text, as_number):
    kind, value = cell
    if text == "":
        return kind == "empty" or value == ""
    if kind == "number":
        return as_number and value == float(text)
    return kind == "text" and value == text


def kept_detail(name, text):
    """A detail as the results keep it: a sampling date as yyyy-mm-dd."""
    date = re.fullmatch(r"\s*(\d{4})([-/.])(\d{1,2})\2(\d{1,2})\s*", text)
    if name != "采样日期" or not date:
        return text.strip()
    return "%s-%02d-%02d" % (date.group(1), int(date.group(3)), int(date.group(4)))


def other_units(u):
    """u in mm/min in cm/h and m/s: conversions only."""
    mm_per_min = float(u)
    return ["%.4f" % (mm_per_min * 6), "%.2e" % (mm_per_min / 60000)]


def composition_hint(classes):
    """The window's hint on nine percentages, coarse to fine, that do not
    add up to 100 within half a percent: summed fine to coarse, each as a
    single-precision field value."""
    total = 0.0
    for text in reversed(classes):
        total += chain_model.f32(float(text or 0))
    return "" if abs(total - 100) <= 0.5 else "九个径级的机械组成合计 %.1f%%，不是 100%%。" % total


BOUNDARIES = [0.001, 0.003, 0.01, 0.05, 0.10, 0.25, 0.5, 1.0]  # mm, the classes' limits, fine to coarse
ROUNDING = 1e-9  # percentage points that are rounding of sums, not of the sample
COARSE_AS_SAND = "美国制和国际制把“>1.0mm”一级计为砂粒，按 1～2 mm 的颗粒计。"


def diameter(finer, percent):
    """The finest diameter at which the grading curve, known at the
    boundaries and straight in log10 of the diameter between them, reaches
    the percentage; beyond the curve "<0.001" or ">1.0"."""
    if finer[0] > percent + ROUNDING:
        return "<0.001", None
    if finer[0] >= percent - ROUNDING:
        return "%.4g" % BOUNDARIES[0], BOUNDARIES[0]
    for k in range(1, len(BOUNDARIES)):
        if finer[k] < percent - ROUNDING:
            continue
        t = min(1.0, max(0.0, (percent - finer[k - 1]) / (finer[k] - finer[k - 1])))
        low, high = math.log10(BOUNDARIES[k - 1]), math.log10(BOUNDARIES[k])
        mm = 10 ** (low + t * (high - low))
        return "%.4g" % mm, mm
    return ">1.0", None


def grading(classes):
    """The grading figures' texts (FIGURES) and the texture's hint, from the
    nine class texts coarse to fine read as the fields read them: shares of
    their total when it is not 100; physical clay < 0.01 mm of the fine
    earth < 1 mm, 石砾 the class > 1.0 mm of the total; "未定" for what the
    curve cannot give."""
    percents = [chain_model.atof(chain_model.read(t)) for t in reversed(classes)]
    total = sum(percents)
    if total == 0:
        return ["未定"] * len(FIGURES), "九个径级的机械组成都是 0，质地与粒径特征未定。"
    relative = abs(total - 100) > ROUNDING
    shares = [p / total * 100 if relative else p for p in percents]
    finer = []
    for share in shares[:len(BOUNDARIES)]:
        finer.append((finer[-1] if finer else 0) + share)
    (d10, m10), (d30, m30), (d50, _), (d60, m60) = [diameter(finer, p) for p in (10, 30, 50, 60)]
    cu = "%.2f" % (m60 / m10) if m10 and m60 else "未定"
    cc = "%.2f" % (m30 * m30 / (m10 * m60)) if m10 and m30 and m60 else "未定"
    clay = "%.1f" % (finer[2] / finer[-1] * 100) if finer[-1] > 0 else "未定"
    hint = ""
    if relative:
        hint = "质地与粒径特征按九个径级占其合计 %s%% 的比例计算。" % ("%.4f" % total).rstrip("0").rstrip(".")
    if shares[-1] > 0:
        hint += COARSE_AS_SAND
    return [clay, "%.1f" % shares[-1], d10, d30, d50, d60, cu, cc], hint


def main():
    samples_path, results_path = sys.argv[1], sys.argv[2]
    with open(samples_path, encoding="utf-8", newline="") as f:
        samples = list(csv.reader(f))
    header, samples = samples[0], samples[1:]
    water = "饱和持水量" in header
    results = read_results(results_path)
    if len(results) != len(samples) + 1:
        fail("%d result rows for %d samples" % (len(results) - 1, len(samples)))
    # The sample's name, the error and the hint first, the details, then
    # the other inputs behind them.
    inputs = [h for h in INPUTS if h in header]
    details = [h for h in DETAILS if h in header]
    order = inputs[:1] + ["错误", "提示"] + details + inputs[1:] if inputs[:1] == ["样品"] else \
        ["错误", "提示"] + details + inputs
    shown = [value.split(" (")[0] for _, value in results[0]]
    if shown[:len(order)] != order:
        fail("unexpected header %r" % results[0])
    if [value for _, value in results[0][len(order) + len(MAIN):][:len(UNITS)]] != UNITS:
        fail("no u in other units behind u: %r" % results[0])
    if [value for _, value in results[0][len(order) + len(MAIN) + len(UNITS):][:len(TEXTURE)]] != TEXTURE:
        fail("no texture behind u in other units: %r" % results[0])
    width = len(order) + len(MAIN) + len(UNITS) + len(TEXTURE) + (len(PORE) if water else 0)
    if len(results[0]) != width:
        fail("%d columns, expected %d" % (len(results[0]), width))
    column = {name: i for i, name in enumerate(order)}

    for line, (sample, row) in enumerate(zip(samples, results[1:]), start=2):
        cells = dict(zip(header, sample))
        for name in header:
            text = kept_detail(name, cells[name]) if name in DETAILS else cells[name]
            numeric = name not in ("样品", "采样日期", "操作者", "备注") and \
                chain_model.NUMBER.fullmatch(text or "x") is not None
            if not same(row[column[name]], text, numeric):
                fail("line %d: input %s is %r, expected %r" % (line, name, row[column[name]], text))
        texts = chain_model.chain_texts(cells["土粒密度"], cells["土壤容重"], [cells[n] for n in INPUTS[3:12]],
                                        cells.get("饱和持水量") or None)
        error = row[column["错误"]][1]
        texture = row[len(order) + len(MAIN) + len(UNITS):][:len(TEXTURE)]
        if texts is None:
            if error != "土壤密度必须大于土壤容重" or row[column["提示"]][1]:
                fail("line %d: refused with %r, hint %r" % (line, error, row[column["提示"]][1]))
            if any(not same(cell, "", False) for cell in texture):
                fail("line %d: refused, with a texture %r" % (line, texture))
            continue
        if error:
            fail("line %d: refused with %r, the model computes it" % (line, error))
        figures, texture_hint = grading([cells[n] for n in INPUTS[3:12]])
        hint = composition_hint([cells[n] for n in INPUTS[3:12]]) + texture_hint
        if not same(row[column["提示"]], hint, False):
            fail("line %d: hint %r, expected %r" % (line, row[column["提示"]], hint))
        # The classes are texts; the C++ tests hold them against the tables.
        for name, cell in zip(CLASSES, texture):
            if cell[0] != "text" or not cell[1]:
                fail("line %d: %s is %r, no class" % (line, name, cell))
        expected = [texts[n].rstrip("%") for n in MAIN] + other_units(texts["permeability"]) + figures
        if water:
            expected += [texts.get(n, "") for n in PORE]
        results_cells = row[:len(order) + len(MAIN) + len(UNITS)] + row[len(order) + len(MAIN) + len(UNITS) + len(CLASSES):]
        for name, cell, text in zip(MAIN + UNITS + FIGURES + PORE, results_cells[len(order):], expected):
            if name == "u (m/s)" and cell[0] == "text":
                cell = ("text", cell[1].replace("E", "e"))  # as a spreadsheet shows "0.00E+00"
            # A figure is a number when it starts with a digit; "未定",
            # "<0.001" and ">1.0" are texts.
            if not same(cell, text, name not in FIGURES or text[:1].isdigit()):
                fail("line %d: %s is %r, the model gives %r" % (line, name, cell, text))
    print("%d rows agree with the model" % len(samples))


main()
