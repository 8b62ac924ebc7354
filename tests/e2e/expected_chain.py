"""An independent computation of the calculator chain, for the full-chain
test: prints the experiment row the program must record, as "%f" texts but
for the composition sum, which is stored with the digits of its single and
printed as Python's repr of the stored number."""
import struct
import sys


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


PERCENT = f32(0.01)


def porosity(rs, rb):
    return ((rs - rb) / rs) * 100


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


KMAX = [0.414214, 53.5427, 0.419942, 53.772, 0.425684, 54.0014, 0.431426, 54.2308,
        0.437166, 54.4602, 0.44291, 54.6895, 0.448652, 54.9189, 0.454394, 55.1483,
        0.460136, 55.3776, 0.465878, 55.607, 0.47162, 55.8364, 0.477362, 56.0658,
        0.483104, 56.2951, 0.488846, 56.5245, 0.494588, 56.7539, 0.50033, 56.9833,
        0.506072, 57.2126, 0.511814, 57.442, 0.517555, 57.6714, 0.523298, 57.9007,
        0.52904, 58.1301, 0.534782, 58.3595, 0.540524, 58.5888, 0.546266, 58.8182,
        0.552008, 59.0476, 0.55775, 59.227, 0.563492, 59.5063, 0.569234, 59.7357,
        0.574976, 59.9651, 0.580718, 60.1944, 0.58646, 60.4238, 0.592202, 60.6532,
        0.597944, 60.8825, 0.603686, 61.112, 0.609428, 61.3413, 0.61517, 61.5707,
        0.620912, 61.8, 0.626654, 62.0294, 0.632396, 62.2588, 0.638138, 62.4881,
        0.64388, 62.7175, 0.649622, 62.9496, 0.655364, 63.1762, 0.661106, 63.4056,
        0.66848, 63.635, 0.67259, 63.8644, 0.678332, 64.0937, 0.684074, 64.3231,
        0.689816, 64.5525, 0.695558, 64.7818, 0.701302, 65.0112]


def coefficient_a(e, d, b, g):
    e, d, b = f32(e * PERCENT), f32(d * PERCENT), f32(b * PERCENT)
    g = g * PERCENT
    return ((g * d) + e) * 0.4142 + (b * d) * 0.7013


def kmax_for(a):
    best, best_diff = 0, abs(KMAX[0] - a)
    for r in range(1, 51):
        diff = abs(KMAX[2 * r] - a)
        if best_diff > diff:
            best, best_diff = r, diff
    return KMAX[2 * best + 1]


def permeable_share(k, kmax):
    return (k * PERCENT) / f32(kmax * PERCENT) * 100


def composition_sum(medians, percents, lam):
    # medians and percents fine to coarse, single precision
    p = list(percents)
    s, crossing, prev = 0.0, None, 0.0
    for j in range(9):
        prev = s
        t = prev + p[j]
        s = f32(t)
        if t > lam:
            crossing = j
            break
    if crossing is None:
        raise SystemExit("the test composition must cross lambda-ij")
    r = f32(lam - prev)
    total = medians[crossing] * ((r * PERCENT) * medians[crossing])
    for idx in range(9):
        if p[idx] != 0:
            p[idx] = 0
            break
    r = float(r)
    for k in range(crossing - 1, -1, -1):
        r = r + p[k]
        total = total + ((p[k] * medians[k]) * medians[k]) * PERCENT
    return total, f32(r)


def stored_single(x):
    """The number the shortest text that reads back as the single x stands for."""
    for digits in range(1, 10):
        read = float("%.*g" % (digits, x))
        if f32(read) == x:
            return read
    raise SystemExit("no text of nine digits reads back as %r" % x)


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


def main():
    rs, rb = float(sys.argv[1]), float(sys.argv[2])
    percents_coarse_first = [float(x) for x in sys.argv[3:12]]
    k = porosity(rs, rb)
    k_text = "%0.4f" % k
    e, d, b, g = nearest_structure(k)
    a = coefficient_a(e, d, b, g)
    a_text = "%0.4f" % a
    kmax_text = "%.4f" % kmax_for(a)
    lam_text = "%0.4f" % permeable_share(float(k_text), float(kmax_text))
    medians = [f32(float(x)) for x in
               ["0", "0.0002", "0.0065", "0.003", "0.0075", "0.0175", "0.0375", "0.075", "0"]]
    percents = [f32(x) for x in reversed(percents_coarse_first)]
    total, _ = composition_sum(medians, percents, f32(float(lam_text)))
    s_text = "%0.7f" % total
    kf, af, sf, lf = (f32(float(x)) for x in (k_text, a_text, s_text, lam_text))
    u = permeability(kf, af, sf)
    print("第1次计算", "%f" % kf, "%f" % af, "%f" % lf, repr(stored_single(sf)), "%f" % u, "%0.4f" % u)


main()
