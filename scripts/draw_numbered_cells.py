#!/usr/bin/env python3
"""Draws the numbered cells of the drawables demo as one PNG.

    draw_numbered_cells.py OUT.png

256 x 128 RGBA: eight 64 x 64 cells in two rows, numbered 0 to 7 from the
top-left, each on its own colour with a white border and a large white
digit, so a wrong UV rectangle or a mirrored quad shows at once. Only the
standard library is used.
"""

import struct
import sys
import zlib

CELL = 64
COLS, ROWS = 4, 2
# 5 x 7 digit glyphs, one string per row, '#' set.
DIGITS = {
    0: [" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "],
    1: ["  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    2: [" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"],
    3: ["#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "],
    4: ["   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "],
    5: ["#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "],
    6: ["  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "],
    7: ["#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "],
}
COLOURS = [(200, 40, 40), (40, 160, 40), (40, 70, 200), (200, 160, 30),
           (150, 40, 170), (30, 160, 170), (220, 100, 30), (90, 90, 90)]
SCALE = 6


def cell_pixel(n, cx, cy):
    """The colour at (cx, cy) inside numbered cell n: white border, white digit."""
    if cx < 2 or cy < 2 or cx >= CELL - 2 or cy >= CELL - 2:
        return (255, 255, 255, 255)
    gx = (cx - (CELL - 5 * SCALE) // 2) // SCALE
    gy = (cy - (CELL - 7 * SCALE) // 2) // SCALE
    if 0 <= gx < 5 and 0 <= gy < 7 and DIGITS[n][gy][gx] == "#":
        return (255, 255, 255, 255)
    r, g, b = COLOURS[n]
    return (r, g, b, 255)


def pixel(x, y):
    return cell_pixel((y // CELL) * COLS + x // CELL, x % CELL, y % CELL)


def write_png(path, width, height, pixel_at):
    """Writes an RGBA PNG whose pixel (x, y) is pixel_at(x, y)."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel_at(x, y))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    write_png(sys.argv[1], CELL * COLS, CELL * ROWS, pixel)


if __name__ == "__main__":
    main()
