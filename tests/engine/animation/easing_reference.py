#!/usr/bin/env python3
"""Reference values of the 29 easing curves, computed in single precision
the way the engine does: powers, sines and cosines in double and rounded to
single, everything else single. Prints "<type> <t> <value>" for b = 0.5,
c = 2, d = 1 at t = 0, 0.25, 0.5, 0.75 and 1."""
import math
import struct


def f(x):
    return struct.unpack('f', struct.pack('f', x))[0]


PI, HALF_PI, TWO_PI = f(math.pi), f(math.pi / 2), f(2 * math.pi)


def mul(*xs):
    r = xs[0]
    for x in xs[1:]:
        r = f(r * x)
    return r


def add(a, b):
    return f(a + b)


def sub(a, b):
    return f(a - b)


def div(a, b):
    return f(a / b)


def pw(x, n):
    return f(math.pow(x, n))


def linear(t, b, c, d): return add(div(mul(c, t), d), b)
def step(t, b, c, d): return b
def quad_in(t, b, c, d): t = div(t, d); return add(mul(c, pw(t, 2)), b)
def quad_out(t, b, c, d): t = div(t, d); return add(mul(-c, t, sub(t, f(2))), b)


def quad_in_out(t, b, c, d):
    t = div(t, div(d, f(2)))
    if t < 1:
        return add(mul(div(c, f(2)), pw(t, 2)), b)
    t = sub(t, f(1))
    return add(mul(div(-c, f(2)), sub(mul(t, sub(t, f(2))), f(1))), b)


def poly_in(n):
    return lambda t, b, c, d: add(mul(c, pw(div(t, d), n)), b)


def poly_out(n, sign):
    def g(t, b, c, d):
        t = sub(div(t, d), f(1))
        if sign > 0:
            return add(mul(c, add(pw(t, n), f(1))), b)
        return add(mul(-c, sub(pw(t, n), f(1))), b)
    return g


def poly_in_out(n, sign, double_first=False):
    def g(t, b, c, d):
        t = mul(f(2), div(t, d)) if double_first else div(t, div(d, f(2)))
        if t < 1:
            return add(mul(div(c, f(2)), pw(t, n)), b)
        t = sub(t, f(2))
        if sign > 0:
            return add(mul(div(c, f(2)), add(pw(t, n), f(2))), b)
        return add(mul(div(-c, f(2)), sub(pw(t, n), f(2))), b)
    return g


def bounce_out(t, b, c, d):
    t = div(t, d)
    k = f(7.5625)
    if t < f(1 / 2.75):
        return add(mul(c, mul(k, t, t)), b)
    for limit, shift, top in ((2 / 2.75, 1.5 / 2.75, 0.75), (2.5 / 2.75, 2.25 / 2.75, 0.9375)):
        if t < f(limit):
            t = sub(t, f(shift))
            return add(mul(c, add(mul(k, t, t), f(top))), b)
    t = sub(t, f(2.625 / 2.75))
    return add(mul(c, add(mul(k, t, t), f(0.984375))), b)


def bounce_in(t, b, c, d): return add(sub(c, bounce_out(sub(d, t), f(0), c, d)), b)


def bounce_in_out(t, b, c, d):
    if t < div(d, f(2)):
        return add(mul(bounce_in(mul(t, f(2)), f(0), c, d), f(0.5)), b)
    return add(add(mul(bounce_out(sub(mul(t, f(2)), d), f(0), c, d), f(0.5)), mul(c, f(0.5))), b)


def sn(x): return f(math.sin(x))
def cs(x): return f(math.cos(x))


def elastic_in(t, b, c, d):
    if t == 0: return b
    t = div(t, d)
    if t == 1: return add(b, c)
    p = mul(f(0.3), d); s = mul(p, f(0.25)); t = sub(t, f(1))
    return add(mul(-mul(c, pw(f(2), mul(f(10), t))), sn(div(mul(sub(mul(t, d), s), TWO_PI), p))), b)


def elastic_out(t, b, c, d):
    if t == 0: return b
    t = div(t, d)
    if t == 1: return add(b, c)
    p = mul(f(0.3), d); s = mul(p, f(0.25))
    return add(add(mul(c, pw(f(2), mul(f(-10), t)), sn(div(mul(sub(mul(t, d), s), TWO_PI), p))), c), b)


def elastic_in_out(t, b, c, d):
    if t == 0: return b
    t = mul(f(2), div(t, d))
    if t == 2: return add(b, c)
    p = mul(f(1.5), mul(f(0.3), d)); s = mul(p, f(0.25)); t = sub(t, f(1))
    wave = sn(div(mul(sub(mul(t, d), s), TWO_PI), p))
    if t < 0:
        return add(mul(f(-0.5), mul(c, pw(f(2), mul(f(10), t)), wave)), b)
    return add(add(mul(c, pw(f(2), mul(f(-10), t)), wave, f(0.5)), c), b)


def sine_in(t, b, c, d): return add(add(mul(-c, cs(mul(div(t, d), HALF_PI))), c), b)
def sine_out(t, b, c, d): return add(mul(c, sn(mul(div(t, d), HALF_PI))), b)
def sine_in_out(t, b, c, d): return add(mul(div(-c, f(2)), sub(cs(div(mul(PI, t), d)), f(1))), b)


def back_in(t, b, c, d):
    t = div(t, d)
    return add(mul(c, pw(t, 2), sub(mul(f(2.70158), t), f(1.70158))), b)


def back_out(t, b, c, d):
    t = sub(div(t, d), f(1))
    return add(mul(c, add(mul(pw(t, 2), add(mul(f(2.70158), t), f(1.70158))), f(1))), b)


def back_in_out(t, b, c, d):
    s = f(1.70158 * 1.525); s1 = f(s + 1)
    t = div(t, div(d, f(2)))
    if t < 1:
        return add(mul(div(c, f(2)), mul(pw(t, 2), sub(mul(s1, t), s))), b)
    t = sub(t, f(2))
    return add(mul(div(c, f(2)), add(mul(pw(t, 2), add(mul(s1, t), s)), f(2))), b)


def sq(x): return f(math.sqrt(x))
def circ_in(t, b, c, d): t = div(t, d); return add(mul(-c, sub(sq(sub(f(1), mul(t, t))), f(1))), b)
def circ_out(t, b, c, d): t = sub(div(t, d), f(1)); return add(mul(c, sq(sub(f(1), mul(t, t)))), b)


def circ_in_out(t, b, c, d):
    t = mul(f(2), div(t, d))
    if t < 1:
        return add(mul(div(-c, f(2)), sub(sq(sub(f(1), mul(t, t))), f(1))), b)
    t = sub(t, f(2))
    return add(mul(div(c, f(2)), add(sq(sub(f(1), mul(t, t))), f(1))), b)


CURVES = [linear, step, quad_in, quad_out, quad_in_out,
          poly_in(3), poly_out(3, 1), poly_in_out(3, 1),
          poly_in(4), poly_out(4, -1), poly_in_out(4, -1),
          poly_in(5), poly_out(5, 1), poly_in_out(5, 1, True),
          bounce_in, bounce_out, bounce_in_out,
          elastic_in, elastic_out, elastic_in_out,
          sine_in, sine_out, sine_in_out,
          back_in, back_out, back_in_out,
          circ_in, circ_out, circ_in_out]

for number, curve in enumerate(CURVES):
    for t in (0.0, 0.25, 0.5, 0.75, 1.0):
        print(number, t, repr(curve(f(t), f(0.5), f(2.0), f(1.0))))
