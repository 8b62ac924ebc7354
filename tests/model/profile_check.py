"""Checks the profiles of a `quorvel --batch` run against the profile rules
worked out again here, from the samples and the chain model alone.

    profile_check.py SAMPLES.csv PROFILES.(csv|xls|xlsx) RESULTS

PROFILES is the file beside CSV results or the workbook with a sheet 剖面;
RESULTS the results themselves, whose 提示 must name each gap and overlap.
A profile's layers are the samples naming it, taken by top then bottom
depth (ties in the samples' order); K% is averaged with each layer
weighted by its thickness, u taken in series (thickness over the sum of
thickness / u); the least permeable layer is named by its horizon, else
its depths, the shallowest of equals. Layers of no thickness have no
weight; a profile of nothing else has no figures."""
import csv
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "batch"))
import chain_model  # noqa: E402
from check_results import read_results, INPUTS  # noqa: E402


def fail(why):
    sys.exit("profile_check: " + why)


def name_of(layer, place):
    if layer["horizon"]:
        return layer["horizon"]
    if layer["top"] and layer["bottom"]:
        return "%s–%s cm" % (layer["top"], layer["bottom"])
    if layer["top"] or layer["bottom"]:
        return "上界 %s cm" % layer["top"] if layer["top"] else "下界 %s cm" % layer["bottom"]
    return "第 %d 层" % (place + 1)


def expected(samples):
    profiles, order = {}, []
    for index, cells in enumerate(samples):
        name = cells.get("剖面", "").strip()
        if not name:
            continue
        if name not in profiles:
            profiles[name] = []
            order.append(name)
        texts = chain_model.chain_texts(cells["土粒密度"], cells["土壤容重"], [cells[n] for n in INPUTS[3:12]])
        profiles[name].append({"index": index, "horizon": cells.get("层次", "").strip(),
                               "top": cells.get("上界深度", "").strip(), "bottom": cells.get("下界深度", "").strip(),
                               "k": float(texts["porosity"].rstrip("%")) if texts else None,
                               "u": float(texts["permeability"]) if texts else None})
    rows, notes = [], {}
    for name in order:
        layers = profiles[name]
        named = [(layer, place) for place, layer in enumerate(layers)]
        lacking = [name_of(l, p) for l, p in named if not l["top"] or not l["bottom"]]
        if lacking:
            rows.append([name, str(len(layers)), "", "", "", "", "缺少深度：" + "、".join(lacking)])
            continue
        ranked = sorted(named, key=lambda lp: (float(lp[0]["top"]), float(lp[0]["bottom"])))
        deepest = max(ranked, key=lambda lp: float(lp[0]["bottom"]))[0]
        span = "%s–%s cm" % (ranked[0][0]["top"], deepest["bottom"])
        for (up, pu), (down, pd) in zip(ranked, ranked[1:]):
            a, b = float(up["bottom"]), float(down["top"])
            if b > a:
                text = " 之间有 %s–%s cm 未采样" % (up["bottom"], down["top"])
            elif b < a:
                end = down["bottom"] if float(down["bottom"]) < a else up["bottom"]
                text = " 重叠 %s–%s cm" % (down["top"], end)
            else:
                continue
            notes.setdefault(up["index"], []).append("剖面 %s：与 %s%s。" % (name, name_of(down, pd), text))
            notes.setdefault(down["index"], []).append("剖面 %s：与 %s%s。" % (name, name_of(up, pu), text))
        uncomputed = [name_of(l, p) for l, p in named if l["k"] is None]
        if uncomputed:
            rows.append([name, str(len(layers)), span, "", "", "", "有未计算的层：" + "、".join(uncomputed)])
            continue
        least = min(ranked, key=lambda lp: lp[0]["u"])
        h = [float(l["bottom"]) - float(l["top"]) for l, _ in ranked]
        total = sum(h)
        if total == 0:
            rows.append([name, str(len(layers)), span, "", "", name_of(*least), "各层厚度均为零"])
            continue
        k = sum(t * l["k"] for t, (l, _) in zip(h, ranked) if t) / total
        # An impermeable layer of some thickness stops the series.
        stopped = any(t and l["u"] == 0 for t, (l, _) in zip(h, ranked))
        u = 0.0 if stopped else total / sum(t / l["u"] for t, (l, _) in zip(h, ranked) if t)
        rows.append([name, str(len(layers)), span, "%.4f" % k, "%.4f" % u, name_of(*least), ""])
    return rows, notes


def shown(cell, column):
    """A workbook's cell as the CSV writes it: the count whole, K% and u
    with four decimals."""
    kind, value = cell
    if kind == "number":
        return str(int(value)) if column == 1 else "%.4f" % value
    return value


def main():
    samples_path, profiles_path, results_path = sys.argv[1:4]
    with open(samples_path, encoding="utf-8", newline="") as f:
        lines = list(csv.reader(f))
    samples = [dict(zip(lines[0], line)) for line in lines[1:]]
    rows, notes = expected(samples)
    if profiles_path.endswith(".csv"):
        written = read_results(profiles_path)
    elif profiles_path.endswith(".xlsx"):
        import openpyxl
        sheet = openpyxl.load_workbook(profiles_path)["剖面"]
        written = [[("empty", "") if v is None else ("text", v) if isinstance(v, str) else ("number", float(v))
                    for v in r] for r in sheet.iter_rows(values_only=True)]
    else:
        import xlrd
        sheet = xlrd.open_workbook(profiles_path).sheet_by_name("剖面")
        written = [[("number", c.value) if c.ctype == xlrd.XL_CELL_NUMBER else ("text", c.value) for c in
                    sheet.row(r)] for r in range(sheet.nrows)]
    got = [[shown(c, i) for i, c in enumerate(r)] for r in written[1:]]
    if len(got) != len(rows):
        fail("%d profiles, expected %d" % (len(got), len(rows)))
    for row, want in zip(got, rows):
        if row != want:
            fail("profile %r, expected %r" % (row, want))
    results = read_results(results_path)
    hint = [v for _, v in results[0]].index("提示")
    for index, row in enumerate(results[1:]):
        for note in notes.get(index, []):
            if note not in row[hint][1]:
                fail("line %d: 提示 %r lacks %r" % (index + 2, row[hint][1], note))
    print("%d profiles agree with the model" % len(rows))


if __name__ == "__main__":
    main()
