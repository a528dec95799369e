#!/usr/bin/env python3
"""Draws the console screens' pictures of the default data as PNG files.

    draw_console_pictures.py OUTDIR

Writes strap_<language>_<aspect>.png (the start-up strap in each language
suffix and "", 640 x 456 for 4:3 and 812 x 456 for 16:9), home_icon.png (the HOME
menu's prohibition icon, 32 x 32), banner.png (the save banner, 192 x 64),
banner_icon.png (the save icon, 48 x 48) and cutoutmask.png (the mask laid
over video channels, 64 x 64, its red giving the video's alpha). Only the
standard library is used, so the build needs nothing but the interpreter.
"""

import math
import os
import struct
import sys
import zlib

# 5 x 7 capitals for the few words drawn.
GLYPHS = {
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    ":": ["00000", "01100", "01100", "00000", "01100", "01100", "00000"],
    " ": ["00000"] * 7,
}


class Picture:
    def __init__(self, width, height, rgba=(0, 0, 0, 255)):
        self.width = width
        self.height = height
        self.pixels = [list(rgba) for _ in range(width * height)]

    def put(self, x, y, rgba):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y * self.width + x] = list(rgba)

    def fill(self, function):
        for y in range(self.height):
            for x in range(self.width):
                self.pixels[y * self.width + x] = list(function(x, y))

    def text(self, words, scale, colour, centre_y):
        width = len(words) * 6 * scale - scale
        left = (self.width - width) // 2
        top = centre_y - 7 * scale // 2
        for i, letter in enumerate(words):
            rows = GLYPHS[letter]
            for gy, row in enumerate(rows):
                for gx, bit in enumerate(row):
                    if bit != "1":
                        continue
                    for dy in range(scale):
                        for dx in range(scale):
                            self.put(left + (i * 6 + gx) * scale + dx, top + gy * scale + dy, colour)

    def encoded_row(self, y):
        row = self.pixels[y * self.width:(y + 1) * self.width]
        return bytes(max(0, min(255, int(c))) for px in row for c in px)

    def write_png(self, path, rows=None):
        # `rows`: the rows already encoded, where known.
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)
            raw.extend(rows[y] if rows and rows[y] is not None else self.encoded_row(y))
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n")
            out.write(chunk(b"IHDR", header))
            out.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
            out.write(chunk(b"IEND", b""))


# The strap's languages: the console's language suffixes of the picture
# files, and "" for the consoles whose pictures carry none.
STRAP_LANGUAGES = ["en", "de", "fr", "sp", "it", "du", ""]
# Aspect suffix and picture width; both are 456 lines high, the wide one
# drawn for a 16:9 screen so that it is not the narrow one stretched.
STRAP_ASPECTS = [("43", 640), ("169", 812)]


def strap_background(width):
    p = Picture(width, 456)
    centre = width / 2.0
    # Deep violet to magenta from top to bottom, a soft light in the middle.
    def background(x, y):
        t = y / 455.0
        d = math.hypot(x - centre, y - 228) / 400.0
        glow = max(0.0, 1.0 - d) * 60
        return (40 + 150 * t + glow, 10 + 20 * t + glow / 2, 90 + 60 * (1 - t) + glow, 255)
    p.fill(background)
    p.text("QK", 22, (255, 255, 255, 255), 190)
    p.text("DANCE", 6, (255, 220, 120, 255), 340)
    return p


# Rows 400 to 440 hold the label; the rest is the background's.
LABEL_ROWS = range(400, 441)


def strap(background, language, aspect):
    # The language and aspect it is made for, small at the bottom, so that
    # every file shows which one the console picked.
    p = Picture(background.width, background.height)
    p.pixels = background.pixels[:]
    for y in LABEL_ROWS:
        for x in range(p.width):
            p.pixels[y * p.width + x] = list(background.pixels[y * p.width + x])
    label = (language.upper() + " " if language else "") + aspect[:-1] + ":" + aspect[-1:]
    p.text(label, 3, (220, 200, 255, 255), 420)
    return p


def home_icon():
    p = Picture(32, 32, (0, 0, 0, 0))
    half = 16.0
    for y in range(32):
        for x in range(32):
            dx, dy = x + 0.5 - half, y + 0.5 - half
            r2 = dx * dx + dy * dy
            if r2 >= half * half:
                continue
            ring = r2 >= (half - 5) ** 2
            bar = (dx + dy) ** 2 < 18.0
            p.put(x, y, (255, 32, 32, 255) if ring or bar else (255, 255, 255, 255))
    return p


def banner():
    p = Picture(192, 64)
    p.fill(lambda x, y: (60 + x // 2, 20, 120 - y, 255))
    p.text("QK 2026", 3, (255, 255, 255, 255), 32)
    return p


def banner_icon():
    p = Picture(48, 48)
    p.fill(lambda x, y: (150 + 2 * y, 30, 150 - 2 * x, 255))
    p.text("QK", 4, (255, 255, 255, 255), 24)
    return p


def cutout_mask():
    # Opaque inside a rounded square, fading to nothing over its last texels,
    # so the video's edge melts into the scene instead of ending hard.
    p = Picture(64, 64)
    def mask(x, y):
        dx = max(0.0, abs(x + 0.5 - 32.0) - 20.0)
        dy = max(0.0, abs(y + 0.5 - 32.0) - 20.0)
        inside = max(0.0, min(1.0, (10.0 - math.hypot(dx, dy)) / 8.0))
        v = 255 * inside
        return (v, v, v, 255)
    p.fill(mask)
    return p


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: draw_console_pictures.py OUTDIR\n")
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for aspect, width in STRAP_ASPECTS:
        background = strap_background(width)
        rows = [None if y in LABEL_ROWS else background.encoded_row(y) for y in range(background.height)]
        for language in STRAP_LANGUAGES:
            name = "strap_%s_%s.png" % (language, aspect)
            strap(background, language, aspect).write_png(os.path.join(out, name), rows)
    home_icon().write_png(os.path.join(out, "home_icon.png"))
    banner().write_png(os.path.join(out, "banner.png"))
    banner_icon().write_png(os.path.join(out, "banner_icon.png"))
    cutout_mask().write_png(os.path.join(out, "cutoutmask.png"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
