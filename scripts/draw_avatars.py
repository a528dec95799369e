#!/usr/bin/env python3
"""Draws the avatars' pictures of the default data as PNG files.

    draw_avatars.py OUTDIR

Writes avatar_<n>.png for n = 1..4, 64 x 64 RGBA: a dancer's head and
shoulders on a round badge of the avatar's own colour, its number below.
Avatar 4 ships locked; its badge is drawn grey. Uses the picture writer of
draw_console_pictures.py, so the build needs nothing but the interpreter.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_console_pictures import Picture  # noqa: E402

SIZE = 64
# Badge, skin, shirt and hair colours of each avatar.
AVATARS = [
    ((230, 70, 90), (240, 200, 160), (250, 220, 60), (60, 40, 30)),
    ((60, 170, 230), (200, 150, 110), (240, 240, 240), (20, 20, 20)),
    ((120, 200, 90), (250, 215, 180), (150, 60, 200), (220, 170, 60)),
    ((130, 130, 130), (190, 190, 190), (100, 100, 100), (70, 70, 70)),
]


def avatar(number, badge, skin, shirt, hair):
    picture = Picture(SIZE, SIZE, (0, 0, 0, 0))
    centre = SIZE // 2

    def pixel(x, y):
        dx, dy = x - centre, y - centre
        if dx * dx + dy * dy >= (centre - 1) ** 2:
            return (0, 0, 0, 0)
        hx, hy = x - centre, y - 22
        if hx * hx + hy * hy < 100:
            return (hair if hy < -3 else skin) + (255,)
        if y > 36 and abs(x - centre) < 16 + (y - 36) // 2:
            return shirt + (255,)
        return badge + (255,)

    picture.fill(pixel)
    picture.text(str(number), 1, (255, 255, 255, 255), 54)
    return picture


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: draw_avatars.py OUTDIR\n")
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for number, colours in enumerate(AVATARS, start=1):
        avatar(number, *colours).write_png(os.path.join(out, "avatar_%d.png" % number))
    return 0


if __name__ == "__main__":
    sys.exit(main())
