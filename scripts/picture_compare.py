#!/usr/bin/env python3
"""Compares two pictures of the same size pixel by pixel: binary PPM (P6) or 8-bit PNG.

    scripts/picture_compare.py A B [--tolerance N] [--max-share F] [--diff OUT.png]

A pixel differs when one of its colour channels differs by more than the tolerance (default 24
of 255). Prints the share of differing pixels among those drawn in either picture (not the
background colour of the first picture's corner); exit status 0 when that share is at most
max-share (default 0.03), 1 otherwise, 2 when the pictures cannot be compared.
"""

import argparse
import struct
import sys
import zlib


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise ValueError(f"{path}: not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + width * height * 3]
    return width, height, [tuple(pixels[i:i + 3]) for i in range(0, len(pixels), 3)]


def read_png(path, alpha=False):
    """(width, height, pixels): RGB tuples, or RGBA with alpha (255 where the PNG has none)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4, 0: 1, 4: 2}.get(colour)
    if depth != 8 or channels is None or interlace:
        raise ValueError(f"{path}: only 8-bit, non-interlaced grey or RGB(A) PNG")
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    pixels = []
    for line in rows:
        for x in range(width):
            px = line[x * channels:(x + 1) * channels]
            rgb = tuple(px[:3]) if channels >= 3 else (px[0], px[0], px[0])
            if alpha:
                rgb += (px[channels - 1] if channels in (2, 4) else 255,)
            pixels.append(rgb)
    return width, height, pixels


def read_picture(path):
    with open(path, "rb") as f:
        head = f.read(2)
    return read_ppm(path) if head == b"P6" else read_png(path)


def write_png(path, width, height, pixels):
    raw = b"".join(b"\x00" + bytes(v for px in pixels[y * width:(y + 1) * width] for v in px) for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def compare(a, b, tolerance):
    """(differing pixels, drawn pixels, difference picture)."""
    background = a[2][0]
    differing, drawn, picture = 0, 0, []
    for pa, pb in zip(a[2], b[2]):
        if pa != background or pb != background:
            drawn += 1
        if max(abs(x - y) for x, y in zip(pa, pb)) > tolerance:
            differing += 1
            picture.append((255, 0, 255))
        else:
            picture.append(tuple(v // 3 for v in pa))
    return differing, drawn, picture


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("a")
    parser.add_argument("b")
    parser.add_argument("--tolerance", type=int, default=24)
    parser.add_argument("--max-share", type=float, default=0.03)
    parser.add_argument("--diff")
    args = parser.parse_args()
    try:
        a, b = read_picture(args.a), read_picture(args.b)
    except (OSError, ValueError) as e:
        print(f"picture_compare: {e}")
        return 2
    if a[:2] != b[:2]:
        print(f"picture_compare: sizes differ: {a[0]}x{a[1]} and {b[0]}x{b[1]}")
        return 2
    differing, drawn, picture = compare(a, b, args.tolerance)
    if args.diff:
        write_png(args.diff, a[0], a[1], picture)
    share = differing / drawn if drawn else 0.0
    print(f"{differing} of {drawn} drawn pixels differ by more than {args.tolerance} ({share:.2%})")
    return 0 if drawn and share <= args.max_share else 1


if __name__ == "__main__":
    sys.exit(main())
