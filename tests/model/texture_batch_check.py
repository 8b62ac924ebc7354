"""Held-out compositions through `quorvel --batch`: every texture column of
the results, in CSV and in a workbook and under each soil type, compared
with the independent model of the texture rules.

    QUORVEL=path texture_batch_check.py [SAMPLES [SEED]]

The seed is fixed unless given, so that a failure can be run again.

The compositions are drawn to reach what matters: whole percentages that
add up to 100 (so that fractions land exactly on class limits), all in one
class, a few round values, gravel, totals other than 100, and texts no
curve can be read from (all zero). Exits non-zero with the first differences."""
import csv
import os
import random
import subprocess
import sys
import tempfile

import xlrd

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import texture_model  # noqa: E402

CLASSES = [">1.0mm", "1.0～0.5mm", "0.5～0.25mm", "0.25～0.10mm", "0.10～0.05mm", "0.05～0.01mm",
           "0.01～0.003mm", "0.003～0.001mm", "<0.001mm"]


def composition(rng):
    kind = rng.random()
    if kind < 0.35:  # whole percentages adding up to 100
        cuts = sorted(rng.randint(0, 100) for _ in range(8))
        return [str(b - a) for a, b in zip([0] + cuts, cuts + [100])]
    if kind < 0.45:  # everything in one class
        parts = ["0"] * 9
        parts[rng.randrange(9)] = rng.choice(["100", "100.0", "42.5"])
        return parts
    if kind < 0.6:  # round values, totals of any size
        return [str(rng.choice([0, 0, 5, 10, 15, 20, 25, 30, 40])) for _ in range(9)]
    if kind < 0.62:  # no curve to read (the batch refuses a text that is no number)
        return ["0"] * 9
    values = [rng.random() ** 2 for _ in range(9)]
    scale = 100 if rng.random() < 0.75 else rng.uniform(60, 140)
    return ["%.2f" % (v / sum(values) * scale) for v in values]


def read_rows(path):
    """The results as dicts of header to (kind, value)."""
    if path.endswith(".csv"):
        with open(path, encoding="utf-8-sig", newline="") as f:
            rows = list(csv.reader(f))
        return [{h: ("text", c) for h, c in zip(rows[0], row)} for row in rows[1:]]
    sheet = xlrd.open_workbook(path).sheet_by_index(0)
    header = [c.value for c in sheet.row(0)]
    kinds = {xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number", xlrd.XL_CELL_EMPTY: "empty"}
    return [{h: (kinds.get(c.ctype, "other"), c.value) for h, c in zip(header, sheet.row(r))}
            for r in range(1, sheet.nrows)]


def same(cell, text):
    kind, value = cell
    if kind == "number":
        try:
            return value == float(text)
        except ValueError:
            return False
    return kind == "text" and value == text


def main():
    quorvel = os.environ["QUORVEL"]
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 3000
    seed = int(sys.argv[2]) if len(sys.argv) > 2 else 20261221
    rng = random.Random(seed)
    samples = [composition(rng) for _ in range(count)]
    differences = []
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "samples.csv")
        with open(path, "w", encoding="utf-8", newline="") as f:
            out = csv.writer(f)
            out.writerow(["样品", "土粒密度", "土壤容重"] + CLASSES)
            for n, parts in enumerate(samples, start=1):
                out.writerow(["S%d" % n, "2.65", "1.25"] + parts)
        for soil in texture_model.SOIL_TYPES:
            for suffix in (".csv", ".xls"):
                results = os.path.join(work, soil + suffix)
                subprocess.run([quorvel, "--batch", path, "-o", results, "--soil-type", soil],
                               check=True, stderr=subprocess.DEVNULL)
                rows = read_rows(results)
                if len(rows) != count:
                    sys.exit("%s: %d rows for %d samples" % (results, len(rows), count))
                for n, (parts, row) in enumerate(zip(samples, rows), start=2):
                    expected = texture_model.texture_texts(parts, soil)
                    for name in texture_model.COLUMNS:
                        if name not in row:
                            sys.exit("%s: no column %s" % (results, name))
                        if not same(row[name], expected[name]):
                            differences.append("%s%s line %d %s: %r, the model gives %r (%s)" % (
                                soil, suffix, n, name, row[name], expected[name], ",".join(parts)))
    if differences:
        sys.exit("seed %d: %d differences, the first:\n%s" % (seed, len(differences), "\n".join(differences[:10])))
    print("seed %d: %d samples agree with the model under every soil type, in CSV and .xls" % (seed, count))


main()
