#!/usr/bin/env python3
"""Writes the sample character: character.mqo (model), character.mqx (its bones and skin weights)
and character.json (its motions, by bone name).

Run from anywhere: python3 samples/make_character.py. Everything here is generated; nothing is copied.

One object, a figure of square tubes in document coordinates (y up, facing +z): a trunk, a head, two
arms and two legs. Eleven bones: hips (the root), spine, head, and an upper and a lower bone for
each limb. Each ring of a tube is weighted to one bone, or half and half where a limb bends, so
the joints bend smoothly. Faces are written with their corners clockwise when seen from outside,
the order the documents use for front faces.
"""
import json
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# name, parent, position (document space)
BONES = [
    ("hips", None, (0, 0, 0)),
    ("spine", "hips", (0, 30, 0)),
    ("head", "spine", (0, 60, 0)),
    ("upperarm_L", "spine", (12, 50, 0)),
    ("forearm_L", "upperarm_L", (37, 50, 0)),
    ("upperarm_R", "spine", (-12, 50, 0)),
    ("forearm_R", "upperarm_R", (-37, 50, 0)),
    ("thigh_L", "hips", (6, 0, 0)),
    ("shin_L", "thigh_L", (6, -25, 0)),
    ("thigh_R", "hips", (-6, 0, 0)),
    ("shin_R", "thigh_R", (-6, -25, 0)),
]

# Tubes: axis (0 x, 1 y), the two other coordinates of its centre line, half width, and rings as
# (coordinate along the axis, {bone: percent}).
HALF = {"hips": 50, "spine": 50}
TUBES = [
    (1, (0, 0), 12, [(0, {"hips": 100}), (20, HALF), (40, {"spine": 100}), (60, {"spine": 100})]),
    (1, (0, 0), 8, [(60, {"head": 100}), (80, {"head": 100})]),
]
for side, s in (("L", 1), ("R", -1)):
    TUBES.append((0, (50, 0), 5, [(s * 12, {"spine": 100}), (s * 25, {"upperarm_" + side: 100}),
                                  (s * 37, {"upperarm_" + side: 50, "forearm_" + side: 50}),
                                  (s * 50, {"forearm_" + side: 100}), (s * 62, {"forearm_" + side: 100})]))
    TUBES.append((1, (s * 6, 0), 5, [(0, {"hips": 50, "thigh_" + side: 50}), (-12, {"thigh_" + side: 100}),
                                     (-25, {"thigh_" + side: 50, "shin_" + side: 50}),
                                     (-38, {"shin_" + side: 100}), (-50, {"shin_" + side: 100})]))


def sub(a, b):
    return tuple(a[i] - b[i] for i in range(3))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return sum(a[i] * b[i] for i in range(3))


def clockwise_from_outside(corners, outward, vertices):
    """The corners in the order whose right-hand normal points inward."""
    a, b, c = (vertices[i] for i in corners[:3])
    return corners[::-1] if dot(cross(sub(b, a), sub(c, a)), outward) > 0 else corners


def point(axis, along, centre, u, v):
    """A point of a tube: `along` on its axis, offset (u, v) across it."""
    if axis == 0:
        return (along, centre[0] + u, centre[1] + v)
    return (centre[0] + u, along, centre[1] + v)


def make_mesh():
    vertices, weights, faces = [], [], []
    square = [(-1, -1), (1, -1), (1, 1), (-1, 1)]
    for axis, centre, half, rings in TUBES:
        first = len(vertices)
        for along, w in rings:
            for u, v in square:
                vertices.append(point(axis, along, centre, u * half, v * half))
                weights.append(w)
        for r in range(len(rings) - 1):
            mid = (rings[r][0] + rings[r + 1][0]) / 2
            for k in range(4):
                quad = [first + 4 * r + k, first + 4 * r + (k + 1) % 4, first + 4 * (r + 1) + (k + 1) % 4,
                        first + 4 * (r + 1) + k]
                corner = vertices[quad[0]]
                axis_point = point(axis, mid, centre, 0, 0)
                outward = sub(tuple((corner[i] + vertices[quad[1]][i]) / 2 for i in range(3)), axis_point)
                outward = tuple(0 if i == axis else outward[i] for i in range(3))
                faces.append(clockwise_from_outside(quad, outward, vertices))
        for r, sign in ((0, -1), (len(rings) - 1, 1)):
            cap = [first + 4 * r + k for k in range(4)]
            direction = 1 if rings[-1][0] > rings[0][0] else -1
            outward = tuple(sign * direction if i == axis else 0 for i in range(3))
            faces.append(clockwise_from_outside(cap, outward, vertices))
    return vertices, weights, faces


def fmt(x):
    return ("%.4f" % x).rstrip("0").rstrip(".") if x != int(x) else str(int(x))


def make_model():
    vertices, weights, faces = make_mesh()
    lines = ["Metasequoia Document", "Format Text Ver 1.1", "", 'IncludeXml "character.mqx"', "",
             "Scene {", "\tpos 0.0000 0.0000 1500.0000", "\tlookat 0.0000 0.0000 0.0000", "\thead -0.5236",
             "\tpich 0.3491", "\tortho 0", "\tzoom2 5.0000", "\tamb 0.250 0.250 0.250", "}", "Material 1 {",
             '\t"cloth" shader(3) col(0.300 0.550 0.850 1.000) dif(0.800) amb(0.600) emi(0.000) spc(0.000) '
             'power(5.00)', "}",
             'Object "body" {', "\tuid 1", "\tdepth 0", "\tfolding 0", "\tscale 1.000000 1.000000 1.000000",
             "\trotation 0.000000 0.000000 0.000000", "\ttranslation 0.000000 0.000000 0.000000",
             "\tvisible 15", "\tlocking 0", "\tshading 1", "\tfacet 59.5", "\tcolor 0.898 0.498 0.698",
             "\tcolor_type 0", "\tvertex %d {" % len(vertices)]
    lines += ["\t\t%s %s %s" % tuple(fmt(c) for c in v) for v in vertices]
    lines += ["\t}", "\tvertexattr {", "\t\tuid {"]
    lines += ["\t\t\t%d" % (i + 1) for i in range(len(vertices))]
    lines += ["\t\t}", "\t}", "\tface %d {" % len(faces)]
    lines += ["\t\t4 V(%s) M(0)" % " ".join(str(i) for i in f) for f in faces]
    lines += ["\t}", "}", "Eof"]
    with open(os.path.join(HERE, "character.mqo"), "w", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")

    ids = {name: i + 1 for i, (name, _, _) in enumerate(BONES)}
    xml = ["<?xml version='1.0' encoding='UTF-8'?>", "<MetasequoiaDocument>",
           "    <IncludedBy>character.mqo</IncludedBy>",
           '    <Plugin.56A31D20.71F282AB name="Bone">', '        <BoneSet2 normalize="1" skinning="0" config="std">']
    for name, parent, pos in BONES:
        attrs = 'id="%d" name="%s"' % (ids[name], name)
        if parent:
            attrs += ' parent="%d"' % ids[parent]
        attrs += ' pos="%s"' % ",".join(fmt(c) for c in pos)
        xml.append("            <Bone %s>" % attrs)
        weighted = [(i + 1, w[name]) for i, w in enumerate(weights) if name in w]
        if weighted:
            xml.append('                <W obj="1">')
            xml += ['                    <V v="%d" w="%s"/>' % (v, fmt(p)) for v, p in weighted]
            xml.append("                </W>")
        xml.append("            </Bone>")
    xml += ["        </BoneSet2>", '        <Obj id="1"/>', "    </Plugin.56A31D20.71F282AB>",
            "</MetasequoiaDocument>"]
    with open(os.path.join(HERE, "character.mqx"), "w", newline="\r\n") as f:
        f.write("\n".join(xml) + "\n")


def rest_offset(name):
    """The bone's place relative to its parent's: a joint's translation at rest (scale 1)."""
    bones = {n: (p, pos) for n, p, pos in BONES}
    parent, pos = bones[name]
    base = bones[parent][1] if parent else (0, 0, 0)
    return sub(pos, base)


def turn_keys(name, axis, degrees, ms_step=250):
    """Keys of a turn of a joint about one of its axes (0 x, 2 z): rotation quaternion, then the
    joint's own translation, which stays as at rest."""
    keys = []
    for k, deg in enumerate(degrees):
        t = math.radians(deg) / 2
        q = [0.0, 0.0, 0.0, math.cos(t)]
        q[axis] = math.sin(t)
        keys.append({"ms": k * ms_step, "v": [round(c, 6) for c in (*q, *rest_offset(name))]})
    # Interpolation 4 is LINEAR in the engine's curve codes.
    return {"target": name, "attr": 16, "keys": keys, "ips": [4] * len(keys)}


def make_animation():
    wave = [turn_keys("upperarm_L", 2, [0, 40, 70, 40, 0]), turn_keys("forearm_L", 2, [0, 30, 60, 30, 0])]
    walk = [turn_keys("thigh_L", 0, [0, 25, 0, -25, 0]), turn_keys("thigh_R", 0, [0, -25, 0, 25, 0]),
            turn_keys("shin_L", 0, [0, 0, 0, 30, 0]), turn_keys("shin_R", 0, [0, 30, 0, 0, 0])]
    doc = {"animations": [{"name": "wave", "chs": wave}, {"name": "walk", "chs": walk}]}
    with open(os.path.join(HERE, "character.json"), "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    make_model()
    make_animation()
