"""An independent model of the calculator chain on texts, written from the
window's rules and not from the program's code: what the main window shows
after its five 计算 buttons are pressed in turn, and what the pore-water
window shows after its rows are pressed from top to bottom, and the row a
permeability run records in the experiment workbook.

    chain_texts(particle, bulk, classes, water=None) -> dict or None
    experiment_row(texts, run=1) -> list of str

classes are the nine class texts from ">1.0mm" to "<0.001mm"; the result
maps each result to its text, or is None when the window refuses the
densities. Run as a script it prints the texts for its arguments, or with
--row first the experiment row of its first run."""
import re
import struct
import sys

FIELD = 14        # bytes a field is read with
LONG_FIELD = 255  # the permeability run's reads


def f32(x):
    try:
        return struct.unpack("f", struct.pack("f", x))[0]
    except OverflowError:
        return float("inf") if x > 0 else float("-inf")


PERCENT = f32(0.01)
NUMBER = re.compile(r"\s*[+-]?((\d+\.?\d*|\.\d+)([eE][+-]?\d+)?|inf|nan)", re.IGNORECASE)


def atof(text):
    """C atof on the decimal forms a field can hold, and on the texts the
    window writes for values that are not finite."""
    m = NUMBER.match(text)
    return float(m.group(0)) if m else 0.0


def read(text, length=FIELD):
    # The texts of the tests are ASCII, one byte a character.
    return text[:length]


def c_fixed(value, decimals):
    if value != value:
        return "-nan" if struct.pack(">d", value)[0] & 0x80 else "nan"
    if value in (float("inf"), float("-inf")):
        return "inf" if value > 0 else "-inf"
    return "%.*f" % (decimals, value)


def divide(a, b):
    """IEEE division, which Python refuses for a zero divisor."""
    if b != 0:
        return a / b
    if a != a or a == 0:
        return float("nan")
    return float("inf") if (a > 0) == (struct.pack(">d", b)[0] & 0x80 == 0) else float("-inf")


def theoretical(e, d, b, g):
    return (b * 0.006501 + g * 0.005354) * d + e * 0.2146


def nearest_structure(k):
    best, best_dist = (2, 98, 0, 100), abs(theoretical(2, 98, 0, 100) - k)
    for i in range(1, 51):
        for j in range(1, 52):
            e, b = 2 * i, 2 * (j - 1)
            dist = abs(theoretical(e, 100 - e, b, 100 - b) - k)
            if best_dist > dist:
                best, best_dist = (e, 100 - e, b, 100 - b), dist
    return best


A_KMAX = [
    (0.414214, 53.5427), (0.419942, 53.772), (0.425684, 54.0014), (0.431426, 54.2308),
    (0.437166, 54.4602), (0.44291, 54.6895), (0.448652, 54.9189), (0.454394, 55.1483),
    (0.460136, 55.3776), (0.465878, 55.607), (0.47162, 55.8364), (0.477362, 56.0658),
    (0.483104, 56.2951), (0.488846, 56.5245), (0.494588, 56.7539), (0.50033, 56.9833),
    (0.506072, 57.2126), (0.511814, 57.442), (0.517555, 57.6714), (0.523298, 57.9007),
    (0.52904, 58.1301), (0.534782, 58.3595), (0.540524, 58.5888), (0.546266, 58.8182),
    (0.552008, 59.0476), (0.55775, 59.227), (0.563492, 59.5063), (0.569234, 59.7357),
    (0.574976, 59.9651), (0.580718, 60.1944), (0.58646, 60.4238), (0.592202, 60.6532),
    (0.597944, 60.8825), (0.603686, 61.112), (0.609428, 61.3413), (0.61517, 61.5707),
    (0.620912, 61.8), (0.626654, 62.0294), (0.632396, 62.2588), (0.638138, 62.4881),
    (0.64388, 62.7175), (0.649622, 62.9496), (0.655364, 63.1762), (0.661106, 63.4056),
    (0.66848, 63.635), (0.67259, 63.8644), (0.678332, 64.0937), (0.684074, 64.3231),
    (0.689816, 64.5525), (0.695558, 64.7818), (0.701302, 65.0112)]


def coefficient_a(e, d, b, g):
    e, d, b = f32(e * PERCENT), f32(d * PERCENT), f32(b * PERCENT)
    g = g * PERCENT
    return ((g * d) + e) * 0.4142 + (b * d) * 0.7013


def kmax_for(a):
    best, best_diff = 0, abs(A_KMAX[0][0] - a)
    for r in range(1, len(A_KMAX)):
        diff = abs(A_KMAX[r][0] - a)
        if best_diff > diff:
            best, best_diff = r, diff
    return A_KMAX[best][1]


def composition_sum(medians, percents, lam):
    """medians and percents fine to coarse, single precision; returns the
    sum and the permeable percentage counted."""
    p = list(percents)
    s, prev, crossing = 0.0, 0.0, None
    for j in range(9):
        prev = s
        t = prev + p[j]
        s = f32(t)
        if t > lam:
            crossing = j
            break

    def exclude_finest():
        for idx in range(9):
            if p[idx] != 0:
                p[idx] = 0
                return

    if crossing is None:
        # No class crosses: every class counts whole, the finest non-zero
        # class excepted, and the count never exceeds the running total.
        exclude_finest()
        r, total = 0.0, 0.0
        for k in range(8, -1, -1):
            r = r + p[k]
            total = total + ((p[k] * medians[k]) * medians[k]) * PERCENT
        return total, min(f32(r), s)
    r = lam - prev
    total = medians[crossing] * ((f32(r) * PERCENT) * medians[crossing])
    exclude_finest()
    for k in range(crossing - 1, -1, -1):
        r = r + p[k]
        total = total + ((p[k] * medians[k]) * medians[k]) * PERCENT
    return total, f32(r)


def permeability(k, a, s):
    n = a + 1
    n = n * a
    n = n * a
    n = n * k
    n = n * s
    n = n * 416140.19999999995
    d = a + 1.5708
    d = d * 0.8384
    return (n / d) * 0.01


def permeability_inputs(texts):
    """K, A and the composition sum as the permeability run reads them: long
    reads, held in single precision."""
    return tuple(f32(atof(read(texts[n], LONG_FIELD)))
                 for n in ("porosity", "coefficientA", "compositionSum"))


START_MEDIANS = ["0", "0.075", "0.0375", "0.0175", "0.0075", "0.003", "0.0065", "0.0002", "0"]


def chain_texts(particle, bulk, classes, water=None):
    rs, rb = atof(read(particle)), atof(read(bulk))
    if not rs > rb:
        return None
    out = {}
    k = ((rs - rb) / rs) * 100
    out["porosity"] = c_fixed(k, 4) + "%"
    e, d, b, g = nearest_structure(k)
    out.update(epsilon=str(e), delta=str(d), beta=str(b), gamma=str(g))
    a = coefficient_a(e, d, b, g)
    out["coefficientA"] = c_fixed(a, 4)
    out["kmax"] = c_fixed(kmax_for(a), 4)
    k_field = atof(read(out["porosity"]))
    kmax_field = atof(read(out["kmax"]))
    out["permeableShare"] = c_fixed(divide(k_field * PERCENT, f32(kmax_field * PERCENT)) * 100, 4)
    mirrored = [read(c) for c in classes]
    lam_text = read(out["permeableShare"])
    medians = [f32(atof(m)) for m in reversed(START_MEDIANS)]
    percents = [f32(atof(c)) for c in reversed(mirrored)]
    total, permeable = composition_sum(medians, percents, f32(atof(lam_text)))
    out["compositionSum"] = c_fixed(total, 7)
    out["permeability"] = c_fixed(permeability(*permeability_inputs(out)), 4)
    if water is not None:
        out.update(pore_water(mirrored, lam_text, permeable, water))
    return out


def pore_water(mirrored, lam_text, permeable, water):
    lam = atof(read(lam_text))
    cap = f32(atof(read(water)))

    def pct(share_text):
        return c_fixed(divide(f32(atof(read(share_text))), lam) * 100, 6)

    def amount(pct_text):
        return c_fixed(atof(read(pct_text)) * cap, 6)

    def share(i, j):
        return c_fixed(f32(atof(read(mirrored[i]))) + atof(read(mirrored[j])), 6)

    out = {"airShare": c_fixed(permeable, 6)}
    out["airPercentage"] = pct(out["airShare"])
    out["gravityWater"] = amount(out["airPercentage"])
    out["capillaryShare"] = share(5, 6)
    out["capillaryPercentage"] = pct(out["capillaryShare"])
    out["capillaryWater"] = amount(out["capillaryPercentage"])
    out["ineffectiveShare"] = share(7, 8)
    out["ineffectivePercentage"] = pct(out["ineffectiveShare"])
    out["ineffectiveWater"] = amount(out["ineffectivePercentage"])
    return out


def stored_single(x):
    """The number the shortest text that reads back as the single x stands for."""
    for digits in range(1, 10):
        number = float("%.*g" % (digits, x))
        if f32(number) == x:
            return number
    raise ValueError("no text of nine digits reads back as %r" % x)


def experiment_row(texts, run=1):
    """The experiment workbook's row of a permeability run on the shown
    texts, each cell as the "%f" text of its number but for the composition
    sum, which keeps the digits of its single and is given as Python's repr
    of the stored number."""
    kf, af, sf = permeability_inputs(texts)
    lf = f32(atof(read(texts["permeableShare"], LONG_FIELD)))
    u = permeability(kf, af, sf)
    return ["第%d次计算" % run, "%f" % kf, "%f" % af, "%f" % lf, repr(stored_single(sf)), "%f" % u]


if __name__ == "__main__":
    args = sys.argv[1:]
    row_wanted = args[:1] == ["--row"]
    args = args[1:] if row_wanted else args
    texts = chain_texts(args[0], args[1], args[2:11], args[11] if len(args) > 11 else None)
    if texts is None:
        print("refused")
    elif row_wanted:
        print(*experiment_row(texts))
    else:
        for name, text in texts.items():
            print(name, text)
