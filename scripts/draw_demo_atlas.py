#!/usr/bin/env python3
"""Draws the demo character's patch atlas of the default data as a PNG file.

    draw_demo_atlas.py OUT.png [R,G,B]

64 x 64 RGBA: the upper half is the body (a blue torso with a lighter
border and a face-coloured disc near its top), the lower half the arm band
(a skin-coloured stripe fading out at both long edges). R,G,B (0 to 255
each) colours the torso instead of blue, its border a lighter shade of it:
the avatars are the same figure dressed in their own colours. Only the
standard library is used, so the build needs nothing but the interpreter.
"""

import struct
import sys
import zlib

SIZE = 64


TORSO = (40, 80, 200)


def lighter(colour):
    return tuple(min(255, c + (255 - c) * 2 // 5 + 30) for c in colour)


def body_pixel(x, y, torso=TORSO):
    border = x < 3 or x > SIZE - 4 or y < 3 or y > SIZE // 2 - 4
    dx, dy = x - SIZE // 2, y - 8
    if dx * dx + dy * dy < 36:
        return (240, 200, 160, 255)
    if torso == TORSO:
        return (90, 140, 230, 255) if border else TORSO + (255,)
    return (lighter(torso) if border else torso) + (255,)


def arm_pixel(x, y):
    across = abs((y - SIZE // 2) - SIZE // 4)
    alpha = max(0, 255 - across * 255 // (SIZE // 4))
    return (230, 180, 140, alpha)


def write_png(path, width, height, pixel):
    """Writes a width x height RGBA picture whose pixel (x, y) is pixel(x, y)."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        out.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    torso = TORSO
    if len(sys.argv) == 3:
        try:
            torso = tuple(int(c) for c in sys.argv[2].split(","))
        except ValueError:
            sys.exit(__doc__)
        if len(torso) != 3 or any(c < 0 or c > 255 for c in torso):
            sys.exit(__doc__)
    write_png(sys.argv[1], SIZE, SIZE, lambda x, y: body_pixel(x, y, torso) if y < SIZE // 2 else arm_pixel(x, y))


if __name__ == "__main__":
    main()
