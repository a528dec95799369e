#!/usr/bin/env python3
"""Draws the spark frames of the particle demo as one PNG strip.

    draw_spark_frames.py OUT.png

128 x 32 RGBA, four 32 x 32 frames side by side: a white star whose four
arms turn by 22.5 degrees from one frame to the next around a soft round
core, on a transparent ground. White, so the particles' own colour tints
it. Only the standard library is used.
"""

import math
import struct
import sys
import zlib

CELL = 32
FRAMES = 4


def spark_pixel(frame, x, y):
    cx = cy = (CELL - 1) / 2.0
    dx, dy = x - cx, y - cy
    r = math.hypot(dx, dy)
    core = max(0.0, 1.0 - r / 6.0)
    turn = frame * math.pi / 8.0
    a = math.atan2(dy, dx) - turn
    # Four thin arms: strong along their axis, fading with the distance.
    along = abs(math.cos(2.0 * a))
    arm = max(0.0, along ** 12 * (1.0 - r / (CELL / 2.0)))
    alpha = min(1.0, core + arm)
    return (255, 255, 255, int(round(alpha * 255)))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    width = CELL * FRAMES
    raw = bytearray()
    for y in range(CELL):
        raw.append(0)
        for x in range(width):
            raw.extend(spark_pixel(x // CELL, x % CELL, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(sys.argv[1], "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, CELL, 8, 6, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        out.write(chunk(b"IEND", b""))


if __name__ == "__main__":
    main()
