#!/usr/bin/env python3
"""Compares our pictures with the pictures the modeller saved in its documents.

    scripts/thumbnail_check.py [--cli build/bin/varnholt-cli] [--corpus ../shared/corpus]
                               [--out build/thumbnail-check] [--view-only]

A document may hold the modeller's own 128 x 128 picture (a `Thumbnail 128 128 24 rgb raw` chunk;
a .mqoz may hold a thumbnail.jpg instead) and the camera it was drawn from (the Scene chunk). For
every such document this renders ours from that camera at 128 x 128 (`render --camera document`)
and prints a table: the silhouettes' overlap (shared pixels over the pixels either covers) and the
mean colour difference (0-255, the mean of the three channels) over the pixels both cover. The
modeller's background is the commonest colour along the picture's border; its grid and axis lines
(a pixel or two wide) are taken out of its silhouette. For each
document it writes NAME.png into the output folder: the modeller's picture, ours over its
background, and the silhouettes (white both, red the modeller's only, blue ours only), side by side.

--view-only renders with --view (eye, target, field of view in the bundle's coordinates) instead of
--camera document, for a build that has no --camera: no bank, no parallel projection.
"""

import argparse
import io
import math
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from picture_compare import read_png, write_png  # noqa: E402

SIZE = 128


def chunk_lines(text, head):
    """The lines of the chunk that starts with `head`, or None."""
    m = re.search(r"^" + head + r"[^\n]*\{\s*\n(.*?)^\s*\}", text, re.S | re.M)
    return m.group(1) if m else None


def thumbnail_pixels(text):
    m = re.search(r"^Thumbnail\s+(\d+)\s+(\d+)\s+24\s+rgb\s+raw\s*\{(.*?)\}", text, re.S | re.M)
    if not m:
        return None
    width, height = int(m.group(1)), int(m.group(2))
    digits = re.sub(r"[^0-9A-Fa-f]", "", m.group(3))
    data = bytes.fromhex(digits[: width * height * 6])
    if (width, height) != (SIZE, SIZE) or len(data) != width * height * 3:
        return None
    return [tuple(data[i:i + 3]) for i in range(0, len(data), 3)]


def scene_camera(text):
    body = chunk_lines(text, "Scene")
    if body is None:
        return None
    values = {}
    for line in body.splitlines():
        t = line.split()
        if len(t) >= 2 and t[0] in ("pos", "lookat", "head", "pich", "bank", "ortho", "zoom2"):
            values[t[0]] = [float(v) for v in t[1:4]]
    return values


def document_text(path):
    """The document's text and, for a .mqoz, its thumbnail.jpg's bytes."""
    if path.suffix.lower() == ".mqoz":
        with zipfile.ZipFile(path) as z:
            names = z.namelist()
            mqo = next((n for n in names if n.lower().endswith(".mqo")), None)
            jpg = next((n for n in names if n.lower().endswith("thumbnail.jpg")), None)
            text = z.read(mqo).decode("cp932", "replace") if mqo else ""
            return text, z.read(jpg) if jpg else None
    return path.read_bytes().decode("cp932", "replace"), None


def view_words(camera):
    """--view for a build without --camera: the eye and target the document camera gives."""
    pos, lookat = camera.get("pos", [0, 0, 1500]), camera.get("lookat", [0, 0, 0])
    head, pich = camera.get("head", [-0.5236])[0], camera.get("pich", [0.5236])[0]
    zoom2 = camera.get("zoom2", [5.0])[0]
    if zoom2 <= 0 or pos[2] <= 0:
        return None

    def from_view(v):
        cp, sp = math.cos(pich), math.sin(pich)
        a = (v[0], cp * v[1] + sp * v[2], -sp * v[1] + cp * v[2])
        ch, sh = math.cos(head), math.sin(head)
        return (ch * a[0] - sh * a[2], a[1], sh * a[0] + ch * a[2])

    # That build's clip planes are fixed (0.25 to 10000): a far camera is scaled down with the model.
    scale = 0.1 if pos[2] > 5000 else 1.0
    eye = [(lookat[i] + e) * scale for i, e in enumerate(from_view((-pos[0], -pos[1], pos[2])))]
    target = [(lookat[i] + e) * scale for i, e in enumerate(from_view((-pos[0], -pos[1], 0.0)))]
    fov = math.degrees(2 * math.atan(1000 / (zoom2 * pos[2])))
    numbers = ",".join(f"{v:.6g}" for v in eye + target + [fov])
    return ["--view", numbers] + (["--scale", "0.1"] if scale != 1.0 else [])


def background_of(pixels):
    """The modeller's background: the commonest colour along the picture's border."""
    border = [pixels[i] for i in range(SIZE)] + [pixels[(SIZE - 1) * SIZE + i] for i in range(SIZE)]
    border += [pixels[y * SIZE] for y in range(SIZE)] + [pixels[y * SIZE + SIZE - 1] for y in range(SIZE)]
    counts = {}
    for p in border:
        key = tuple(v // 8 for v in p)
        counts[key] = counts.get(key, 0) + 1
    best = max(counts, key=counts.get)
    near = [p for p in border if tuple(v // 8 for v in p) == best]
    return tuple(sum(p[c] for p in near) // len(near) for c in range(3))


def opened(mask):
    """The mask without lines one or two pixels wide (the modeller's grid and axes): eroded, then
    dilated, by a 3 x 3 square."""
    def step(m, keep_all):
        out = [False] * len(m)
        for y in range(SIZE):
            for x in range(SIZE):
                around = [m[yy * SIZE + xx] for yy in range(max(0, y - 1), min(SIZE, y + 2))
                          for xx in range(max(0, x - 1), min(SIZE, x + 2))]
                out[y * SIZE + x] = all(around) if keep_all else any(around)
        return out
    return step(step(mask, True), False)


def compare(theirs, ours_rgba):
    bg = background_of(theirs)
    theirs_mask = opened([max(abs(a - b) for a, b in zip(t, bg)) > 16 for t in theirs])
    shared = either = 0
    difference = 0.0
    mask, ours_over = [], []
    for t, o, theirs_in in zip(theirs, ours_rgba, theirs_mask):
        ours_in = o[3] >= 128
        ours_over.append(tuple((o[c] * o[3] + bg[c] * (255 - o[3])) // 255 for c in range(3)))
        if theirs_in or ours_in:
            either += 1
        if theirs_in and ours_in:
            shared += 1
            difference += sum(abs(a - b) for a, b in zip(t, o[:3])) / 3
        mask.append((255, 255, 255) if theirs_in and ours_in else (220, 40, 40) if theirs_in else
                    (40, 80, 230) if ours_in else (0, 0, 0))
    overlap = shared / either if either else 1.0
    return overlap, (difference / shared if shared else float("nan")), ours_over, mask


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default="build/bin/varnholt-cli")
    parser.add_argument("--corpus", default="../shared/corpus")
    parser.add_argument("--out", default="build/thumbnail-check")
    parser.add_argument("--view-only", action="store_true")
    args = parser.parse_args()
    corpus, out = pathlib.Path(args.corpus), pathlib.Path(args.out)
    if not corpus.is_dir():
        print(f"no corpus at {corpus}: nothing compared")
        return 0
    out.mkdir(parents=True, exist_ok=True)
    rows = []
    for path in sorted(p for p in corpus.rglob("*") if p.suffix.lower() in (".mqo", ".mqoz")):
        try:
            text, jpeg = document_text(path)
        except (OSError, zipfile.BadZipFile) as e:
            rows.append((path, None, f"unreadable: {e}"))
            continue
        theirs = thumbnail_pixels(text)
        if theirs is None and jpeg is None:
            continue
        name = str(path.relative_to(corpus))
        if theirs is None:
            rows.append((name, None, "the picture is a JPEG, which this script cannot decode"))
            continue
        camera = scene_camera(text)
        words = ["--camera", "document"]
        if args.view_only:
            words = view_words(camera) if camera else None
            if words is None:
                rows.append((name, None, "no usable camera"))
                continue
        with tempfile.TemporaryDirectory() as scratch:
            picture = pathlib.Path(scratch) / "ours.png"
            run = subprocess.run([args.cli, "render", str(path), "-o", str(picture), "--size", str(SIZE)] + words,
                                 capture_output=True, text=True, timeout=600)
            if run.returncode != 0 or not picture.exists():
                rows.append((name, None, "render failed: " + run.stderr.strip().splitlines()[-1:][0]
                             if run.stderr.strip() else "render failed"))
                continue
            ours = read_png(str(picture), alpha=True)[2]
        overlap, difference, ours_over, mask = compare(theirs, ours)
        if not any(m != (0, 0, 0) and m != (40, 80, 230) for m in mask):
            rows.append((name, None, "the modeller's picture shows nothing (its camera neither)"))
            continue
        side = []
        for y in range(SIZE):
            for picture_row in (theirs, ours_over, mask):
                side.extend(picture_row[y * SIZE:(y + 1) * SIZE])
        flat = re.sub(r"[^A-Za-z0-9_.-]", "_", name)
        write_png(str(out / (flat + ".png")), SIZE * 3, SIZE, side)
        rows.append((name, (overlap, difference), ""))
    print(f"{'document':70} {'overlap':>8} {'colour':>7}")
    for name, figures, note in rows:
        if figures:
            print(f"{str(name):70} {figures[0]:8.3f} {figures[1]:7.1f}")
        else:
            print(f"{str(name):70} {'-':>8} {'-':>7}  {note}")
    print(f"side-by-side pictures (the modeller's, ours, the silhouettes) in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
