#!/usr/bin/env python3
"""Draws the application's icons from the mascot's sprite data in web/src/sprite.ts.

usage: make_icons.py [OUTPUT_DIR]   (default: the directory of this script)

The mascot is pixel art, so each picture is the standing mascot with its neutral face, scaled by
the largest whole factor that fits with a margin and centred on a transparent square. The output
is byte-for-byte the same on every run (fixed zlib level, no time stamps), so the committed files
can be checked against the sprite.
"""

import os
import re
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SPRITE = os.path.join(HERE, "..", "web", "src", "sprite.ts")

# Square pictures: file name -> edge in pixels. The bundle's five plus the tray picture.
PNGS = {
    "32x32.png": 32,
    "128x128.png": 128,
    "128x128@2x.png": 256,
    "icon.png": 512,
    "tray.png": 48,
}
# The icon container holds PNG entries by their four-letter types.
ICNS = [("icp5", 32), ("ic07", 128), ("ic08", 256), ("ic09", 512)]


def fail(message):
    sys.exit(f"make_icons: {message}")


def string_rows(block):
    return re.findall(r'"([^"]*)"', block)


def read_sprite(text):
    palette = dict(re.findall(r'^\s+(\w): "(#[0-9a-fA-F]{6})",$', text, re.M))
    trunk = re.search(r"export const trunk[^=]*=\s*\[(.*?)\];", text, re.S)
    face = re.search(r"neutral:\s*\{\s*y:\s*(\d+),\s*rows:\s*\[(.*?)\]", text, re.S)
    legs = re.search(r"stand:\s*\{\s*y:\s*(\d+),\s*rows:\s*\[(.*?)\]", text, re.S)
    arms = re.search(r"down:\s*\[(.*?)\],\s*up:", text, re.S)
    if not (palette and trunk and face and legs and arms):
        fail(f"cannot find the palette, trunk, face, legs and arms in {SPRITE}")
    layers = [
        (0, string_rows(trunk.group(1))),
        (int(face.group(1)), string_rows(face.group(2))),
        (int(legs.group(1)), string_rows(legs.group(2))),
    ]
    arm_cells = [(int(c), int(r)) for c, r in re.findall(r"\[(\d+),\s*(\d+)\]", arms.group(1))]
    return palette, layers, arm_cells


def compose(palette, layers, arm_cells, width=16, height=24):
    """The sprite as rows of (r, g, b) or None, painted in the page's order."""
    grid = [[None] * width for _ in range(height)]

    def paint(c, r, key):
        if key in palette and 0 <= c < width and 0 <= r < height:
            h = palette[key]
            grid[r][c] = (int(h[1:3], 16), int(h[3:5], 16), int(h[5:7], 16))

    top, rows = layers[0]
    for r, row in enumerate(rows):
        for c, key in enumerate(row):
            paint(c, top + r, key)
    for y, rows in layers[1:2]:
        for r, row in enumerate(rows):
            for c, key in enumerate(row):
                paint(c, y + r, key)
    for c, r in arm_cells:
        paint(c, r, "k")
    for y, rows in layers[2:]:
        for r, row in enumerate(rows):
            for c, key in enumerate(row):
                paint(c, y + r, key)
    return grid


def crop(grid):
    cells = [(r, c) for r, row in enumerate(grid) for c, v in enumerate(row) if v]
    r0 = min(r for r, _ in cells)
    r1 = max(r for r, _ in cells)
    c0 = min(c for _, c in cells)
    c1 = max(c for _, c in cells)
    return [row[c0 : c1 + 1] for row in grid[r0 : r1 + 1]]


def render(art, size):
    """RGBA rows of a size x size square with the art scaled by a whole factor and centred."""
    h, w = len(art), len(art[0])
    margin = size // 16
    scale = max(1, min((size - 2 * margin) // w, (size - 2 * margin) // h))
    left = (size - w * scale) // 2
    top = (size - h * scale) // 2
    rows = []
    for y in range(size):
        row = bytearray(size * 4)
        ay = (y - top) // scale if y >= top else -1
        for x in range(size):
            ax = (x - left) // scale if x >= left else -1
            if 0 <= ay < h and 0 <= ax < w and art[ay][ax]:
                row[x * 4 : x * 4 + 4] = bytes(art[ay][ax]) + b"\xff"
        rows.append(bytes(row))
    return rows


def png(rows, size):
    def chunk(kind, data):
        return (
            struct.pack(">I", len(data))
            + kind
            + data
            + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
        )

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA, no interlace
    raw = b"".join(b"\x00" + row for row in rows)
    return (
        b"\x89PNG\r\n\x1a\n"
        + chunk(b"IHDR", header)
        + chunk(b"IDAT", zlib.compress(raw, 9))
        + chunk(b"IEND", b"")
    )


def icns(entries):
    body = b"".join(kind.encode() + struct.pack(">I", 8 + len(data)) + data for kind, data in entries)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else HERE
    with open(SPRITE, encoding="utf-8") as f:
        art = crop(compose(*read_sprite(f.read())))
    pictures = {}
    for size in sorted(set(PNGS.values()) | {s for _, s in ICNS}):
        pictures[size] = png(render(art, size), size)
    os.makedirs(out, exist_ok=True)
    for name, size in PNGS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(pictures[size])
    with open(os.path.join(out, "icon.icns"), "wb") as f:
        f.write(icns([(kind, pictures[size]) for kind, size in ICNS]))


if __name__ == "__main__":
    main()
