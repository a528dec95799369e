#!/usr/bin/env python3
"""Draws the pictures of the default data's first song.

    draw_first_song.py video OUT.rgb    the coach's frames, raw RGB24
    draw_first_song.py pictos OUTDIR    picto_<move>.png, 64 x 64 RGBA
    draw_first_song.py coach OUT.png    the coach's picture, 128 x 128 RGBA

The coach is a stick figure on a 160 x 90 stage, 25 frames a second for the
song's 16 seconds (32 beats at 120 beats per minute). It dances the moves of
the song's timeline on their beats: a raised arm swinging side to side
("wave", beats 4 to 12), both arms pumping up and down ("pump", beats 12 to
20) and a fist thrown forward ("punch", beats 20 to 28; the last one the gold
move, danced in gold). Outside the moves it stands with its arms down,
bobbing on the beat. ffmpeg encodes the frames as VP8; the pictograms show
each move's arm pose; the coach's picture (the results page shows the
winner's coach) has him cheering, both arms up, on the stage's colour in a
gold frame. Needs nothing but the interpreter.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from draw_console_pictures import Picture  # noqa: E402

WIDTH, HEIGHT, FPS, SECONDS, BPM = 160, 90, 25, 16, 120
# Move, first beat, last beat (exclusive); the timeline source says the same.
MOVES = [("wave", 4, 12), ("pump", 12, 20), ("punch", 20, 28)]
GOLD_FROM = 24
BACKGROUND = {None: (30, 30, 60), "wave": (40, 70, 120), "pump": (40, 110, 70), "punch": (120, 50, 50)}
FIGURE = (240, 240, 240)
GOLD = (250, 200, 40)


def move_at(beat):
    for name, first, last in MOVES:
        if first <= beat < last:
            return name
    return None


def arms(move, beat):
    """Angles (degrees, 0 = straight down, 90 = out to the side, 180 = up)
    and lengths of the left and right arm."""
    phase = math.sin(2 * math.pi * beat)
    if move == "wave":
        return (20, 1.0), (135 + 35 * phase, 1.0)
    if move == "pump":
        lift = 90 + 70 * phase
        return (lift, 1.0), (lift, 1.0)
    if move == "punch":
        reach = 0.6 + 0.4 * math.sin(math.pi * beat)
        return (20, 1.0), (90, reach * 1.6)
    return (15, 1.0), (15, 1.0)


class Canvas:
    def __init__(self, width, height, colour):
        self.width, self.height = width, height
        self.rgb = bytearray(bytes(colour) * (width * height))

    def dot(self, x, y, r, colour):
        for dy in range(-r, r + 1):
            for dx in range(-r, r + 1):
                px, py = int(x) + dx, int(y) + dy
                if dx * dx + dy * dy <= r * r and 0 <= px < self.width and 0 <= py < self.height:
                    i = (py * self.width + px) * 3
                    self.rgb[i:i + 3] = bytes(colour)

    def line(self, x0, y0, x1, y1, r, colour):
        steps = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for s in range(steps + 1):
            t = s / steps
            self.dot(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, r, colour)

    def ring(self, x, y, r, colour):
        for a in range(0, 360, 6):
            self.dot(x + r * math.cos(math.radians(a)), y + r * math.sin(math.radians(a)), 1, colour)


def figure(canvas, cx, top, scale, left, right, colour):
    """A stick figure: head, body, legs and the two arms."""
    head = 7 * scale
    neck = top + 2 * head
    hip = neck + 22 * scale
    canvas.ring(cx, top + head, head, colour)
    canvas.line(cx, neck, cx, hip, max(1, scale), colour)
    canvas.line(cx, hip, cx - 9 * scale, hip + 20 * scale, max(1, scale), colour)
    canvas.line(cx, hip, cx + 9 * scale, hip + 20 * scale, max(1, scale), colour)
    shoulder = neck + 3 * scale
    for side, (angle, length) in ((-1, left), (1, right)):
        a = math.radians(angle)
        reach = 18 * scale * length
        canvas.line(cx, shoulder, cx + side * reach * math.sin(a), shoulder + reach * math.cos(a), max(1, scale),
                    colour)


def video(path):
    with open(path, "wb") as out:
        for f in range(FPS * SECONDS):
            beat = f * BPM / 60.0 / FPS
            move = move_at(beat)
            canvas = Canvas(WIDTH, HEIGHT, BACKGROUND[move])
            # A beat light in the corner: on for the first quarter of each beat.
            if beat % 1.0 < 0.25:
                canvas.dot(8, 8, 4, (255, 255, 120))
            bob = 2 if move is None and beat % 1.0 < 0.5 else 0
            colour = GOLD if move == "punch" and beat >= GOLD_FROM else FIGURE
            left, right = arms(move, beat)
            figure(canvas, WIDTH // 2, 8 + bob, 1, left, right, colour)
            out.write(canvas.rgb)


def pictos(outdir):
    os.makedirs(outdir, exist_ok=True)
    poses = {"wave": ((20, 1.0), (150, 1.0)), "pump": ((160, 1.0), (160, 1.0)), "punch": ((20, 1.0), (90, 1.6))}
    for name, (left, right) in poses.items():
        canvas = Canvas(64, 64, (0, 0, 0))
        figure(canvas, 32, 2, 1, left, right, GOLD if name == "punch" else FIGURE)
        picture = Picture(64, 64, (0, 0, 0, 0))
        for i in range(64 * 64):
            rgb = canvas.rgb[i * 3:i * 3 + 3]
            if any(rgb):
                picture.pixels[i] = list(rgb) + [255]
        picture.write_png(os.path.join(outdir, "picto_%s.png" % name))


def coach(path):
    size = 128
    canvas = Canvas(size, size, GOLD)
    for y in range(4, size - 4):
        for x in range(4, size - 4):
            i = (y * size + x) * 3
            canvas.rgb[i:i + 3] = bytes(BACKGROUND[None])
    figure(canvas, size // 2, 6, 2, (155, 1.0), (155, 1.0), FIGURE)
    picture = Picture(size, size, (0, 0, 0, 255))
    for i in range(size * size):
        picture.pixels[i] = list(canvas.rgb[i * 3:i * 3 + 3]) + [255]
    picture.write_png(path)


if __name__ == "__main__":
    modes = {"video": video, "pictos": pictos, "coach": coach}
    if len(sys.argv) != 3 or sys.argv[1] not in modes:
        sys.exit(__doc__)
    modes[sys.argv[1]](sys.argv[2])
