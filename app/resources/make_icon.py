#!/usr/bin/env python3
"""Draws the program's icon: an amber folder with a green disc carrying a white
arrow that points one way, for an update that runs in one direction.

One design, two renderings from the same shapes (given in units of the icon's
side, y growing down):

- PNGs (32-bit RGBA), every pixel sampled n x n times against the shapes:
  app/resources/ASMA/replivo-48.png, -32.png, -16.png (the window's icon), and
  dist/icons/hicolor/NxN/apps/replivo.png for N = 16 ... 256 (the icon theme);
- an SVG of the same shapes: dist/icons/hicolor/scalable/apps/replivo.svg;
- the Windows icon group "ASMA": app/resources/replivo.ico, the window's three
  sizes as 32-bit images with their alpha (the form every Windows version
  reads, not PNG-in-ICO), for app/resources/replivo.rc.

Only the standard library is used, so the files can be made on any machine;
they are kept in the repository, and the output is the same on every run.

    python3 app/resources/make_icon.py
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
WINDOW_SIZES = (48, 32, 16)
THEME_SIZES = (16, 32, 48, 64, 128, 256)


def samples_per_side(size):
    # Small icons need fine sampling for clean edges; at 128 pixels and above
    # a pixel is so small a part of the shape that 3 x 3 samples are enough
    # (and the pure-Python renderer stays quick).
    return 6 if size <= 64 else 3


def fmt(value):
    return ("%.4f" % value).rstrip("0").rstrip(".")


class RoundedRect:
    def __init__(self, x0, y0, x1, y1, r):
        self.x0, self.y0, self.x1, self.y1, self.r = x0, y0, x1, y1, r

    def inside(self, x, y):
        if not (self.x0 <= x <= self.x1 and self.y0 <= y <= self.y1):
            return False
        cx = min(max(x, self.x0 + self.r), self.x1 - self.r)
        cy = min(max(y, self.y0 + self.r), self.y1 - self.r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= self.r * self.r

    def svg(self, fill):
        return '<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s"/>' % (
            fmt(self.x0), fmt(self.y0), fmt(self.x1 - self.x0), fmt(self.y1 - self.y0), fmt(self.r), fill)


class Disc:
    def __init__(self, cx, cy, r):
        self.cx, self.cy, self.r = cx, cy, r

    def inside(self, x, y):
        return (x - self.cx) ** 2 + (y - self.cy) ** 2 <= self.r * self.r

    def svg(self, fill):
        return '<circle cx="%s" cy="%s" r="%s" fill="%s"/>' % (fmt(self.cx), fmt(self.cy), fmt(self.r), fill)


class Triangle:
    def __init__(self, a, b, c):
        self.points = (a, b, c)

    def inside(self, x, y):
        def side(p, q):
            return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
        a, b, c = self.points
        s1, s2, s3 = side(a, b), side(b, c), side(c, a)
        return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)

    def svg(self, fill):
        points = " ".join("%s,%s" % (fmt(x), fmt(y)) for x, y in self.points)
        return '<polygon points="%s" fill="%s"/>' % (points, fill)


def hexrgb(text):
    return tuple(int(text[i:i + 2], 16) / 255.0 for i in (1, 3, 5))


class Solid:
    def __init__(self, colour):
        self.colour = colour

    def at(self, x, y):
        return hexrgb(self.colour)

    def svg_fill(self, defs):
        return self.colour


class Vertical:
    """A top-to-bottom gradient between y0 and y1, flat beyond them."""

    def __init__(self, top, bottom, y0, y1):
        self.top, self.bottom, self.y0, self.y1 = top, bottom, y0, y1

    def at(self, x, y):
        t = min(max((y - self.y0) / (self.y1 - self.y0), 0.0), 1.0)
        return tuple(a + (b - a) * t for a, b in zip(hexrgb(self.top), hexrgb(self.bottom)))

    def svg_fill(self, defs):
        name = "g%d" % len(defs)
        defs.append(
            '<linearGradient id="%s" gradientUnits="userSpaceOnUse" x1="0" y1="%s" x2="0" y2="%s">'
            '<stop offset="0" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>' % (
                name, fmt(self.y0), fmt(self.y1), self.top, self.bottom))
        return "url(#%s)" % name


WHITE = Solid("#FFFFFF")

# Painted in this order, each over the ones before.
LAYERS = [
    # folder: the tab behind, the body with a darker rim, then its lighter face
    (RoundedRect(0.05, 0.14, 0.48, 0.34, 0.05), Solid("#B97A12")),
    (RoundedRect(0.08, 0.17, 0.45, 0.34, 0.03), Solid("#E0A22C")),
    (RoundedRect(0.04, 0.25, 0.96, 0.86, 0.07), Solid("#B97A12")),
    (RoundedRect(0.07, 0.28, 0.93, 0.83, 0.05), Vertical("#FFD66B", "#EFAE32", 0.28, 0.83)),
    # the disc with its rim
    (Disc(0.66, 0.64, 0.31), Solid("#17652F")),
    (Disc(0.66, 0.64, 0.27), Vertical("#4CC26C", "#23873F", 0.37, 0.91)),
    # the arrow: shaft and head
    (RoundedRect(0.47, 0.585, 0.68, 0.695, 0.02), WHITE),
    (Triangle((0.63, 0.47), (0.86, 0.64), (0.63, 0.81)), WHITE),
]


def render(size):
    rows = []
    n = samples_per_side(size)
    for py in range(size):
        row = bytearray([0])  # PNG filter type 0 for the row
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied r, g, b and alpha
            for sy in range(n):
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / size
                    y = (py + (sy + 0.5) / n) / size
                    r = g = b = a = 0.0
                    for shape, paint in LAYERS:
                        if shape.inside(x, y):
                            r, g, b = paint.at(x, y)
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


def ico(images):
    """An .ico file of (size, rows) pairs, rows as render() gives them: each
    image a BITMAPINFOHEADER, the BGRA pixels bottom row first, and an AND
    mask (all clear: the alpha decides) padded to whole 32-bit words."""
    entries = []
    bodies = []
    offset = 6 + 16 * len(images)
    for size, rows in images:
        stride = 1 + 4 * size
        xor = bytearray()
        for py in reversed(range(size)):
            row = rows[py * stride + 1:(py + 1) * stride]
            for px in range(size):
                r, g, b, a = row[4 * px:4 * px + 4]
                xor += bytes((b, g, r, a))
        mask_stride = ((size + 31) // 32) * 4
        body = (struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(xor) + mask_stride * size,
                            0, 0, 0, 0) + bytes(xor) + bytes(mask_stride * size))
        entries.append(struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(body), offset))
        bodies.append(body)
        offset += len(body)
    return struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + b"".join(bodies)


def svg():
    defs = []
    body = [shape.svg(paint.svg_fill(defs)) for shape, paint in LAYERS]
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 1 1">\n'
            '<title>Replivo</title>\n'
            '<defs>' + "".join(defs) + '</defs>\n' + "\n".join(body) + '\n</svg>\n')


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def main():
    drawn = {}
    rendered = {}
    for size in sorted(set(WINDOW_SIZES + THEME_SIZES)):
        rendered[size] = render(size)
        drawn[size] = png(size, rendered[size])
    for size in WINDOW_SIZES:
        write(os.path.join(HERE, "ASMA", "replivo-%d.png" % size), drawn[size])
    write(os.path.join(HERE, "replivo.ico"), ico([(size, rendered[size]) for size in WINDOW_SIZES]))
    theme = os.path.join(ROOT, "dist", "icons", "hicolor")
    for size in THEME_SIZES:
        write(os.path.join(theme, "%dx%d" % (size, size), "apps", "replivo.png"), drawn[size])
    write(os.path.join(theme, "scalable", "apps", "replivo.svg"), svg().encode("utf-8"))


if __name__ == "__main__":
    main()
