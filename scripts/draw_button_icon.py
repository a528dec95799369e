#!/usr/bin/env python3
"""Draws the demo's "button_a" icon as one PNG.

    draw_button_icon.py OUT.png

64 x 64 RGBA: a green disc with a darker rim and a white letter A, clear
outside the disc so that it sits on any background inside a line of text.
Only the standard library is used.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_demo_atlas import write_png  # noqa: E402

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
    write_png(sys.argv[1], SIZE, SIZE, pixel)


if __name__ == "__main__":
    main()
