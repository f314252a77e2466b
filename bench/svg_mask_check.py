#!/usr/bin/env python3
"""Whole-document checks of the converter on the test pictures (testdata/).

1. Every document parses as SVG: for several option sets, each picture is converted with
   trace_svg, parsed as XML (root `svg` in the SVG namespace with the picture's width and height,
   only `path` children with exactly d, fill and transform) and rendered by rsvg-convert.
2. In black-and-white mode with path mode "none" and speckle 1, the rendered document is compared
   with the picture's dark-pixel mask (red below 128); the fraction of mismatched pixels is
   reported per picture.
3. The same comparison on seeded random noise pictures, which are full of corner contacts.
4. Every mismatch is traced back to corner contacts: each 8-connected group of mismatched pixels
   must lie next to a 2x2 window of the mask whose dark pixels touch only diagonally, and the same
   picture with every such contact closed (one light pixel of the window made dark, repeated
   until none is left) must render without a single mismatch.

usage: svg_mask_check.py TRACE_SVG [--testdata DIR] [--keep DIR]
Needs rsvg-convert (Debian librsvg2-bin), Pillow and numpy. Exit status 1 when a check fails.
"""

import argparse
import io
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import numpy as np
from PIL import Image

SVG_NS = "{http://www.w3.org/2000/svg}"
OPTION_SETS = {
    "color-spline": [],
    "color-cutout-polygon": ["--cutout", "--mode", "polygon"],
    "color-none": ["--mode", "none"],
    "binary-spline": ["--binary"],
    "binary-none-speckle1": ["--binary", "--mode", "none", "--speckle", "1"],
}


def run_trace(tool, src, dst, args):
    proc = subprocess.run([tool, src, dst, *args], capture_output=True, text=True)
    if proc.returncode != 0:
        raise RuntimeError(f"trace_svg {' '.join(args)} failed on {src}: {proc.stderr.strip()}")


def check_parses(svg_path, width, height):
    root = ET.parse(svg_path).getroot()
    assert root.tag == SVG_NS + "svg", root.tag
    assert root.get("version") == "1.1"
    assert root.get("width") == str(width) and root.get("height") == str(height)
    count = 0
    for child in root:
        assert child.tag == SVG_NS + "path", child.tag
        assert sorted(child.attrib) == ["d", "fill", "transform"], child.attrib
        count += 1
    return count


def render(svg_path):
    """The document rendered at its own size on white, as a boolean array of dark pixels."""
    png = subprocess.run(["rsvg-convert", "--background-color=white", svg_path],
                         capture_output=True, check=True).stdout
    rendered = np.asarray(Image.open(io.BytesIO(png)).convert("RGB"))
    return rendered[:, :, 0] < 128


def dark_mask(path):
    return np.asarray(Image.open(path).convert("RGBA"))[:, :, 0] < 128


def corner_contacts(mask):
    """Top-left positions of 2x2 windows whose dark pixels touch only diagonally."""
    a, b = mask[:-1, :-1], mask[:-1, 1:]
    c, d = mask[1:, :-1], mask[1:, 1:]
    return (a & d & ~b & ~c) | (b & c & ~a & ~d)


def close_contacts(mask):
    """The mask with every corner contact closed by darkening a light pixel of its window."""
    mask = mask.copy()
    while True:
        windows = np.argwhere(corner_contacts(mask))
        if len(windows) == 0:
            return mask
        for y, x in windows:
            if mask[y, x] and mask[y + 1, x + 1] and not mask[y, x + 1] and not mask[y + 1, x]:
                mask[y, x + 1] = True
            elif mask[y, x + 1] and mask[y + 1, x] and not mask[y, x] and not mask[y + 1, x + 1]:
                mask[y, x] = True


def components(mask):
    """8-connected groups of set pixels, each a list of (y, x)."""
    seen = np.zeros_like(mask)
    h, w = mask.shape
    groups = []
    for y0, x0 in np.argwhere(mask):
        if seen[y0, x0]:
            continue
        seen[y0, x0] = True
        stack, group = [(y0, x0)], []
        while stack:
            y, x = stack.pop()
            group.append((y, x))
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    ny, nx = y + dy, x + dx
                    if 0 <= ny < h and 0 <= nx < w and mask[ny, nx] and not seen[ny, nx]:
                        seen[ny, nx] = True
                        stack.append((ny, nx))
        groups.append(group)
    return groups


def mask_to_png(mask, path):
    Image.fromarray(np.where(mask, 0, 255).astype(np.uint8), "L").save(path)


def find_testdata():
    """The test pictures of the checkout this script belongs to."""
    return os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "testdata")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("trace_svg")
    parser.add_argument("--testdata", default=find_testdata())
    parser.add_argument("--keep", help="directory to keep the documents in")
    args = parser.parse_args()

    pictures = sorted(f for f in os.listdir(args.testdata) if f.endswith(".png"))
    work = args.keep or tempfile.mkdtemp(prefix="svg_mask_check_")
    os.makedirs(work, exist_ok=True)
    failed = False

    print("1. documents parse as SVG and render")
    for name in pictures:
        src = os.path.join(args.testdata, name)
        width, height = Image.open(src).size
        counts = []
        for label, options in OPTION_SETS.items():
            dst = os.path.join(work, f"{name[:-4]}.{label}.svg")
            try:
                run_trace(args.trace_svg, src, dst, options)
                counts.append(f"{label} {check_parses(dst, width, height)}")
                render(dst)
            except Exception as e:  # noqa: BLE001 - report and go on with the next picture
                counts.append(f"{label} FAILED ({e})")
                failed = True
        print(f"   {name}: paths " + ", ".join(counts))

    print("2. black and white, mode none, speckle 1: rendering against the dark-pixel mask")
    print(f"   {'picture':24} {'pixels':>9} {'mismatched':>10} {'fraction':>10} "
          f"{'groups':>6} {'at contact':>10} {'contacts':>8} {'closed':>6}")
    options = OPTION_SETS["binary-none-speckle1"]
    for name in pictures:
        src = os.path.join(args.testdata, name)
        dst = os.path.join(work, f"{name[:-4]}.binary-none-speckle1.svg")
        mask = dark_mask(src)
        mismatch = render(dst) != mask
        contacts = corner_contacts(mask)
        # A group is explained when one of its pixels lies in or next to a contact window.
        near = np.zeros_like(mask)
        for y, x in np.argwhere(contacts):
            near[max(0, y - 1):y + 3, max(0, x - 1):x + 3] = True
        groups = components(mismatch)
        explained = sum(1 for g in groups if any(near[y, x] for y, x in g))

        # The same picture without corner contacts must come out exact.
        closed = close_contacts(mask)
        closed_src = os.path.join(work, f"{name[:-4]}.closed.png")
        closed_dst = os.path.join(work, f"{name[:-4]}.closed.svg")
        mask_to_png(closed, closed_src)
        run_trace(args.trace_svg, closed_src, closed_dst, options)
        closed_mismatch = int((render(closed_dst) != closed).sum())

        total = mask.size
        bad = int(mismatch.sum())
        print(f"   {name:24} {total:9d} {bad:10d} {bad / total:10.6f} {len(groups):6d} "
              f"{explained:10d} {int(contacts.sum()):8d} {closed_mismatch:6d}")
        if explained != len(groups) or closed_mismatch != 0:
            failed = True

    print("3. the same on 200 random noise pictures (seed 7), 1 to 60 pixels a side")
    rng = np.random.default_rng(7)
    noise_bad = noise_contacts = 0
    for i in range(200):
        h, w = (int(v) for v in rng.integers(1, 61, 2))
        mask = rng.random((h, w)) < rng.uniform(0.2, 0.8)
        src = os.path.join(work, "noise.png")
        dst = os.path.join(work, "noise.svg")
        mask_to_png(mask, src)
        run_trace(args.trace_svg, src, dst, options)
        noise_bad += int((render(dst) != mask).sum())
        noise_contacts += int(corner_contacts(mask).sum())
    print(f"   mismatched pixels {noise_bad}, corner contacts {noise_contacts}")
    if noise_bad != 0:
        failed = True

    print("FAILED" if failed else "all checks passed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
