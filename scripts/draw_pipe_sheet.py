#!/usr/bin/env python3
"""Draws the pipe and frame frieze demo's texture sheet as one PNG.

    draw_pipe_sheet.py OUT.png

256 x 256 RGBA: sixteen 64 x 64 cells in four rows, numbered 0 to 15 from
the top-left, each on its own colour with a white border and its number in
white, so the strip row, corner, cap or patch cell a builder picked can be
read from the picture. Only the standard library is used.
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_numbered_cells import COLOURS, DIGITS, write_png  # noqa: E402

GLYPHS = dict(DIGITS)
GLYPHS[8] = [" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "]
GLYPHS[9] = [" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "]

CELL = 64
COLS = ROWS = 4
SCALE = 4
# The lower two rows repeat the hues of the upper two, darker.
PALETTE = COLOURS + [(r * 5 // 9, g * 5 // 9, b * 5 // 9) for (r, g, b) in COLOURS]


def cell_pixel(n, cx, cy):
    if cx < 2 or cy < 2 or cx >= CELL - 2 or cy >= CELL - 2:
        return (255, 255, 255, 255)
    digits = [int(d) for d in str(n)]
    width = len(digits) * 6 * SCALE - SCALE
    gx = cx - (CELL - width) // 2
    gy = (cy - (CELL - 7 * SCALE) // 2) // SCALE
    if 0 <= gx < width and 0 <= gy < 7:
        k, rest = divmod(gx, 6 * SCALE)
        column = rest // SCALE
        if column < 5 and GLYPHS[digits[k]][gy][column] == "#":
            return (255, 255, 255, 255)
    r, g, b = PALETTE[n]
    return (r, g, b, 255)


def pixel(x, y):
    return cell_pixel((y // CELL) * COLS + x // CELL, x % CELL, y % CELL)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    write_png(sys.argv[1], CELL * COLS, CELL * ROWS, pixel)


if __name__ == "__main__":
    main()
