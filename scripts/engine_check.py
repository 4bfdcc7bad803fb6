#!/usr/bin/env python3
"""Loads what varnholt-cli writes with the gameplay3d engine itself.

Converts every model of the corpus (and the sample robot) with each option set into a scratch
folder of its own (never the model's folder, as a user saving elsewhere or an asset pipeline
does), runs the engine's loader (engine-load, built from the engine's own sources) on each bundle
and prints a table: model, options, result, the engine's message. Every run also draws one frame,
so a warning the first draw prints (a uniform the compiled shader lacks) fails it too. Then the
engine's frame of every model whose textures all exist, converted with the default options, is
compared with our engine view from the same camera. Then a summary. Exit status 0
when every run loaded, or stopped only on a texture the conversion had warned about: a texture
found nowhere (in any option set), or, with --textures keep, a name written as the document gives
it that the engine cannot load (.bmp/.jpg, or a file not beside the .material: by design); 1
otherwise.

    scripts/engine_check.py BUILD_DIR [--engine DIR] [--corpus DIR] [-j N] [--only SUBSTRING]

The engine folder holds build.sh and run.sh; build.sh runs first when the loader is not built.
"""

import argparse
import concurrent.futures
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys

REPO = pathlib.Path(__file__).resolve().parent.parent

OPTION_SETS = [
    ("default", []),
    ("--no-mirror", ["--no-mirror"]),
    ("--double-sided --split fan", ["--double-sided", "--split", "fan"]),
    ("--textures keep", ["--textures", "keep"]),
]
ROBOT_ONLY_SETS = [("--animations", ["--animations"])]

# Warnings of the conversion that say the engine will stop on a texture unless the game supplies it.
TEXTURE_WARNINGS = {
    "texture-not-found",
    "texture-unreadable",
    "texture-format",
    "texture-absolute-path",
    "texture-not-beside",
    "texture-not-written",
}
# Of those, the ones that say the texture could not be had at all: with them a model may stop in
# any option set. Every other texture warning only comes with --textures keep, where the names are
# written as the document gives them (a .bmp or .jpg, or a file not beside the .material) on purpose.
TEXTURE_MISSING_WARNINGS = {"texture-not-found", "texture-unreadable", "texture-not-written"}
KEEP_LABEL = "--textures keep"


def engine_build_dir():
    base = os.environ.get("ENGINE_BUILD")
    if base:
        return pathlib.Path(base)
    cache = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.environ["HOME"], ".cache")
    return pathlib.Path(cache) / "gameplay-engine"


def ensure_engine(engine_dir):
    loader = engine_build_dir() / "engine-load"
    if loader.exists():
        return True
    print(f"engine-check: building the engine's loader ({engine_dir / 'build.sh'}); this takes 15-25 minutes once",
          flush=True)
    return subprocess.call([str(engine_dir / "build.sh")]) == 0 and loader.exists()


def models_of(corpus):
    found = []
    for kind in ("mqo", "mqoz", "mqx"):  # mqx: documents with their bones
        root = corpus / kind
        if root.is_dir():
            found += [p for p in root.rglob("*") if p.is_file() and p.suffix.lower() in (".mqo", ".mqoz")]
    return sorted(found, key=lambda p: str(p.relative_to(corpus)))


def start_display():
    """A private Xvfb for all runs (run.sh would start one per run); returns (process, DISPLAY)."""
    if shutil.which("Xvfb") is None:
        return None, None
    read_end, write_end = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                break
            number += chunk
    if not number.strip():
        proc.kill()
        return None, None
    return proc, ":" + number.decode().strip()


def engine_message(output, rc):
    """The line of the engine's output that says why it did not load cleanly ("" when it did)."""
    if rc == 0:
        return ""
    lines = [l.strip() for l in output.splitlines() if l.strip()]
    for pattern in (r"GP_ERROR|Assertion|assert", r"GP_WARN|^WARN|warning", r"^engine-load: (?!note)", r"."):
        for line in lines:
            if re.search(pattern, line):
                return line
    return f"exit status {rc}"


def run_one(job, cli, run_sh, display, scratch):
    model, label, options, index = job
    out_dir = scratch / label.replace(" ", "_").replace("-", "") / f"{index:02d}-{model.stem}"
    shutil.rmtree(out_dir, ignore_errors=True)
    out_dir.mkdir(parents=True)
    bundle = out_dir / (model.stem + ".gpb")
    report = out_dir / "report.json"
    converted = subprocess.run([str(cli), "convert", str(model), "-o", str(bundle), "--report", str(report)] + options,
                               capture_output=True, text=True, errors="replace")
    warnings = []
    if report.exists():
        try:
            for f in json.loads(report.read_text(errors="replace"))["files"]:
                warnings += f.get("diagnostics", [])
        except (ValueError, KeyError):
            pass
    texture_warnings = [w for w in warnings if w.get("kind") in TEXTURE_WARNINGS]
    if converted.returncode != 0 or not bundle.exists():
        last = (converted.stderr.strip().splitlines() or [f"exit status {converted.returncode}"])[-1]
        return dict(model=model, options=label, result="NOT CONVERTED", message=last, warnings=texture_warnings,
                    failed=True)
    env = dict(os.environ, ENGINE_LOAD_DRAW="1")
    if display:
        env["DISPLAY"] = display
    env.setdefault("TIMEOUT", "120")
    for attempt in range(3):
        loaded = subprocess.run([str(run_sh), str(bundle)], capture_output=True, text=True, errors="replace", env=env)
        output = loaded.stdout + "\n" + loaded.stderr
        # The engine's platform layer asserts when its X connection fails under load: not the bundle.
        if "gameplay-main-linux.cpp" not in output:
            break
    rc = loaded.returncode
    message = engine_message(output, rc)
    names = {0: "loaded", 1: "warning", 124: "timeout", 134: "stopped", 139: "crashed"}
    result = names.get(rc, f"exit {rc}")
    failed = rc != 0
    stop = None  # why a stop on a texture is no failure: "missing" or "kept"
    if failed and re.search(r"[Tt]exture|image file", message):
        if any(w.get("kind") in TEXTURE_MISSING_WARNINGS for w in texture_warnings):
            stop, result = "missing", result + " (texture found nowhere)"
        elif label == KEEP_LABEL and texture_warnings:
            stop, result = "kept", result + " (kept name, by design)"
        failed = stop is None
    return dict(model=model, options=label, result=result, message=message, warnings=texture_warnings,
                failed=failed, loaded=rc == 0, stop=stop, bundle=bundle)


def camera_for(report_path):
    """A view of the whole model from the front, above and to the side, from its report's bounds (None
    for a model with nothing to draw)."""
    import math
    stats = json.loads(pathlib.Path(report_path).read_text(errors="replace"))["files"][0]["statistics"]
    if not stats.get("bounds"):
        return None  # nothing to draw
    lo, hi = stats["bounds"]["min"], stats["bounds"]["max"]
    centre = [(a + b) / 2 for a, b in zip(lo, hi)]
    radius = max(1e-3, math.dist(lo, hi) / 2)
    distance = radius / math.sin(math.radians(22.5)) * 1.05
    direction = [0.35, 0.45, 0.82]
    eye = [c + d * distance for c, d in zip(centre, direction)]
    return ",".join(f"{v:.4f}" for v in eye + centre + [45.0])


def compare_pictures(results, cli, run_sh, display, corpus):
    """Engine frame against our engine view for every model converted with the default options whose
    textures all exist; returns (lines, all within tolerance)."""
    lines, ok = [], True
    compare = pathlib.Path(__file__).resolve().parent / "picture_compare.py"
    for r in results:
        if r["options"] != "default" or not r.get("loaded"):
            continue
        if any(w.get("kind") in TEXTURE_MISSING_WARNINGS for w in r["warnings"]):
            continue
        out_dir = r["bundle"].parent
        view = camera_for(out_dir / "report.json")
        if view is None:
            continue
        env = dict(os.environ, ENGINE_LOAD_DRAW="1", ENGINE_LOAD_CAMERA=view,
                   ENGINE_LOAD_SHOT=str(out_dir / "engine-frame.ppm"))
        if display:
            env["DISPLAY"] = display
        subprocess.run([str(run_sh), str(r["bundle"])], capture_output=True, env=env)
        subprocess.run([str(cli), "render", str(r["model"]), "-o", str(out_dir / "engine-view.png"), "--engine-view",
                        "--view", view + ",1280x800", "--background", "000000"], capture_output=True)
        done = subprocess.run([sys.executable, str(compare), str(out_dir / "engine-frame.ppm"),
                               str(out_dir / "engine-view.png"), "--diff", str(out_dir / "engine-diff.png")],
                              capture_output=True, text=True)
        # Nothing drawn in either picture (a model of lines only) is the same picture.
        same = done.returncode == 0 or done.stdout.startswith("0 of 0 ")
        lines.append(f"  {name_of(r['model'], corpus)}: {done.stdout.strip() or done.stderr.strip()}"
                     f"{'' if same else '  <- beyond tolerance'}")
        ok = ok and same
    return lines, ok


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", type=pathlib.Path)
    parser.add_argument("--engine", type=pathlib.Path, default=REPO.parent / "shared" / "engine")
    parser.add_argument("--corpus", type=pathlib.Path,
                        default=pathlib.Path(os.environ.get("VARNHOLT_CORPUS_DIR", REPO.parent / "shared" / "corpus")))
    parser.add_argument("-j", "--jobs", type=int, default=2)
    parser.add_argument("--only", default="", help="only models whose path holds this text")
    parser.add_argument("--no-pictures", action="store_true", help="skip comparing the engine's frames")
    args = parser.parse_args()

    cli = (args.build / "bin" / "varnholt-cli").resolve()
    run_sh = (args.engine / "run.sh").resolve()
    if not cli.exists():
        sys.exit(f"engine-check: {cli} is not built")
    if not run_sh.exists():
        sys.exit(f"engine-check: no engine at {args.engine} (run.sh missing)")
    if not ensure_engine(args.engine):
        sys.exit("engine-check: the engine's loader could not be built")
    models = models_of(args.corpus) if args.corpus.is_dir() else []
    if not models:
        print(f"engine-check: no corpus at {args.corpus}; only the samples are checked")
    # The samples: the robot (parts that move) and the character (a skin on bones).
    samples = [REPO / "samples" / "robot.mqo", REPO / "samples" / "character.mqo"]
    jobs = []
    for label, options in OPTION_SETS:
        for index, model in enumerate(models + samples):
            jobs.append((model, label, options, index))
    for label, options in ROBOT_ONLY_SETS:
        for index, sample in enumerate(samples):
            jobs.append((sample, label, options, len(models) + index))
    if args.only:
        jobs = [j for j in jobs if args.only in str(j[0])]

    scratch = (args.build / "engine-check").resolve()
    xvfb, display = (None, os.environ.get("DISPLAY")) if os.environ.get("DISPLAY") else start_display()
    results = []
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            futures = [pool.submit(run_one, job, cli, run_sh, display, scratch) for job in jobs]
            for done, future in enumerate(futures, 1):
                results.append(future.result())
                r = results[-1]
                print(f"[{done}/{len(futures)}] {r['options']:<27} {r['result']:<12} {name_of(r['model'], args.corpus)}",
                      file=sys.stderr, flush=True)
        pictures, pictures_ok = ([], True) if args.no_pictures else compare_pictures(results, cli, run_sh, display,
                                                                                      args.corpus)
    finally:
        if xvfb:
            xvfb.kill()
            xvfb.wait()

    print()
    print(f"{'model':<58} {'options':<27} {'result':<34} engine message")
    for r in results:
        message = r["message"] if len(r["message"]) <= 140 else r["message"][:137] + "..."
        print(f"{name_of(r['model'], args.corpus):<58} {r['options']:<27} {r['result']:<34} {message}")

    nowhere = {}
    for r in results:
        for w in r["warnings"]:
            if w.get("kind") == "texture-not-found":
                nowhere.setdefault(name_of(r["model"], args.corpus), set()).add(w.get("text", "").split(";")[0])
    if nowhere:
        print()
        print("Textures found nowhere (the engine stops on them unless the game supplies them):")
        for model in sorted(nowhere):
            for text in sorted(nowhere[model]):
                print(f"  {model}: {text}")

    if pictures:
        print()
        print("Engine frames against the preview's engine view (same camera, 1280x800):")
        for line in pictures:
            print(line)

    loaded = sum(1 for r in results if r.get("loaded"))
    missing = [r for r in results if r.get("stop") == "missing"]
    kept = [r for r in results if r.get("stop") == "kept"]
    failed = [r for r in results if r["failed"]]
    models = {r["model"] for r in results}
    missing_models = {r["model"] for r in results
                      if any(w.get("kind") in TEXTURE_MISSING_WARNINGS for w in r["warnings"])}
    whole = models - missing_models
    whole_runs = [r for r in results if r["model"] in whole]
    whole_loaded = all(r.get("loaded") for r in whole_runs if r["options"] != KEEP_LABEL)
    kept_whole = {r["model"] for r in kept if r["model"] in whole}
    robot_runs = [r for r in results if r["options"] == "--animations"]
    print()
    print(f"engine-check: {len(results)} runs of {len(models)} models: {loaded} loaded, {len(failed)} failed; "
          f"{len(kept)} stopped with {KEEP_LABEL} on a texture name written as the document gives it "
          f"(.bmp/.jpg or not beside the .material: by design, warned); "
          f"{len(missing)} stopped on a texture found nowhere ({len(missing_models)} models, listed above)")
    print(f"engine-check: models whose textures all exist: {len(whole)}, "
          + ("each loaded in every option set" if whole_loaded else "NOT all loaded in every option set")
          + (f" ({KEEP_LABEL} aside, where {len(kept_whole)} of them stop by design)" if kept_whole else "")
          + ("" if not robot_runs else "; the robot and the character with their animations "
             + ("loaded" if all(r.get("loaded") for r in robot_runs) else "did NOT load"))
          + (f"; engine view matches the engine's frame for {len(pictures)} models" if pictures and pictures_ok
             else "; engine view DIFFERS from the engine's frame" if pictures else ""))
    return 1 if failed or not pictures_ok else 0


def name_of(model, corpus):
    try:
        return str(model.relative_to(corpus))
    except ValueError:
        try:
            return str(model.relative_to(REPO))
        except ValueError:
            return str(model)


if __name__ == "__main__":
    sys.exit(main())
