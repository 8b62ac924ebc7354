"""An independent model of the texture classes and grading figures of a
sample, written from the published rules and not from the program's code:
the twelve texts the batch's texture columns hold.

    texture_texts(classes, soil_type="steppe") -> dict
    texture_hint(classes) -> str

classes are the nine class texts from ">1.0mm" to "<0.001mm"; soil_type is
the 卡庆斯基制 scale (podzolic, steppe, solonetzic). The classifiers are
written as the textbooks state them, as chains of conditions; a point on a
class limit is moved a hair the way the program's tie rule says (toward more
clay at sand's expense, then toward more silt, for the two triangles; every
lower limit belongs to its class for the two Chinese scales). Run as a
script it prints the texts for its arguments."""
import math
import sys

sys.path.insert(0, __import__("os").path.dirname(__file__))
import chain_model  # noqa: E402

UNDETERMINED = "未定"
# Boundaries between the classes, fine to coarse, in mm.
BOUNDS = [0.001, 0.003, 0.01, 0.05, 0.10, 0.25, 0.5, 1.0]
# Two fractions within this of each other are the same, as rounding of sums.
ROUNDING = 1e-9


def given_of(classes):
    """The nine classes fine to coarse as given."""
    return [chain_model.atof(chain_model.read(t)) for t in reversed(classes)]


def shares_of(classes):
    """The nine classes fine to coarse in % of their total, or None when no
    curve can be read (a negative or non-finite class, or all zero)."""
    values = given_of(classes)
    if any(not math.isfinite(v) or v < 0 for v in values) or sum(values) <= 0:
        return None
    total = sum(values)
    if abs(total - 100) <= ROUNDING:
        return values
    return [v / total * 100 for v in values]


def of_fine_earth(given, classes):
    """The classes' sum in % of the fine earth, from the values as given."""
    return sum(given[k] for k in classes) / sum(given[0:8]) * 100


def finer_at_bounds(shares):
    out, running = [], 0.0
    for k in range(len(BOUNDS)):
        running += shares[k]
        out.append(running)
    return out


def finer_at(shares, d):
    """Percent finer than d mm, linear in log10 d between the boundaries."""
    p = finer_at_bounds(shares)
    for k in range(len(BOUNDS) - 1):
        lo, hi = BOUNDS[k], BOUNDS[k + 1]
        if lo <= d <= hi:
            t = (math.log10(d) - math.log10(lo)) / (math.log10(hi) - math.log10(lo))
            return p[k] + (p[k + 1] - p[k]) * t
    raise ValueError(d)


def diameter_at(shares, percent):
    """("within", mm), ("finer", None) or ("coarser", None)."""
    p = finer_at_bounds(shares)
    if p[0] > percent + ROUNDING:
        return ("finer", None)
    if abs(p[0] - percent) <= ROUNDING:
        return ("within", BOUNDS[0])
    for k in range(len(BOUNDS) - 1):
        if p[k + 1] >= percent - ROUNDING:
            if p[k + 1] == p[k]:
                return ("within", BOUNDS[k + 1])
            t = (percent - p[k]) / (p[k + 1] - p[k])
            t = min(max(t, 0.0), 1.0)
            lg = math.log10(BOUNDS[k]) + t * (math.log10(BOUNDS[k + 1]) - math.log10(BOUNDS[k]))
            return ("within", 10 ** lg)
    return ("coarser", None)


def diameter_text(reading):
    where, mm = reading
    if where == "finer":
        return "<0.001"
    if where == "coarser":
        return ">1.0"
    return "%.4g" % mm


# ------------------------------------------------------------ the classifiers

def usda(sand, silt, clay):
    """USDA Soil Survey Manual (Handbook 18), chapter 3, the class limits."""
    s15, s30 = silt + 1.5 * clay, silt + 2 * clay
    if s15 < 15:
        return "砂土"
    if s30 < 30:
        return "壤质砂土"
    if (7 <= clay < 20 and sand >= 52) or (clay < 7 and silt < 50):
        return "砂质壤土"
    if 7 <= clay < 27 and 28 <= silt < 50 and sand < 52:
        return "壤土"
    if silt >= 80 and clay < 12:
        return "粉土"
    if silt >= 50 and clay < 27:
        return "粉砂质壤土"
    if 20 <= clay < 35 and silt < 28 and sand >= 45:
        return "砂质黏壤土"
    if 27 <= clay < 40 and 20 <= sand < 45:
        return "黏壤土"
    if 27 <= clay < 40 and sand < 20:
        return "粉砂质黏壤土"
    if clay >= 35 and sand >= 45:
        return "砂质黏土"
    if clay >= 40 and silt >= 40:
        return "粉砂质黏土"
    return "黏土"


def isss(sand, silt, clay):
    """The ISSS scheme as Chinese soil-science textbooks tabulate it."""
    if clay < 15:
        if sand >= 85:
            return "砂土及壤质砂土"
        if sand >= 55:
            return "砂质壤土"
        return "粉砂质壤土" if silt >= 45 else "壤土"
    if clay < 25:
        if sand >= 55:
            return "砂质黏壤土"
        return "粉砂质黏壤土" if silt >= 45 else "黏壤土"
    if clay < 45:
        if sand >= 55:
            return "砂质黏土"
        return "粉砂质黏土" if silt >= 45 else "壤质黏土"
    return "黏土" if clay < 65 else "重黏土"


def nudged(classify, sand, silt, clay):
    """The class after the tie move: a hair more clay, then a smaller hair
    more silt, both at sand's expense."""
    first, second = 2 * ROUNDING, 2 * ROUNDING * 1e-3
    return classify(sand - first - second, silt + second, clay + first)


# 卡庆斯基制 (简制): the lowest physical clay % of each class, per soil type.
KACHINSKY = [
    ("松砂土", 0, 0, 0), ("紧砂土", 5, 5, 5), ("砂壤土", 10, 10, 10),
    ("轻壤土", 20, 20, 15), ("中壤土", 30, 30, 20), ("重壤土", 40, 45, 30),
    ("轻黏土", 50, 60, 40), ("中黏土", 65, 75, 50), ("重黏土", 80, 85, 65),
]
SOIL_TYPES = {"podzolic": 1, "steppe": 2, "solonetzic": 3}
SOIL_TYPE_NAMES = {"灰化土类": "podzolic", "草原土及红黄壤类": "steppe", "碱化及强碱化土类": "solonetzic"}


def at_least(x, limit):
    return x >= limit - ROUNDING


def kachinsky(physical_clay, soil_type):
    column = SOIL_TYPES[soil_type]
    name = KACHINSKY[0][0]
    for row in KACHINSKY:
        if at_least(physical_clay, row[column]):
            name = row[0]
    return name


def china(sand, coarse_silt, fine_clay):
    """中国土壤质地分类 (《中国土壤》 1987)."""
    if at_least(fine_clay, 30):
        if at_least(fine_clay, 60):
            return "极重黏土"
        if at_least(fine_clay, 40):
            return "重黏土"
        return "中黏土" if at_least(fine_clay, 35) else "轻黏土"
    for limit, name in ((80, "极重砂土"), (70, "重砂土"), (60, "中砂土"), (50, "轻砂土")):
        if at_least(sand, limit):
            return name
    if at_least(coarse_silt, 40):
        return "砂粉土" if at_least(sand, 20) else "粉土"
    return "砂壤" if at_least(sand, 20) else "壤土"


# ---------------------------------------------------------------- the texts

# The batch's texture columns, in their order.
COLUMNS = ["美国制质地", "国际制质地", "卡庆斯基制质地", "中国制质地", "物理性黏粒 (%)", "石砾 (%)",
           "d10 (mm)", "d30 (mm)", "d50 (mm)", "d60 (mm)", "Cu", "Cc"]


COARSE_AS_SAND = "美国制和国际制把“>1.0mm”一级计为砂粒，按 1～2 mm 的颗粒计。"


def texture_hint(classes):
    """The texture's 提示 for classes the batch computes (none negative):
    no curve when all are 0; the total the shares are taken of when it is
    not 100; that ">1.0mm" counts as sand when the sample has any."""
    given = given_of(classes)
    total = sum(given)
    if total == 0:
        return "九个径级的机械组成都是 0，质地与粒径特征未定。"
    hint = ""
    if abs(total - 100) > ROUNDING:
        hint = "质地与粒径特征按九个径级占其合计 %s%% 的比例计算。" % ("%.4f" % total).rstrip("0").rstrip(".")
    if given[8] > 0:
        hint += COARSE_AS_SAND
    return hint


def texture_texts(classes, soil_type="steppe"):
    shares = shares_of(classes)
    if shares is None:
        return {n: UNDETERMINED for n in COLUMNS}
    out = {}
    clay = finer_at(shares, 0.002)
    for name, classify, silt_top in (("美国制质地", usda, 0.05), ("国际制质地", isss, 0.02)):
        finer_silt = finer_at(shares, silt_top)
        out[name] = nudged(classify, 100 - finer_silt, finer_silt - clay, clay)
    given = given_of(classes)
    if sum(given[0:8]) > 0:
        physical = of_fine_earth(given, range(0, 3))
        out["卡庆斯基制质地"] = kachinsky(physical, soil_type)
        out["中国制质地"] = china(of_fine_earth(given, range(4, 8)), of_fine_earth(given, [3]),
                              of_fine_earth(given, [0]))
        out["物理性黏粒 (%)"] = "%.1f" % physical
    else:
        out["卡庆斯基制质地"] = out["中国制质地"] = out["物理性黏粒 (%)"] = UNDETERMINED
    out["石砾 (%)"] = "%.1f" % shares[8]
    d = {x: diameter_at(shares, x) for x in (10, 30, 50, 60)}
    for x in (10, 30, 50, 60):
        out["d%d (mm)" % x] = diameter_text(d[x])
    on_curve = {x: d[x][1] for x in d if d[x][0] == "within"}
    out["Cu"] = "%.2f" % (on_curve[60] / on_curve[10]) if {10, 60} <= on_curve.keys() else UNDETERMINED
    out["Cc"] = ("%.2f" % (on_curve[30] ** 2 / (on_curve[10] * on_curve[60]))
                 if {10, 30, 60} <= on_curve.keys() else UNDETERMINED)
    return out


if __name__ == "__main__":
    args = sys.argv[1:]
    soil = "steppe"
    if args and args[0].startswith("--soil-type="):
        soil = args.pop(0).split("=", 1)[1]
    for key, value in texture_texts(args, soil).items():
        print(key, value)
