#!/usr/bin/env python3
"""Writes the sample robot: robot.mqo (model), robot.png (its texture), robot.json (animations).

Run from anywhere: python3 samples/make_robot.py. Everything here is generated; nothing is copied.

The model is in document coordinates (y up, the robot faces +z). Each part's "translation" is its
pivot relative to its parent's pivot; vertices are in model space. Boxes are written with their
corners clockwise when seen from outside, the order the documents use for front faces.
"""
import json
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 64


def write_png(path, width, height, pixels):
    """pixels: list of rows, each a list of (r, g, b, a)."""
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def make_texture():
    """64x64 atlas. Top left quarter: the face (red eye on the image's left, blue eye on its right,
    so a mirrored texture shows at once). Top right: the chest plate with a yellow lamp in its top
    left corner. Bottom half: grey plating with dark seams."""
    px = [[(150, 155, 165, 255)] * SIZE for _ in range(SIZE)]
    for y in range(SIZE):
        for x in range(SIZE):
            if y < 32 and x < 32:  # face
                c = (225, 225, 215, 255)
                if 8 <= y < 15 and 5 <= x < 13:
                    c = (220, 30, 30, 255)  # left eye: red
                if 8 <= y < 15 and 19 <= x < 27:
                    c = (30, 60, 230, 255)  # right eye: blue
                if 21 <= y < 25 and 8 <= x < 24:
                    c = (40, 40, 40, 255)  # mouth
                if x in (0, 31) or y in (0, 31):
                    c = (90, 90, 90, 255)
            elif y < 32:  # chest plate
                c = (60, 110, 190, 255)
                if 4 <= y < 11 and 36 <= x < 43:
                    c = (250, 220, 40, 255)  # lamp, top left of the plate
                if 18 <= y < 28 and 40 <= x < 60 and (y % 3 == 0):
                    c = (30, 60, 120, 255)  # vents
                if x in (32, 63) or y in (0, 31):
                    c = (40, 70, 130, 255)
            else:  # plating
                c = (165, 170, 180, 255)
                if x % 16 == 0 or y % 16 == 0:
                    c = (110, 115, 125, 255)
                if x % 16 == 3 and y % 16 == 3:
                    c = (90, 90, 95, 255)  # rivets
            px[y][x] = c
    write_png(os.path.join(HERE, "robot.png"), SIZE, SIZE, px)


# UV rectangles (u0, v0, u1, v1); v grows downwards in the image. Half a texel inside each region
# so filtering does not pick up the neighbouring one.
H = 0.5 / SIZE
UV_FACE = (0.0 + H, 0.0 + H, 0.5 - H, 0.5 - H)
UV_CHEST = (0.5 + H, 0.0 + H, 1.0 - H, 0.5 - H)
UV_PLATE = (0.0 + H, 0.5 + H, 1.0 - H, 1.0 - H)


def box(center, size, front_uv=UV_PLATE, other_uv=UV_PLATE, material=0):
    cx, cy, cz = center
    hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
    v = [
        (cx - hx, cy + hy, cz + hz), (cx - hx, cy - hy, cz + hz),
        (cx + hx, cy + hy, cz + hz), (cx + hx, cy - hy, cz + hz),
        (cx + hx, cy + hy, cz - hz), (cx + hx, cy - hy, cz - hz),
        (cx - hx, cy + hy, cz - hz), (cx - hx, cy - hy, cz - hz),
    ]
    # Corners in the order top left, top right, bottom right, bottom left as seen from outside.
    quads = [(0, 2, 3, 1, front_uv), (2, 4, 5, 3, other_uv), (4, 6, 7, 5, other_uv),
             (6, 0, 1, 7, other_uv), (6, 4, 2, 0, other_uv), (1, 3, 5, 7, other_uv)]
    faces = []
    for a, b, c, d, (u0, v0, u1, v1) in quads:
        faces.append((material, (a, b, c, d), [(u0, v0), (u1, v0), (u1, v1), (u0, v1)]))
    return v, faces


def hexagon_plate(center, radius, thickness, material):
    """A hexagonal plate facing +z: two six-cornered faces and six side quads."""
    cx, cy, cz = center
    front, back = [], []
    for k in range(6):
        a = math.radians(90 - 60 * k)  # clockwise from the top when seen from the front
        x, y = cx + radius * math.cos(a), cy + radius * math.sin(a)
        front.append((x, y, cz + thickness / 2))
        back.append((x, y, cz - thickness / 2))
    v = front + back
    faces = []
    uv = [(0.5 + 0.5 * math.cos(math.radians(90 - 60 * k)), 0.5 - 0.5 * math.sin(math.radians(90 - 60 * k)))
          for k in range(6)]
    faces.append((material, tuple(range(6)), uv))  # front, clockwise from the front
    faces.append((material, tuple(6 + k for k in reversed(range(6))), list(reversed(uv))))  # back
    for k in range(6):
        n = (k + 1) % 6
        faces.append((material, (k, 6 + k, 6 + n, n), [(0, 0), (1, 0), (1, 1), (0, 1)]))
    return v, faces


def flag(origin, width, height, material):
    """A single quad facing +z (one face only: the double-sided material shows its back too)."""
    x, y, z = origin
    v = [(x, y + height, z), (x + width, y + height, z), (x + width, y, z), (x, y, z)]
    return v, [(material, (0, 1, 2, 3), [(0, 0), (1, 0), (1, 1), (0, 1)])]


# name, depth, absolute pivot, geometry, shading (0 flat, 1 smooth)
PARTS = [
    ("body", 0, (0, 60, 0), box((0, 110, 0), (80, 100, 50), front_uv=UV_CHEST), 0),
    ("head", 1, (0, 160, 0), box((0, 188, 0), (56, 50, 50), front_uv=UV_FACE), 0),
    ("antenna", 2, (10, 213, 0), flag((10, 213, 0), 22, 30, 1), 0),
    ("arm_L", 1, (52, 150, 0), box((52, 120, 0), (20, 70, 22), material=1), 0),
    ("hand_L", 2, (52, 85, 0), box((52, 72, 0), (26, 26, 26)), 0),
    ("arm_R", 1, (-52, 150, 0), box((-52, 120, 0), (20, 70, 22), material=1), 0),
    ("hand_R", 2, (-52, 85, 0), box((-52, 72, 0), (26, 26, 26)), 0),
    ("leg_L", 1, (20, 60, 0), box((20, 30, 0), (26, 60, 30), material=1), 0),
    ("leg_R", 1, (-20, 60, 0), box((-20, 30, 0), (26, 60, 30), material=1), 0),
    ("emblem", 1, (0, 120, 25), hexagon_plate((0, 120, 27), 14, 4, 1), 1),
]


def fmt(x):
    s = "%.4f" % x
    return "0.0000" if s == "-0.0000" else s


def make_model():
    lines = ["Metasequoia Document", "Format Text Ver 1.0", "", "Scene {",
             "\tpos 0.0000 0.0000 1500.0000", "\tlookat 0.0000 0.0000 0.0000", "\thead -0.5236",
             "\tpich 0.5236", "\tortho 0", "\tzoom2 5.0000", "\tamb 0.250 0.250 0.250",
             "\tdirlights 1 {", "\t\tlight {", "\t\t\tdir 0.408 0.408 0.816", "\t\t\tcolor 1.000 1.000 1.000",
             "\t\t}", "\t}", "}", "Material 2 {",
             '\t"metal" shader(3) col(1.000 1.000 1.000 1.000) dif(0.800) amb(0.600) emi(0.000) spc(0.000) '
             'power(5.00) tex("robot.png")',
             '\t"joint" shader(3) dbls(1) col(0.950 0.450 0.100 1.000) dif(0.800) amb(0.400) emi(0.050) '
             'spc(0.200) power(10.00)',
             "}"]
    pivots = {}
    parents = []
    for name, depth, pivot, (verts, faces), shading in PARTS:
        # The parent is the last part before this one that is one level up.
        parent = next((p for p in reversed(parents) if p[1] == depth - 1), None) if depth > 0 else None
        ppivot = pivots[parent[0]] if parent else (0, 0, 0)
        rel = tuple(pivot[i] - ppivot[i] for i in range(3))
        pivots[name] = pivot
        parents.append((name, depth))
        lines += ['Object "%s" {' % name, "\tdepth %d" % depth, "\tfolding 0", "\tscale 1.000000 1.000000 1.000000",
                  "\trotation 0.000000 0.000000 0.000000",
                  "\ttranslation %s %s %s" % tuple(fmt(c) for c in rel), "\tvisible 15", "\tlocking 0",
                  "\tshading %d" % shading, "\tfacet 59.5", "\tcolor 0.898 0.498 0.698", "\tcolor_type 0",
                  "\tvertex %d {" % len(verts)]
        lines += ["\t\t%s %s %s" % tuple(fmt(c) for c in v) for v in verts]
        lines += ["\t}", "\tface %d {" % len(faces)]
        for material, idx, uv in faces:
            lines.append("\t\t%d V(%s) M(%d) UV(%s)" % (len(idx), " ".join(str(i) for i in idx), material,
                                                       " ".join("%.5f %.5f" % t for t in uv)))
        lines += ["\t}", "}"]
    lines.append("Eof")
    with open(os.path.join(HERE, "robot.mqo"), "w", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")
    return pivots


def swing_keys(pivot, degrees, ms_step=500):
    """Keys of a rotation about the x axis through `pivot` (engine space = document space at
    scale 1): rotation quaternion, then the translation that keeps the pivot in place."""
    keys = []
    for k, deg in enumerate(degrees):
        t = math.radians(deg)
        q = (math.sin(t / 2), 0.0, 0.0, math.cos(t / 2))
        px, py, pz = pivot
        ry, rz = py * math.cos(t) - pz * math.sin(t), py * math.sin(t) + pz * math.cos(t)
        keys.append({"ms": k * ms_step, "v": [round(c, 6) for c in (*q, 0.0, py - ry, pz - rz)]})
    return keys


def make_animation(pivots):
    swing = [0, 25, 0, -25, 0]
    chs = []
    for name, sign in (("leg_L", 1), ("leg_R", -1)):
        keys = swing_keys(pivots[name], [sign * d for d in swing])
        # Interpolation 4 is LINEAR in the engine's curve codes.
        chs.append({"target": name, "attr": 16, "keys": keys, "ips": [4] * len(keys)})
    doc = {"animations": [{"name": "walk", "chs": chs}]}
    with open(os.path.join(HERE, "robot.json"), "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    make_texture()
    make_animation(make_model())
