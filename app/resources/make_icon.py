#!/usr/bin/env python3
"""Draws the program's icon: an amber folder with a green disc carrying a white
arrow that points one way, for an update that runs in one direction.

Writes ASMA/replivo-48.png, -32.png and -16.png (32-bit RGBA) beside this
script. Only the standard library is used: every pixel is sampled 6 x 6 times
against the shapes below, given in units of the icon's side (y grows down).

    python3 app/resources/make_icon.py
"""
import math
import os
import struct
import zlib

SUPERSAMPLE = 6


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def triangle(a, b, c):
    def side(p, q, x, y):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])

    def inside(x, y):
        s1, s2, s3 = side(a, b, x, y), side(b, c, x, y), side(c, a, x, y)
        return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)
    return inside


def lerp(c0, c1, t):
    return tuple(a + (b - a) * t for a, b in zip(c0, c1))


def solid(rgb):
    return lambda x, y: rgb


def vertical(top_rgb, bottom_rgb, y0, y1):
    return lambda x, y: lerp(top_rgb, bottom_rgb, min(max((y - y0) / (y1 - y0), 0.0), 1.0))


def hexrgb(text):
    return tuple(int(text[i:i + 2], 16) / 255.0 for i in (1, 3, 5))


# Painted in this order, each over the ones before.
LAYERS = [
    # folder: the tab behind, the body with a darker rim, then its lighter face
    (rounded_rect(0.05, 0.14, 0.48, 0.34, 0.05), solid(hexrgb("#B97A12"))),
    (rounded_rect(0.08, 0.17, 0.45, 0.34, 0.03), solid(hexrgb("#E0A22C"))),
    (rounded_rect(0.04, 0.25, 0.96, 0.86, 0.07), solid(hexrgb("#B97A12"))),
    (rounded_rect(0.07, 0.28, 0.93, 0.83, 0.05), vertical(hexrgb("#FFD66B"), hexrgb("#EFAE32"), 0.28, 0.83)),
    # the disc with its rim
    (disc(0.66, 0.64, 0.31), solid(hexrgb("#17652F"))),
    (disc(0.66, 0.64, 0.27), vertical(hexrgb("#4CC26C"), hexrgb("#23873F"), 0.37, 0.91)),
    # the arrow: shaft and head
    (rounded_rect(0.47, 0.585, 0.68, 0.695, 0.02), solid((1.0, 1.0, 1.0))),
    (triangle((0.63, 0.47), (0.86, 0.64), (0.63, 0.81)), solid((1.0, 1.0, 1.0))),
]


def render(size):
    rows = []
    n = SUPERSAMPLE
    for py in range(size):
        row = bytearray([0])  # PNG filter type 0 for the row
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied r, g, b and alpha
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / size
                    y = (py + (sy + 0.5) / n) / size
                    r = g = b = a = 0.0
                    for inside, paint in LAYERS:
                        if inside(x, y):
                            r, g, b = paint(x, y)
                            a = 1.0
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / (n * n)
            if alpha > 0:
                colour = [acc[i] / acc[3] for i in range(3)]
            else:
                colour = [0.0, 0.0, 0.0]
            row += bytes(int(round(c * 255)) for c in colour) + bytes([int(round(alpha * 255))])
        rows.append(bytes(row))
    return b"".join(rows)


def png(size, pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8 bits, RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ASMA")
    os.makedirs(folder, exist_ok=True)
    for size in (48, 32, 16):
        with open(os.path.join(folder, "replivo-%d.png" % size), "wb") as out:
            out.write(png(size, render(size)))


if __name__ == "__main__":
    main()
