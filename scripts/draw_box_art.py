#!/usr/bin/env python3
"""Draws the render box demo's frame art and its atlas source.

    draw_box_art.py OUT.png ATLAS.txt TEXTURE_PATH

48 x 48 RGBA in a 3 x 3 grid of 16-pixel cells, row by row: the four
rounded corners, the four edges (a light rim over a dark blue body) and the
plain middle. ATLAS.txt is the atlas container source for atlaspack: one
atlas keyed by TEXTURE_PATH whose entries 0 to 8 are the cells, in the
render box's part order (top-left to bottom-right). Only the standard
library is used.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_demo_atlas import write_png  # noqa: E402

CELL = 16
SIZE = 3 * CELL
RIM = (250, 215, 90, 255)
BODY = (30, 50, 120, 235)
CLEAR = (0, 0, 0, 0)


def pixel(x, y):
    # Distance from the picture's outer edge, and the rounded corners.
    cx = min(x, SIZE - 1 - x)
    cy = min(y, SIZE - 1 - y)
    if cx < CELL and cy < CELL:
        dx, dy = CELL - cx - 0.5, CELL - cy - 0.5
        r = (dx * dx + dy * dy) ** 0.5
        if r > CELL:
            return CLEAR
        return RIM if r > CELL - 4 else BODY
    return RIM if min(cx, cy) < 4 else BODY


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    write_png(sys.argv[1], SIZE, SIZE, pixel)
    lines = ["# The render box demo's nine cells, written by draw_box_art.py.", "container",
             "atlas " + sys.argv[3], "size %d %d" % (SIZE, SIZE)]
    for i in range(9):
        u0, v0 = (i % 3) / 3.0, (i // 3) / 3.0
        lines.append("uv %d %.6f %.6f %.6f %.6f" % (i, u0, v0, u0 + 1 / 3.0, v0 + 1 / 3.0))
    with open(sys.argv[2], "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
