#!/usr/bin/env python3
"""What colour mode costs on the worst kind of picture, noise all over: a gradient with strong
noise, against a noisy test photo, through the file function as a script meets it.

The picture: red on the left to blue on the right (green 128 throughout), with Gaussian noise
of the given standard deviation (levels of 255) added to each channel of each pixel, rounded
and clamped (numpy, fixed seed). Measured at full size (6000 x 4000 by default) and as the
1000 x 1000 crop from its centre, for each noise strength asked for; and, as the reference,
testdata/photo_coffee.png tiled (mirrored at its edges) to about 1 megapixel, the picture that
convert_bench's 1-megapixel cases use.

Every picture is written beforehand as a PNG file (Pillow). Each measurement is a fresh Python
process that imports lineweave and calls convert_image_to_svg_py(png, svg) once with the
default options (colour, stacked, spline), as a script converting one picture does: the
wall-clock time of the call (reading and decoding the file, converting, writing the SVG file)
and the process's peak resident set, the peak reset just before the call (Linux). Growth is
that peak less the resident set before the call, per pixel. Each is run --repeat times; the
fastest time and the smallest peak are shown.

usage: noisy_gradient.py [--size 6000x4000] [--sigmas 8,32,128] [--full-sigmas 32]
                         [--repeat 3] [--testdata DIR]
Needs Pillow, numpy and the lineweave module (pip install .); the full-size picture takes
about 3.3 GB of memory in colour mode.
"""

import argparse
import json
import math
import pathlib
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

ROOT = pathlib.Path(__file__).resolve().parents[1]

# Run in the fresh process: one conversion, its time and its peak resident set.
MEASURE = """
import json, sys, time
import lineweave

def status(key):
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(key):
                return int(line.split()[1]) * 1024

with open("/proc/self/clear_refs", "w") as f:
    f.write("5")  # the peak resident set starts again from the current one
before = status("VmRSS:")
start = time.perf_counter()
lineweave.convert_image_to_svg_py(sys.argv[1], sys.argv[2])
seconds = time.perf_counter() - start
print(json.dumps({"seconds": seconds, "peak": status("VmHWM:"), "before": before}))
"""


def noisy_gradient(width, height, sigma):
    t = np.linspace(0, 1, width)[None, :, None]
    base = np.concatenate([255 * (1 - t), np.full_like(t, 128), 255 * t], axis=2)
    noise = np.random.default_rng(1).normal(0, sigma, (height, width, 3))
    return np.clip(np.round(base + noise), 0, 255).astype(np.uint8)


def mirrored_to_megapixels(picture, megapixels):
    """The picture tiled, mirrored at its edges, to about `megapixels` million pixels with its
    proportions kept (as bench/support/pictures.cpp makes the larger sizes)."""
    height, width = picture.shape[:2]
    scale = math.sqrt(megapixels * 1e6 / (width * height))
    w, h = round(width * scale), round(height * scale)
    return np.pad(picture, ((0, h - height), (0, w - width), (0, 0)), mode="symmetric")


def measure(png, folder, repeat):
    runs = []
    for _ in range(repeat):
        out = subprocess.run([sys.executable, "-c", MEASURE, str(png), str(folder / "out.svg")],
                             capture_output=True, text=True, check=True).stdout
        runs.append(json.loads(out))
    characters = len((folder / "out.svg").read_text())
    return (min(r["seconds"] for r in runs), min(r["peak"] for r in runs),
            min(r["peak"] - r["before"] for r in runs), characters)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--size", default="6000x4000")
    parser.add_argument("--sigmas", default="8,32,128", help="noise strengths of the crops")
    parser.add_argument("--full-sigmas", default="32", help="noise strengths at full size")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--testdata", default=str(ROOT / "testdata"))
    args = parser.parse_args()
    width, height = map(int, args.size.split("x"))
    full_sigmas = {float(s) for s in args.full_sigmas.split(",") if s}
    sigmas = sorted({float(s) for s in args.sigmas.split(",") if s} | full_sigmas)

    print("| picture | size | MP | s | s/MP | peak RSS MiB | growth B/px | SVG characters |")
    print("|---|---|---:|---:|---:|---:|---:|---:|")

    def row(label, png, folder):
        with Image.open(png) as image:
            w, h = image.size
        pixels = w * h
        seconds, peak, growth, characters = measure(png, folder, args.repeat)
        print(f"| {label} | {w}x{h} | {pixels / 1e6:.2f} | {seconds:.3f} | "
              f"{seconds / (pixels / 1e6):.3f} | {peak / 2**20:.0f} | {growth / pixels:.1f} | "
              f"{characters:,} |", flush=True)

    with tempfile.TemporaryDirectory() as name:
        folder = pathlib.Path(name)
        photo = np.asarray(Image.open(pathlib.Path(args.testdata) / "photo_coffee.png")
                           .convert("RGB"))
        photo = mirrored_to_megapixels(photo, 1.0)
        Image.fromarray(photo).save(folder / "photo.png")
        row("photo_coffee, tiled", folder / "photo.png", folder)
        for sigma in sigmas:
            picture = noisy_gradient(width, height, sigma)
            top, left = (height - 1000) // 2, (width - 1000) // 2
            crop = np.ascontiguousarray(picture[top:top + 1000, left:left + 1000])
            Image.fromarray(crop).save(folder / "crop.png")
            row(f"gradient, noise {sigma:g}, centre crop", folder / "crop.png", folder)
            if sigma in full_sigmas:
                Image.fromarray(picture).save(folder / "full.png")
                del picture  # out of the way of the measured process's memory
                row(f"gradient, noise {sigma:g}", folder / "full.png", folder)


if __name__ == "__main__":
    main()
