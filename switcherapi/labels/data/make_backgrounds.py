#!/usr/bin/env python3
"""Draws the label background pieces: a box with rounded ends, a light grey border and a dark,
slightly transparent fill, cut into a left cap, a one-pixel middle column and a right cap.
Each piece is written as little-endian 32-bit ARGB words (alpha in bits 24-31), row after row.
Run it from this folder to redraw the files."""
import math
import struct

BORDER = (0xFF, 0xB4, 0xB4, 0xB4)
FILL = (0xE5, 0x28, 0x28, 0x28)

# set: (height, cap width, transparent rows above and below, border width, corner radius)
SETS = {
    4320: (140, 33, 6, 8.0, 32.0),
    2160: (74, 17, 5, 4.0, 16.0),
    1080: (42, 9, 3, 2.0, 8.0),
    720: (28, 7, 2, 1.0, 6.0),
}


def coverage(dist):
    """Area coverage of a pixel whose centre lies `dist` inside an edge (negative: outside)."""
    return max(0.0, min(1.0, dist + 0.5))


def inside_distance(x, y, left, top, right, bottom, radius):
    """Signed distance of (x, y) to the boundary of a rounded rectangle, positive inside."""
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    dx, dy = x - cx, y - cy
    if dx == 0 and dy == 0:
        return min(x - left, right - x, y - top, bottom - y)
    return radius - math.hypot(dx, dy)


def draw(height, cap, margin, border, radius):
    width = 2 * cap + 1
    top, bottom = float(margin), float(height - margin)
    rows = []
    for j in range(height):
        row = []
        for i in range(width):
            x, y = i + 0.5, j + 0.5
            outer = coverage(inside_distance(x, y, 0.0, top, float(width), bottom, radius))
            inner = coverage(inside_distance(x, y, border, top + border, width - border, bottom - border,
                                             max(radius - border, 0.5)))
            # Fill inside the inner edge, border between the edges; a one-pixel border is drawn
            # partly transparent.
            border_alpha = BORDER[0] if border >= 2 else 0xA0
            a = inner * FILL[0] + (outer - inner) * border_alpha
            if a <= 0:
                row.append((0, 0, 0, 0))
                continue
            c = [(inner * FILL[0] * FILL[k] + (outer - inner) * border_alpha * BORDER[k]) / a for k in (1, 2, 3)]
            row.append((int(round(a)), int(round(c[0])), int(round(c[1])), int(round(c[2]))))
        rows.append(row)
    return rows


def write(name, rows, x0, x1):
    with open(name, "wb") as f:
        for row in rows:
            for a, r, g, b in row[x0:x1]:
                f.write(struct.pack("<I", a << 24 | r << 16 | g << 8 | b))


for size, (height, cap, margin, border, radius) in SETS.items():
    rows = draw(height, cap, margin, border, radius)
    write("Left%d.argb" % size, rows, 0, cap)
    write("Middle%d.argb" % size, rows, cap, cap + 1)
    write("Right%d.argb" % size, rows, cap + 1, 2 * cap + 1)
