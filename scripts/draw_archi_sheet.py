#!/usr/bin/env python3
"""Draws the architecture frieze demo's texture sheet as one PNG.

    draw_archi_sheet.py OUT.png

256 x 256 RGBA. The top half holds the four zone strips, 32 pixels high
each (floor, right wall, left wall, ceiling from the top), each on its own
colour with a white line along the strip's outer (up) border and a dark tick
every 32 pixels, so the direction and the U step of a run show. The bottom
half holds the corner pieces: eight 64 x 64 numbered cells in two rows, as
on the numbered-cells sheet, so the corner a builder picked can be read
from the picture. Only the standard library is used.
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_numbered_cells import cell_pixel, write_png  # noqa: E402

SIZE = 256
STRIP = 32
CELL = 64
# Zone colours and the row of each strip's up border.
ZONE_COLOURS = [(60, 150, 60), (150, 100, 50), (120, 80, 160), (110, 110, 120)]
UP_ROW = [0, 32, 64, 127]


def pixel(x, y):
    if y < SIZE // 2:
        zone = y // STRIP
        if abs(y - UP_ROW[zone]) < 3:
            return (255, 255, 255, 255)
        if x % STRIP < 2:
            return (30, 30, 30, 255)
        r, g, b = ZONE_COLOURS[zone]
        return (r, g, b, 255)
    y -= SIZE // 2
    return cell_pixel((y // CELL) * (SIZE // CELL) + x // CELL, x % CELL, y % CELL)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    write_png(sys.argv[1], SIZE, SIZE, pixel)


if __name__ == "__main__":
    main()
