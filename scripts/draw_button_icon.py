#!/usr/bin/env python3
"""Draws the demo's "button_a" icon as one PNG.

    draw_button_icon.py OUT.png

64 x 64 RGBA: a green disc with a darker rim and a white letter A, clear
outside the disc so that it sits on any background inside a line of text.
Only the standard library is used.
"""

import struct
import sys
import zlib

SIZE = 64
# 5 x 7 glyph, one string per row, '#' set.
LETTER_A = [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"]
SCALE = 6


def pixel(x, y):
    cx, cy = x + 0.5 - SIZE / 2, y + 0.5 - SIZE / 2
    d2 = cx * cx + cy * cy
    if d2 > 31 * 31:
        return (0, 0, 0, 0)
    gx = (x - (SIZE - 5 * SCALE) // 2) // SCALE
    gy = (y - (SIZE - 7 * SCALE) // 2) // SCALE
    if 0 <= gx < 5 and 0 <= gy < 7 and LETTER_A[gy][gx] == "#":
        return (255, 255, 255, 255)
    if d2 > 27 * 27:
        return (20, 110, 40, 255)
    return (50, 180, 70, 255)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    raw = bytearray()
    for y in range(SIZE):
        raw.append(0)
        for x in range(SIZE):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(sys.argv[1], "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
