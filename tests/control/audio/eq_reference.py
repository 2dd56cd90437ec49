#!/usr/bin/env python3
"""Reference magnitude response of a six-band equaliser, for checking the drawn curve.

Reads one JSON object on stdin: {"makeUp": dB, "bands": [{"enabled", "shape", "gain", "q",
"frequency"}, ...], "frequencies": [Hz, ...]} and writes a JSON list of levels in dB (floored at
-99 dB), one per frequency. Each band is a biquad at 48 kHz; its response is evaluated as
H(z) = (b0 + b1/z + b2/z^2) / (1 - p1/z - p2/z^2) at z = exp(j*2*pi*f/48000)."""
import cmath
import json
import math
import sys

RATE = 48000.0
FIXED = 2 ** 19
NOTCH_AMPLITUDE = 10 ** (-13 / 20)
LOW_SHELF, LOW_PASS, BAND_PASS, NOTCH, HIGH_PASS, HIGH_SHELF = 1, 2, 4, 8, 16, 32


def fixed(value):
    """Rounded half away from zero in the 2.19 format."""
    scaled = value * FIXED
    return int(math.floor(abs(scaled) + 0.5)) * (1 if scaled >= 0 else -1)


def limited(p1, p2):
    """Feedback limits: p1 = -a1/a0, p2 = -a2/a0, all tests on the unlimited fixed values."""
    q1, q2 = fixed(p1), fixed(p2)
    out1, out2 = p1, p2
    if abs(q1) >= 2 * FIXED:
        out1 = 0xFFFFF / FIXED
    if abs(q2) >= FIXED:
        out2 = 0x7FFFF / FIXED
    if not (abs(q1) - FIXED < -q2):
        out1 = (0x7FFFF - abs(q2)) / FIXED
    return out1, out2


def band_filter(band, share):
    """(b0, b1, b2, p1, p2) of one band, its make-up share included."""
    shape = band["shape"]
    if not band["enabled"] or shape not in (LOW_SHELF, LOW_PASS, BAND_PASS, NOTCH, HIGH_PASS, HIGH_SHELF):
        return share, 0.0, 0.0, 0.0, 0.0
    omega = 2 * math.pi * band["frequency"] / RATE
    cw, sw = math.cos(omega), math.sin(omega)
    if shape in (BAND_PASS, NOTCH):
        amp = NOTCH_AMPLITUDE if shape == NOTCH else 10 ** (band["gain"] / 40)
        width = 60.0 if shape == NOTCH else 2 * band["q"]
        al = sw / width
        num = (1 + al * amp, -2 * cw, 1 - al * amp)
        den = (1 + al / amp, -2 * cw, 1 - al / amp)
    elif shape in (LOW_PASS, HIGH_PASS):
        al = sw / 1.414
        if shape == LOW_PASS:
            num = ((1 - cw) / 2, 1 - cw, (1 - cw) / 2)
        else:
            num = ((1 + cw) / 2, -(1 + cw), (1 + cw) / 2)
        den = (1 + al, -2 * cw, 1 - al)
    else:
        amp = 10 ** (band["gain"] / 40)
        al = sw / 1.414
        k = 2 * math.sqrt(amp) * al
        sign = -1 if shape == LOW_SHELF else 1
        num = (amp * ((amp + 1) + sign * (amp - 1) * cw + k),
               -sign * 2 * amp * ((amp - 1) + sign * (amp + 1) * cw),
               amp * ((amp + 1) + sign * (amp - 1) * cw - k))
        den = ((amp + 1) - sign * (amp - 1) * cw + k,
               sign * 2 * ((amp - 1) - sign * (amp + 1) * cw),
               (amp + 1) - sign * (amp - 1) * cw - k)
    a0 = den[0]
    p1, p2 = limited(-den[1] / a0, -den[2] / a0)
    return num[0] * share / a0, num[1] * share / a0, num[2] * share / a0, p1, p2


def main():
    request = json.load(sys.stdin)
    share = (10 ** (request["makeUp"] / 20)) ** (1 / 6)
    filters = [band_filter(b, share) for b in request["bands"]]
    levels = []
    for f in request["frequencies"]:
        zi = cmath.exp(-2j * math.pi * f / RATE)  # 1/z
        magnitude = 1.0
        for b0, b1, b2, p1, p2 in filters:
            magnitude *= abs((b0 + b1 * zi + b2 * zi * zi) / (1 - p1 * zi - p2 * zi * zi))
        levels.append(20 * math.log10(magnitude) if magnitude > 1.1220185e-5 else -99.0)
    json.dump(levels, sys.stdout)


if __name__ == "__main__":
    main()
