#!/usr/bin/env python3
"""Designs the bundled circuit samples/genets.circuit (an invented club circuit).

The layout is a list of straights and constant-radius turns driven anticlockwise; two of
the straights are solved so that the loop closes. The speed at each point follows from
the radius (lateral grip), then from the acceleration and braking limits, forwards and
backwards around the loop. Points every few metres, degrees with 7 decimals.

    python3 tools/kartivo-gps-sim/design-circuit.py > samples/genets.circuit
"""
import math

ORIGIN = (46.842150, 0.553420)   # first point: on the main straight, heading east
ALTITUDE = 118.0
R_EARTH = 6378137.0
LATERAL = 12.0      # m/s^2 of grip in a turn
ACCEL = 3.2         # m/s^2 of drive
BRAKE = 8.5         # m/s^2 of braking
VMAX = 130 / 3.6
STEP = 4.0          # metres between points at most
LINE_WIDTH = 24.0

# ('S', metres) straight; ('L' or 'R', radius, degrees) turn. 'A' and 'B' are solved.
LAYOUT = [
    ('S', 240),            # main straight after the line
    ('L', 14, 165),        # hairpin 1
    ('S', 'A'),            # back straight
    ('R', 55, 75),         # fast right sweeper
    ('S', 110),
    ('L', 30, 90),         # left, left over the top
    ('L', 22, 90),
    ('R', 32, 55),         # esses
    ('L', 32, 55),
    ('S', 'B'),
    ('L', 18, 90),         # hairpin 2 onto the main straight
    ('S', 150),            # main straight before the line
]


def walk(lengths):
    """Points (x, y, radius) every STEP metres for the layout with the given unknowns."""
    x = y = 0.0
    heading = 0.0   # radians, 0 = east, anticlockwise positive
    pts = [(x, y, math.inf)]
    for item in LAYOUT:
        if item[0] == 'S':
            length = lengths[item[1]] if isinstance(item[1], str) else item[1]
            n = max(1, math.ceil(length / (STEP * 2.5)))
            for i in range(1, n + 1):
                d = length * i / n
                pts.append((x + d * math.cos(heading), y + d * math.sin(heading), math.inf))
            x += length * math.cos(heading)
            y += length * math.sin(heading)
        else:
            side, radius, degrees = item
            sign = 1 if side == 'L' else -1
            cx = x - sign * radius * math.sin(heading)
            cy = y + sign * radius * math.cos(heading)
            arc = math.radians(degrees)
            n = max(2, math.ceil(radius * arc / STEP))
            start = heading - sign * math.pi / 2
            for i in range(1, n + 1):
                a = start + sign * arc * i / n
                pts.append((cx + radius * math.cos(a), cy + radius * math.sin(a), radius))
            heading += sign * arc
            x, y = pts[-1][0], pts[-1][1]
    return pts


def closure(lengths):
    p = walk(lengths)[-1]
    return p[0], p[1]


def solve():
    # The end point is affine in the two unknown lengths: solve from three probes.
    base = {'A': 100.0, 'B': 100.0}
    x0, y0 = closure(base)
    xa, ya = closure({'A': 101.0, 'B': 100.0})
    xb, yb = closure({'A': 100.0, 'B': 101.0})
    m = [[xa - x0, xb - x0], [ya - y0, yb - y0]]
    det = m[0][0] * m[1][1] - m[0][1] * m[1][0]
    da = (-x0 * m[1][1] + y0 * m[0][1]) / det
    db = (-y0 * m[0][0] + x0 * m[1][0]) / det
    return {'A': 100.0 + da, 'B': 100.0 + db}


def main():
    lengths = solve()
    assert lengths['A'] > 20 and lengths['B'] > 20, lengths
    pts = walk(lengths)[:-1]   # the last point is the first one again
    n = len(pts)
    seg = [math.dist(pts[i][:2], pts[(i + 1) % n][:2]) for i in range(n)]
    v = [min(VMAX, math.sqrt(LATERAL * r)) if r != math.inf else VMAX for (_, _, r) in pts]
    for _ in range(3):   # around the loop both ways until it settles
        for i in range(1, 2 * n):
            a, b = (i - 1) % n, i % n
            v[b] = min(v[b], math.sqrt(v[a] ** 2 + 2 * ACCEL * seg[a]))
        for i in range(2 * n, 0, -1):
            a, b = (i - 1) % n, i % n
            v[a] = min(v[a], math.sqrt(v[b] ** 2 + 2 * BRAKE * seg[a]))

    lat0, lon0 = ORIGIN
    k_lat = R_EARTH * math.pi / 180
    k_lon = k_lat * math.cos(math.radians(lat0))

    def geo(x, y):
        return lat0 + y / k_lat, lon0 + x / k_lon

    total = sum(seg)
    lap = sum(2 * seg[i] / (v[i] + v[(i + 1) % n]) for i in range(n))
    print('# Circuit des Genets: an invented club circuit in the fields of the Vienne, France.')
    print('# Main straight west to east with the start line across it, then anticlockwise: a')
    print('# hairpin, the back straight, a fast right sweeper, two lefts over the top, esses,')
    print('# the west straight and a left onto the main straight.')
    print('# Made by tools/kartivo-gps-sim/design-circuit.py.')
    print('# Length %.0f m, %d points, a lap in about %.1f s at the listed speeds.' % (total, n, lap))
    print('name;Circuit des Genets')
    print('altitude;%.1f' % ALTITUDE)
    half = LINE_WIDTH / 2
    a = geo(0, half)
    b = geo(0, -half)
    print('start;%.7f;%.7f;%.7f;%.7f' % (a[0], a[1], b[0], b[1]))
    print('# latitude;longitude;speed km/h')
    for (x, y, _), speed in zip(pts, v):
        la, lo = geo(x, y)
        print('%.7f;%.7f;%.1f' % (la, lo, speed * 3.6))


main()
