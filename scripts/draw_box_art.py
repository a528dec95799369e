#!/usr/bin/env python3
"""Draws the render box demo's frame art and its atlas source.

    draw_box_art.py OUT.png ATLAS.txt TEXTURE_PATH

48 x 96 RGBA: two frames of 3 x 3 cells of 16 pixels each, row by row. The
upper one is the button (rounded corners, a gold rim over a dark blue
body), the lower one the panel behind it (a pale body with a thin grey
rim). ATLAS.txt is the atlas container source for atlaspack: one atlas keyed
by TEXTURE_PATH whose entries 0 to 8 are the button's cells and 9 to 17 the
panel's, each in the render box's part order (top-left to bottom-right).
Only the standard library is used.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_demo_atlas import write_png  # noqa: E402

CELL = 16
SIZE = 3 * CELL
CLEAR = (0, 0, 0, 0)
# (rim, body, rim width) of the button and of the panel
LOOKS = [((250, 215, 90, 255), (30, 50, 120, 235), 4), ((150, 160, 175, 255), (205, 215, 230, 255), 2)]


def pixel(x, y):
    rim, body, width = LOOKS[y // SIZE]
    y %= SIZE
    # Distance from the frame's outer edge, and the rounded corners.
    cx = min(x, SIZE - 1 - x)
    cy = min(y, SIZE - 1 - y)
    if cx < CELL and cy < CELL:
        dx, dy = CELL - cx - 0.5, CELL - cy - 0.5
        r = (dx * dx + dy * dy) ** 0.5
        if r > CELL:
            return CLEAR
        return rim if r > CELL - width else body
    return rim if min(cx, cy) < width else body


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    write_png(sys.argv[1], SIZE, 2 * SIZE, pixel)
    lines = ["# The render box demo's cells, written by draw_box_art.py.", "container",
             "atlas " + sys.argv[3], "size %d %d" % (SIZE, 2 * SIZE)]
    for i in range(18):
        u0, v0 = (i % 3) / 3.0, (i // 3) / 6.0
        lines.append("uv %d %.6f %.6f %.6f %.6f" % (i, u0, v0, u0 + 1 / 3.0, v0 + 1 / 6.0))
    with open(sys.argv[2], "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
