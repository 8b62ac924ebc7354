"""Compares a results file of `quorvel --batch` with the independent models
of the chain and of the texture, cell by cell.

    check_results.py SAMPLES.csv RESULTS.(xls|xlsx|csv) [SOIL_TYPE]

SOIL_TYPE is the batch's --soil-type, its key or its Chinese name (steppe
unless given).

SAMPLES.csv is UTF-8 with a comma between cells and the Chinese header in
the window's labels, as the test writes it before encoding it in other
ways. Rows the model refuses must carry the error text; every other row
must hold the model's texts, as numbers in a workbook. Exits non-zero with
the first difference."""
import csv
import os
import re
import sys

import xlrd

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "model"))
import chain_model  # noqa: E402
import texture_model  # noqa: E402

INPUTS = ["样品", "土粒密度", "土壤容重", ">1.0mm", "1.0～0.5mm", "0.5～0.25mm", "0.25～0.10mm",
          "0.10～0.05mm", "0.05～0.01mm", "0.01～0.003mm", "0.003～0.001mm", "<0.001mm", "饱和持水量"]
MAIN = ["porosity", "epsilon", "delta", "beta", "gamma", "coefficientA", "kmax", "permeableShare",
        "compositionSum", "permeability"]
DETAILS = ["剖面", "层次", "上界深度", "下界深度", "采样日期", "操作者", "备注"]
UNITS = ["u (cm/h)", "u (m/s)"]
TEXTURE = texture_model.COLUMNS
CLASSES, FIGURES = TEXTURE[:4], TEXTURE[4:]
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
    if path.endswith(".xlsx"):
        import openpyxl
        sheet = openpyxl.load_workbook(path, read_only=True).worksheets[0]
        rows = [[("empty", "") if v is None else ("text", v) if isinstance(v, str) else ("number", float(v))
                 for v in row] for row in sheet.iter_rows(values_only=True)]
        width = max(len(row) for row in rows)
        return [row + [("empty", "")] * (width - len(row)) for row in rows]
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


def main():
    samples_path, results_path = sys.argv[1], sys.argv[2]
    soil_type = sys.argv[3] if len(sys.argv) > 3 else "steppe"
    soil_type = texture_model.SOIL_TYPE_NAMES.get(soil_type, soil_type)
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
        classes = [cells[n] for n in INPUTS[3:12]]
        modelled = texture_model.texture_texts(classes, soil_type)
        hint = composition_hint(classes) + texture_model.texture_hint(classes)
        if not same(row[column["提示"]], hint, False):
            fail("line %d: hint %r, expected %r" % (line, row[column["提示"]], hint))
        for name, cell in zip(CLASSES, texture):
            if not same(cell, modelled[name], False):
                fail("line %d: %s is %r, the model gives %r" % (line, name, cell, modelled[name]))
        figures = [modelled[name] for name in FIGURES]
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


if __name__ == "__main__":
    main()
