"""An independent Monte Carlo of the uncertainty `quorvel --batch
--uncertainty` states, written again from the model's words and not from
the program's code, with Python's own generator (random.gauss), over
chain_model's chain:

  - rho_s ~ N(rho_s, u(rho_s)) and rho_b ~ N(rho_b, u(rho_b)), written as
    "%.9g" texts, the pair drawn again until 0 < rho_b < rho_s as the texts
    read;
  - each class p_i ~ N(p_i, u(p)), drawn again while negative, then the
    nine scaled so that their total is the measured total, written as
    "%.9g" texts;
  - each draw's texts through the chain; a result is the number its text
    reads as; the standard uncertainty is the standard deviation of the
    draws, the 95 % interval runs from the 2.5 % to the 97.5 % quantile, and
    the combination's probability is the share of draws that give the
    measured inputs' combination.

    QUORVEL=path uncertainty_model.py [SAMPLES [TRIALS [SEED]]]

Held-out samples (random, the seed fixed unless given, so that a failure
can be run again) go through the program with TRIALS trials; the model
draws as many. Two Monte Carlo runs of the same model differ by their
scatter alone, so each figure is compared within Z standard errors of the
difference of two independent estimates, each with its own M:

  - a standard uncertainty s: Var(s) = s^2 (kappa - 1) / (4 M), kappa the
    draws' kurtosis (the large-sample variance of a standard deviation,
    whatever the distribution);
  - an interval end q, a quantile p: on the scale of probability, where
    its scatter is binomial whatever the distribution, discrete ones (A
    takes a value per combination) too: the share of the model's draws
    below q must lie within Z sqrt(p (1 - p) (1/M + 1/M')) of p;
  - the combination's probability: within Z binomial standard errors.

Each tolerance also takes half a unit of the digits the program writes.
Exits non-zero with every difference found."""
import bisect
import csv
import math
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chain_model  # noqa: E402

Z = 4.5  # standard errors; some 200 comparisons, each beyond it with a chance near 7e-6

CLASSES = [">1.0mm", "1.0～0.5mm", "0.5～0.25mm", "0.25～0.10mm", "0.10～0.05mm", "0.05～0.01mm",
           "0.01～0.003mm", "0.003～0.001mm", "<0.001mm"]
UNCERTAINTY_COLUMNS = ["土粒密度不确定度", "土壤容重不确定度", "机械组成不确定度"]
DEFAULTS = [0.02, 0.05, 1.0]  # u(rho_s), u(rho_b) in g/cm3, u(p) in percentage points

# Each result with an uncertainty: the chain's name, the results' header
# and the decimals it is written with.
RESULTS = [("porosity", "K (%)", 4), ("coefficientA", "A", 4), ("permeableShare", "λij (%)", 4),
           ("compositionSum", "Σ di² λi % (cm²)", 7), ("permeability", "u (mm/min)", 4)]
PROBABILITY = "结构组合概率 (%)"
PROBABILITY_DECIMALS = 2


# The model's grid search scans 2550 combinations for each draw, too slow for
# thousands of draws: the same answer found in the sorted grid. The nearest
# values lie on either side of K; every value within rounding of their
# distance is weighed, the earlier in the scan's order winning a tie, as
# the scan's strict comparison makes it win.
SCAN = [(2 * i, 100 - 2 * i, 2 * (j - 1), 100 - 2 * (j - 1)) for i in range(1, 51) for j in range(1, 52)]
GRID = sorted((chain_model.theoretical(*c), order, c) for order, c in enumerate(SCAN))
GRID_VALUES = [g[0] for g in GRID]
SCAN_NEAREST = chain_model.nearest_structure


def sorted_nearest_structure(k):
    at = bisect.bisect_left(GRID_VALUES, k)
    least = min(abs(GRID_VALUES[i] - k) for i in (at - 1, at) if 0 <= i < len(GRID_VALUES))
    low = bisect.bisect_left(GRID_VALUES, k - least - 1e-9)
    high = bisect.bisect_right(GRID_VALUES, k + least + 1e-9)
    return min(GRID[low:high], key=lambda g: (abs(g[0] - k), g[1]))[2]


def check_nearest(rng):
    for k in [rng.uniform(15, 75) for _ in range(300)]:
        if sorted_nearest_structure(k) != SCAN_NEAREST(k):
            sys.exit("the sorted grid search differs from the scan at K = %r" % k)
    chain_model.nearest_structure = sorted_nearest_structure


def composition(rng):
    """Nine percentages with two decimals: some classes empty or nearly so
    (where redrawing a negative draw matters), mostly adding up to 100, now
    and then to another total (which the draws keep)."""
    shares = [0.0 if rng.random() < 0.15 else rng.random() ** 2 for _ in range(9)]
    shares[rng.randrange(9)] += 0.5
    total = 100 if rng.random() < 0.75 else rng.uniform(90, 110)
    return ["%.2f" % (s / sum(shares) * total) for s in shares]


def sample(rng, n):
    """A sample's texts, its uncertainty cells (empty for the default) and
    the uncertainties they stand for."""
    cells = ["" if rng.random() < 0.4 else "%.3f" % rng.uniform(0.005, 0.04),
             "" if rng.random() < 0.4 else "%.3f" % rng.uniform(0.01, 0.1),
             "" if rng.random() < 0.4 else "%.2f" % rng.uniform(0.2, 3.0)]
    return {"name": "H%d" % n, "particle": "%.3f" % rng.uniform(2.55, 2.75),
            "bulk": "%.2f" % rng.uniform(1.05, 1.6), "classes": composition(rng), "cells": cells,
            "u": [float(c) if c else d for c, d in zip(cells, DEFAULTS)]}


def results_of(texts):
    values = [chain_model.atof(texts[name]) for name, _, _ in RESULTS]
    combination = tuple(int(texts[n]) for n in ("epsilon", "delta", "beta", "gamma"))
    return values, combination


def draw(rng, s):
    """One trial's texts of the inputs."""
    u_particle, u_bulk, u_class = s["u"]
    particle, bulk = float(s["particle"]), float(s["bulk"])
    while True:
        particle_text = "%.9g" % rng.gauss(particle, u_particle)
        bulk_text = "%.9g" % rng.gauss(bulk, u_bulk)
        if 0 < float(bulk_text) < float(particle_text):
            break
    measured = [float(c) for c in s["classes"]]
    drawn = []
    for p in measured:
        value = rng.gauss(p, u_class)
        while value < 0:
            value = rng.gauss(p, u_class)
        drawn.append(value)
    scale = sum(measured) / sum(drawn) if sum(drawn) > 0 else 1.0
    return particle_text, bulk_text, ["%.9g" % (v * scale) for v in drawn]


def model_draws(rng, s, trials):
    """Each result's draws, sorted, and the share giving the measured combination."""
    _, measured = results_of(chain_model.chain_texts(s["particle"], s["bulk"], s["classes"]))
    draws = [[] for _ in RESULTS]
    same = 0
    for _ in range(trials):
        particle, bulk, classes = draw(rng, s)
        values, combination = results_of(chain_model.chain_texts(particle, bulk, classes))
        if not all(math.isfinite(v) for v in values):
            continue
        for kept, value in zip(draws, values):
            kept.append(value)
        same += combination == measured
    for kept in draws:
        kept.sort()
    return draws, same / len(draws[0])


def deviation_and_kurtosis(values):
    n = len(values)
    mean = sum(values) / n
    second = sum((v - mean) ** 2 for v in values) / n
    fourth = sum((v - mean) ** 4 for v in values) / n
    deviation = math.sqrt(second * n / (n - 1))
    return deviation, (fourth / second ** 2 if second > 0 else 1.0)


def half_unit(decimals):
    return 0.5 * 10.0 ** -decimals


def compare(s, row, draws, share, trials, model_trials):
    """The differences of one sample's columns from the model's, beyond the scatter."""
    differences = []
    scatter = 1.0 / trials + 1.0 / model_trials
    for (name, header, decimals), values in zip(RESULTS, draws):
        deviation, kurtosis = deviation_and_kurtosis(values)
        stated = float(row[header + " 标准不确定度"])
        tolerance = Z * deviation * math.sqrt((kurtosis - 1) / 4 * scatter) + half_unit(decimals)
        if abs(stated - deviation) > tolerance:
            differences.append("%s %s: standard uncertainty %r, the model's %.9g (tolerance %.3g)" % (
                s["name"], header, stated, deviation, tolerance))
        for p, end in ((0.025, " 95%下限"), (0.975, " 95%上限")):
            q = float(row[header + end])
            below = bisect.bisect_left(values, q - half_unit(decimals)) / len(values)
            up_to = bisect.bisect_right(values, q + half_unit(decimals)) / len(values)
            allowed = Z * math.sqrt(p * (1 - p) * scatter) + 1.0 / len(values)
            if below > p + allowed or up_to < p - allowed:
                differences.append("%s %s%s: %r holds %.4f to %.4f of the model's draws below it, not %g (+/- %.4f)" % (
                    s["name"], header, end, q, below, up_to, p, allowed))
    stated = float(row[PROBABILITY]) / 100
    tolerance = Z * math.sqrt(share * (1 - share) * scatter) + 1.0 / model_trials + half_unit(PROBABILITY_DECIMALS) / 100
    if abs(stated - share) > tolerance:
        differences.append("%s %s: %r, the model's %.5f (tolerance %.3g)" % (s["name"], PROBABILITY, stated, share,
                                                                          tolerance))
    return differences


def main():
    quorvel = os.environ["QUORVEL"]
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 12
    trials = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 20261221
    rng = random.Random(seed)
    check_nearest(rng)
    samples = [sample(rng, n) for n in range(1, count + 1)]
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "samples.csv")
        with open(path, "w", encoding="utf-8", newline="") as f:
            out = csv.writer(f)
            out.writerow(["样品", "土粒密度", "土壤容重"] + CLASSES + UNCERTAINTY_COLUMNS)
            for s in samples:
                out.writerow([s["name"], s["particle"], s["bulk"]] + s["classes"] + s["cells"])
        results = os.path.join(work, "results.csv")
        subprocess.run([quorvel, "--batch", path, "-o", results, "--uncertainty", "--trials", str(trials),
                        "--seed", str(seed)], check=True, stderr=subprocess.DEVNULL)
        with open(results, encoding="utf-8-sig", newline="") as f:
            rows = list(csv.DictReader(f))
    if len(rows) != count:
        sys.exit("%d results rows for %d samples" % (len(rows), count))
    model = random.Random(seed + 1)
    differences = []
    for s, row in zip(samples, rows):
        if row["错误"] or not row[PROBABILITY]:
            sys.exit("%s has no uncertainty: %s" % (s["name"], row["错误"] or row["提示"]))
        draws, share = model_draws(model, s, trials)
        differences += compare(s, row, draws, share, trials, trials)
    if differences:
        sys.exit("seed %d: %d differences beyond the scatter:\n%s" % (seed, len(differences), "\n".join(differences)))
    print("seed %d: %d samples' uncertainties agree with the model's within %g standard errors of %d trials each" % (
        seed, count, Z, trials))


main()
