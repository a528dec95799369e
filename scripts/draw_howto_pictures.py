#!/usr/bin/env python3
"""Draws the pictures of the how-to popups, one PNG each, into a directory.

    draw_howto_pictures.py OUTDIR

128 x 96 RGBA each: a coloured card with a light border and one big letter
or digit, so every picture tells itself apart in a frame: "hold" (H, blue),
"follow" (F, green), "karaoke" (K, purple), "onstage_1" to "onstage_3" (1 to
3, orange), and "blank" and "blank_small" (the dark cards the large and the
small how-to pictures show before their own are patched in). Only the standard library is used.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_demo_atlas import write_png  # noqa: E402

WIDTH, HEIGHT, SCALE = 128, 96, 9
# 5 x 7 glyphs, one string per row, '#' set.
GLYPHS = {
    "H": ["#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "F": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "],
    "K": ["#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"],
    "1": ["  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "],
    "2": [" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"],
    "3": ["#### ", "    #", "    #", " ### ", "    #", "    #", "#### "],
    " ": ["     "] * 7,
}
PICTURES = {
    "hold": ("H", (40, 90, 200)),
    "follow": ("F", (40, 150, 70)),
    "karaoke": ("K", (130, 60, 170)),
    "onstage_1": ("1", (220, 120, 30)),
    "onstage_2": ("2", (220, 120, 30)),
    "onstage_3": ("3", (220, 120, 30)),
    "blank": (" ", (40, 40, 48)),
    "blank_small": (" ", (40, 40, 48)),
}


def painter(letter, colour):
    glyph = GLYPHS[letter]
    left, top = (WIDTH - 5 * SCALE) // 2, (HEIGHT - 7 * SCALE) // 2

    def pixel(x, y):
        if x < 4 or y < 4 or x >= WIDTH - 4 or y >= HEIGHT - 4:
            return (230, 230, 230, 255)
        gx, gy = (x - left) // SCALE, (y - top) // SCALE
        if 0 <= gx < 5 and 0 <= gy < 7 and x >= left and y >= top and glyph[gy][gx] == "#":
            return (255, 255, 255, 255)
        return colour + (255,)

    return pixel


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, (letter, colour) in PICTURES.items():
        write_png(os.path.join(sys.argv[1], name + ".png"), WIDTH, HEIGHT, painter(letter, colour))


if __name__ == "__main__":
    main()
