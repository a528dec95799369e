#!/usr/bin/env python3
"""Draws the pictures of the song HUD's player panel as PNGs.

    draw_hud_player.py OUT_DIR

Writes into OUT_DIR:
  rating_<name>.png  160 x 40: a rounded badge with the rating's word in
                     block letters, one colour per rating (perfect green,
                     good teal, ok blue, bad red, gold gold, missed gold a
                     dark gold badge with "MISS");
  star.png           32 x 32: a yellow five-pointed star;
  led<n>.png         24 x 24: the remote light of player n (1 to 4: blue,
                     red, green, yellow) and of the computer opponent (0:
                     grey), a disc with a white glint.
Clear outside the shapes, so they sit on the dance video. Only the standard
library is used.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_demo_atlas import write_png  # noqa: E402

# 5 x 7 block letters, one string per row, '#' set.
GLYPHS = {
    "A": [" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"],
    "B": ["#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "],
    "C": [" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"],
    "D": ["#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "],
    "E": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"],
    "F": ["#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "],
    "G": [" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ### "],
    "I": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"],
    "K": ["#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"],
    "L": ["#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"],
    "M": ["#   #", "## ##", "# # #", "#   #", "#   #", "#   #", "#   #"],
    "O": [" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "P": ["#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "],
    "R": ["#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"],
    "S": [" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "],
    "T": ["#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "],
    "U": ["#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "],
    "V": ["#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "],
    " ": ["     ", "     ", "     ", "     ", "     ", "     ", "     "],
}

# name: word, badge colour, rim colour, letter colour
RATINGS = {
    "perfect": ("PERFECT", (40, 170, 60), (20, 90, 30), (255, 255, 255)),
    "good": ("GOOD", (30, 150, 150), (15, 80, 80), (255, 255, 255)),
    "ok": ("OK", (40, 90, 190), (20, 45, 100), (255, 255, 255)),
    "bad": ("BAD", (190, 40, 40), (100, 20, 20), (255, 255, 255)),
    "gold": ("GOLD", (240, 190, 40), (150, 110, 10), (90, 50, 0)),
    "badgold": ("MISS", (120, 95, 30), (60, 45, 10), (240, 190, 40)),
}

LEDS = [(150, 150, 150), (40, 110, 240), (230, 50, 50), (50, 200, 70), (240, 210, 40)]


def badge(word, fill, rim, ink, width=160, height=40, scale=3):
    text_w = len(word) * 6 * scale - scale
    left = (width - text_w) // 2
    top = (height - 7 * scale) // 2
    radius = height / 2 - 1

    def pixel(x, y):
        # A stadium: a rectangle with round ends.
        cx = min(max(x + 0.5, radius + 1), width - radius - 1)
        dx, dy = x + 0.5 - cx, y + 0.5 - height / 2
        d = math.hypot(dx, dy)
        if d > radius:
            return (0, 0, 0, 0)
        gx, gy = (x - left) // scale, (y - top) // scale
        if 0 <= gy < 7 and 0 <= x - left < text_w:
            letter, col = divmod(gx, 6)
            if col < 5 and letter < len(word) and GLYPHS[word[letter]][gy][col] == "#":
                return ink + (255,)
        if d > radius - 3:
            return rim + (255,)
        return fill + (255,)

    return width, height, pixel


def star(size=32):
    cx = cy = size / 2
    outer, inner = size / 2 - 1, size / 5
    points = []
    for k in range(10):
        r = outer if k % 2 == 0 else inner
        a = -math.pi / 2 + k * math.pi / 5
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))

    def inside(x, y):
        # Even-odd rule over the star's ten edges.
        hit = False
        for i in range(10):
            (x1, y1), (x2, y2) = points[i], points[(i + 1) % 10]
            if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                hit = not hit
        return hit

    def pixel(x, y):
        if inside(x + 0.5, y + 0.5):
            return (255, 215, 40, 255)
        return (0, 0, 0, 0)

    return size, size, pixel


def led(colour, size=24):
    def pixel(x, y):
        dx, dy = x + 0.5 - size / 2, y + 0.5 - size / 2
        d = math.hypot(dx, dy)
        if d > size / 2 - 1:
            return (0, 0, 0, 0)
        if math.hypot(dx + 4, dy + 4) < 3:
            return (255, 255, 255, 255)
        if d > size / 2 - 3:
            return tuple(c // 2 for c in colour) + (255,)
        return colour + (255,)

    return size, size, pixel


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, (word, fill, rim, ink) in RATINGS.items():
        write_png(os.path.join(out, "rating_%s.png" % name), *badge(word, fill, rim, ink))
    write_png(os.path.join(out, "star.png"), *star())
    for n, colour in enumerate(LEDS):
        write_png(os.path.join(out, "led%d.png" % n), *led(colour))


if __name__ == "__main__":
    main()
