#!/usr/bin/env python3
"""Side-by-side timing of lineweave's black-and-white mode against potrace, in one run.

Every picture of the test data (testdata/) is thresholded once, beforehand and untimed, into a
one-bit PBM: a pixel is dark exactly when its red value is below 128, as lineweave's binary
mode decides (the picture decoded by Pillow and taken as RGBA). Larger sizes (4 and 16
megapixels by default) are made from the same bitmap by tiling it, mirrored at the edges. Both
tracers then get the same PBM bytes:

- lineweave through the installed Python module, in this process:
  convert_raw_image_to_svg(pbm_bytes, "pbm", colormode="binary") with every other option at
  its default (spline mode), then the returned text written to an SVG file;
- potrace, Debian's command, with its default tracing options and its SVG back end:
  potrace -s -o OUT.svg IN.pbm, as a process of its own (its start-up included).

Each side reads the PBM and writes an SVG file. The two run alternately, --repeat times each
after one untimed warm-up, and the medians of the wall-clock times are compared; the ratio is
lineweave's time over potrace's (below 1: lineweave is faster). Before timing, the script checks
that lineweave makes the same document from the PBM as from the original picture, so both
tracers see exactly the bitmap that the binary mode sees.

usage: potrace_compare.py [--testdata DIR] [--pictures a,b] [--sizes orig,4,16] [--repeat N] [--check]
Needs potrace, Pillow, numpy and the lineweave module (pip install .). With --check the exit
status is 1 when any ratio is above 1.
"""

import argparse
import math
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image

import lineweave

ROOT = pathlib.Path(__file__).resolve().parent.parent


def default_testdata():
    return ROOT / "testdata"


def dark_mask(path):
    """Dark pixels (red below 128) of a picture, as a boolean array of rows."""
    with Image.open(path) as im:
        rgba = np.asarray(im.convert("RGBA"))
    return rgba[:, :, 0] < 128


def mirror_indices(count, n):
    """Indices 0..count-1 repeated back and forth over 0..n-1 (tiles meet at mirrored edges)."""
    m = np.arange(count) % (2 * n)
    return np.where(m < n, m, 2 * n - 1 - m)


def tiled(mask, megapixels):
    h, w = mask.shape
    scale = math.sqrt(megapixels * 1e6 / (w * h))
    new_w, new_h = max(1, round(w * scale)), max(1, round(h * scale))
    return mask[np.ix_(mirror_indices(new_h, h), mirror_indices(new_w, w))]


def pbm_bytes(mask):
    h, w = mask.shape
    return b"P4\n%d %d\n" % (w, h) + np.packbits(mask, axis=1).tobytes()


def time_lineweave(data, out_path):
    start = time.perf_counter()
    svg = lineweave.convert_raw_image_to_svg(data, "pbm", colormode="binary")
    with open(out_path, "w", encoding="utf-8") as out:
        out.write(svg)
    return time.perf_counter() - start, svg.count("<path ")


def time_potrace(potrace, pbm_path, out_path):
    start = time.perf_counter()
    subprocess.run([potrace, "-s", "-o", str(out_path), str(pbm_path)], check=True)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--testdata", type=pathlib.Path, default=default_testdata())
    parser.add_argument("--pictures", default="",
                        help="comma-separated picture names without extension (default: all)")
    parser.add_argument("--sizes", default="orig,4,16",
                        help="comma-separated: orig and/or megapixels (default orig,4,16)")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--check", action="store_true", help="exit 1 when a ratio is above 1")
    args = parser.parse_args()

    potrace = shutil.which("potrace")
    if potrace is None:
        sys.exit("potrace_compare: potrace is not installed (apt-get install potrace)")
    pictures = sorted(args.testdata.glob("*.png"))
    if args.pictures:
        wanted = {p.strip() for p in args.pictures.split(",")}
        pictures = [p for p in pictures if p.stem in wanted]
    if not pictures:
        sys.exit(f"potrace_compare: no pictures in {args.testdata}")
    sizes = [s.strip() for s in args.sizes.split(",") if s.strip()]
    version = subprocess.run([potrace, "--version"], capture_output=True, text=True).stdout.split("\n")[0]
    print(f"lineweave module: {lineweave.__file__}")
    print(f"potrace: {version}")
    print(f"pictures: {args.testdata}; median of {args.repeat} runs each\n")

    with tempfile.TemporaryDirectory(prefix="potrace_compare_") as tmp:
        tmp = pathlib.Path(tmp)
        # potrace's fixed cost: a process that traces a 1 x 1 bitmap.
        one = tmp / "one.pbm"
        one.write_bytes(pbm_bytes(np.zeros((1, 1), dtype=bool)))
        startup = statistics.median(time_potrace(potrace, one, tmp / "one.svg") for _ in range(9))
        print(f"potrace start-up (1 x 1 bitmap): {startup * 1e3:.2f} ms\n")

        header = f"{'picture':<22} {'size':>11} {'MP':>6} {'paths':>7} {'lineweave ms':>13} {'potrace ms':>11} {'ratio':>6}"
        print(header)
        print("-" * len(header))
        worst = 0.0
        for picture in pictures:
            mask = dark_mask(picture)
            # The PBM must be exactly the bitmap the binary mode makes of the picture.
            original = lineweave.convert_raw_image_to_svg(picture.read_bytes(), colormode="binary")
            if lineweave.convert_raw_image_to_svg(pbm_bytes(mask), "pbm", colormode="binary") != original:
                sys.exit(f"potrace_compare: thresholding differs from lineweave's for {picture.name}")
            for size in sizes:
                bitmap = mask if size == "orig" else tiled(mask, float(size))
                data = pbm_bytes(bitmap)
                pbm_path = tmp / "in.pbm"
                pbm_path.write_bytes(data)
                time_lineweave(data, tmp / "lineweave.svg")
                time_potrace(potrace, pbm_path, tmp / "potrace.svg")
                ours, theirs = [], []
                for _ in range(args.repeat):
                    seconds, paths = time_lineweave(data, tmp / "lineweave.svg")
                    ours.append(seconds)
                    theirs.append(time_potrace(potrace, pbm_path, tmp / "potrace.svg"))
                ours_ms, theirs_ms = statistics.median(ours) * 1e3, statistics.median(theirs) * 1e3
                ratio = ours_ms / theirs_ms
                worst = max(worst, ratio)
                h, w = bitmap.shape
                print(f"{picture.stem:<22} {f'{w}x{h}':>11} {w * h / 1e6:>6.2f} {paths:>7} "
                      f"{ours_ms:>13.2f} {theirs_ms:>11.2f} {ratio:>6.2f}", flush=True)
        print(f"\nhighest ratio: {worst:.2f} ({'lineweave at least as fast on every picture' if worst <= 1 else 'potrace faster on some picture'})")
    if args.check and worst > 1:
        sys.exit(1)


if __name__ == "__main__":
    main()
