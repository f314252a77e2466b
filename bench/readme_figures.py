#!/usr/bin/env python3
"""The measured figures of the README's "Pictures: what to expect", from the test pictures
(testdata/, examples/) and pictures made here, through the installed module.

1. Speckles in colour mode: paths of examples/sample.png in path mode "none" by filter_speckle.
2. Smooth gradients (grey ramp and red to blue made with numpy; with ImageMagick's `convert`
   installed also its gradients) at several sizes and colour precisions; what reducing the
   colours first (Pillow's quantize, ImageOps.posterize) gives, and in each path mode how many
   pixels of the rendering are off the reduced picture by more than 24 levels in some channel
   (where the curves of neighbouring bands part); an enlarged photo at colour precision 6 and 8
   and at a quarter of its size.
3. Cut-out mode's hairline gaps: the share of rendered pixels that are not fully opaque on the
   opaque test pictures, stacked and cut-out, in each path mode; the weather icon's layers and
   the yellow pixels of its sun.
4. Spline, polygon and pixel outlines against the picture: the share of pixels whose rendered
   colour is off by more than half the range in some channel.
5. path_precision: document sizes, the largest change of a coordinate, and the share of
   rendered pixels that change by more than 8 of 255 levels in some channel.
6. Black and white on the scanned page: dark shapes by size, paths by filter_speckle, and the
   i of "segmentation" (a dot and a stem of fewer than 16 pixels each).

Rendering is rsvg-convert's, at the picture's own size (transparent where nothing is drawn, or
on white where a colour is compared). Mean errors are in levels of 255, averaged over pixels
and channels.

usage: readme_figures.py [--testdata DIR] [--only 1,2,...]
Needs rsvg-convert (Debian librsvg2-bin), Pillow, numpy and the lineweave module.
"""

import argparse
import io
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image, ImageOps

import lineweave

ROOT = pathlib.Path(__file__).resolve().parents[1]
OPAQUE = ["gray_camera.png", "large_chelsea_4x.png", "photo_coffee.png", "scan_page.png",
          "silhouette_horse.png"]
NUMBER = re.compile(r"-?\d+(?:\.\d+)?(?:e-?\d+)?")


def render(svg, background=None):
    """The document at its own size as an RGBA array of ints."""
    command = ["rsvg-convert"] + ([f"--background-color={background}"] if background else [])
    png = subprocess.run(command, input=svg.encode(), capture_output=True, check=True).stdout
    return np.asarray(Image.open(io.BytesIO(png)).convert("RGBA")).astype(int)


def png_bytes(image):
    buffer = io.BytesIO()
    image.save(buffer, "PNG")
    return buffer.getvalue()


def paths(svg):
    return svg.count("<path")


def mean_error(svg, image):
    """Mean difference of the rendering on white from the picture (RGB)."""
    picture = np.asarray(image.convert("RGB")).astype(int)
    return np.abs(render(svg, "white")[..., :3] - picture).mean()


def speckles(testdata):
    data = (ROOT / "examples" / "sample.png").read_bytes()
    counts = {s: paths(lineweave.convert_raw_image_to_svg(data, mode="none", filter_speckle=s))
              for s in (0, 1, 2, 4)}
    print("examples/sample.png, mode none, paths by filter_speckle:", counts)


def gradients(testdata):
    def grey_ramp(width, height):
        ramp = np.tile(np.linspace(0, 255, width).astype(np.uint8), (height, 1))
        return Image.fromarray(ramp).convert("RGB")

    def red_blue(width, height):
        t = np.tile(np.linspace(0, 1, width), (height, 1))
        rgb = np.dstack([255 * (1 - t), np.zeros_like(t), 255 * t])
        return Image.fromarray(np.round(rgb).astype(np.uint8))

    makers = {"grey ramp": grey_ramp, "red to blue": red_blue}
    if shutil.which("convert"):
        with tempfile.TemporaryDirectory() as folder:
            for name, source in (("ImageMagick red-blue", ["gradient:red-blue"]),
                                 ("ImageMagick yellow-navy 45 degrees",
                                  ["-define", "gradient:angle=45", "gradient:yellow-navy"]),
                                 ("ImageMagick radial", ["radial-gradient:white-black"])):
                target = pathlib.Path(folder) / "g.png"
                subprocess.run(["convert", "-size", "480x320", *source, "-depth", "8",
                                str(target)], check=True)
                made = Image.open(target).convert("RGB")
                makers[name] = lambda w, h, made=made: made.resize((w, h), Image.BILINEAR)
    print("paths (mean error) by color_precision 6, 7, 8; then layer_difference 4 and "
          "filter_speckle 0 at the default precision")
    for name, make in makers.items():
        for width, height in ((480, 320), (240, 160), (120, 80)):
            image = make(width, height)
            data = png_bytes(image)
            cells = []
            for options in ({"color_precision": 6}, {"color_precision": 7},
                            {"color_precision": 8}, {"layer_difference": 4},
                            {"filter_speckle": 0}):
                svg = lineweave.convert_raw_image_to_svg(data, **options)
                cells.append(f"{paths(svg)} ({mean_error(svg, image):.1f})")
            print(f"  {name} {width}x{height}: " + ", ".join(cells))
        image = make(480, 320)
        reduced = {"quantize(16)": image.quantize(16).convert("RGB"),
                   "posterize(4)": ImageOps.posterize(image, 4)}
        for label, flat in reduced.items():
            svg = lineweave.convert_raw_image_to_svg(png_bytes(flat))
            print(f"  {name} 480x320, {label} first: {paths(svg)} paths, mean error "
                  f"{mean_error(svg, image):.1f}, {len(svg)} characters")
        # Where the curves of neighbouring bands part, the layer below shows through.
        flat = np.asarray(reduced["quantize(16)"]).astype(int)
        cells = []
        for mode in ("spline", "polygon", "none"):
            svg = lineweave.convert_raw_image_to_svg(png_bytes(reduced["quantize(16)"]),
                                                     mode=mode)
            off = np.abs(render(svg, "white")[..., :3] - flat).max(axis=2) > 24
            cells.append(f"{mode} {int(off.sum())} ({len(svg)} characters)")
        print(f"    quantize(16), pixels off the reduced picture by more than 24 levels: "
              + ", ".join(cells))

    photo = Image.open(testdata / "large_chelsea_4x.png").convert("RGB")
    quarter = photo.resize((photo.width // 4, photo.height // 4), Image.BOX)
    for label, image in (("large_chelsea_4x.png", photo), ("a quarter of its size", quarter)):
        data = png_bytes(image)
        for precision in (6, 8):
            svg = lineweave.convert_raw_image_to_svg(data, color_precision=precision)
            print(f"  {label} {image.size[0]}x{image.size[1]}, color_precision {precision}: "
                  f"{paths(svg)} paths, {len(svg)} characters, mean error "
                  f"{mean_error(svg, image):.1f}")


def cutout_gaps(testdata):
    print("share of rendered pixels not fully opaque (stacked / cutout), by path mode")
    for name in OPAQUE:
        data = (testdata / name).read_bytes()
        cells = []
        for mode in ("spline", "polygon", "none"):
            shares = []
            for hierarchical in ("stacked", "cutout"):
                svg = lineweave.convert_raw_image_to_svg(data, hierarchical=hierarchical,
                                                         mode=mode)
                shares.append(f"{100 * (render(svg)[..., 3] < 255).mean():.2f}%")
            cells.append(f"{mode} {' / '.join(shares)}")
        print(f"  {name}: " + ", ".join(cells))

    icon = testdata / "icon_weather_32.png"
    data = icon.read_bytes()

    def yellow(rgba):
        r, g, b, a = (rgba[..., c] for c in range(4))
        return int(((r > 200) & (g > 200) & (b < 160) & (a > 128)).sum())

    picture = np.asarray(Image.open(icon).convert("RGBA")).astype(int)
    print(f"  {icon.name}: the sun's yellow pixels in the picture: {yellow(picture)}")
    for hierarchical in ("stacked", "cutout"):
        svg = lineweave.convert_raw_image_to_svg(data, hierarchical=hierarchical)
        print(f"    {hierarchical}: {paths(svg)} layers, {yellow(render(svg))} yellow pixels")


def straight_lines(testdata):
    print("share of pixels whose rendering on white is off by more than 128 levels in some "
          "channel (spline / polygon / none), and the document sizes")
    for name in ("graphic_rubik.png", "clipart_policeman.png", "silhouette_horse.png"):
        image = Image.open(testdata / name).convert("RGBA")
        flat = Image.new("RGBA", image.size, "white")
        flat.alpha_composite(image)
        picture = np.asarray(flat.convert("RGB")).astype(int)
        data = png_bytes(flat)
        cells = []
        for mode in ("spline", "polygon", "none"):
            svg = lineweave.convert_raw_image_to_svg(data, mode=mode)
            off = np.abs(render(svg, "white")[..., :3] - picture).max(axis=2) > 128
            cells.append(f"{mode} {100 * off.mean():.2f}% ({len(svg)} characters)")
        print(f"  {name} on white: " + ", ".join(cells))


def coordinates(testdata):
    print("characters at path_precision None, 2 (share), 1, 0; largest coordinate change at 2; "
          "rendered pixels changed by more than 8 levels at 2")
    pictures = [ROOT / "examples" / "sample.png"] + sorted(testdata.glob("*.png"))
    for picture in pictures:
        data = picture.read_bytes()
        full = lineweave.convert_raw_image_to_svg(data)
        sizes = {p: len(lineweave.convert_raw_image_to_svg(data, path_precision=p))
                 for p in (2, 1, 0)}
        two = lineweave.convert_raw_image_to_svg(data, path_precision=2)
        change = 0.0
        for a, b in zip(re.findall(r' d="([^"]*)"', full), re.findall(r' d="([^"]*)"', two)):
            xs, ys = NUMBER.findall(a), NUMBER.findall(b)
            assert len(xs) == len(ys)
            change = max([change] + [abs(float(x) - float(y)) for x, y in zip(xs, ys)])
        changed = np.abs(render(full) - render(two)).max(axis=2) > 8
        polygon_same = (lineweave.convert_raw_image_to_svg(data, mode="polygon") ==
                        lineweave.convert_raw_image_to_svg(data, mode="polygon", path_precision=0))
        print(f"  {picture.name}: {len(full)}, {sizes[2]} ({100 * sizes[2] / len(full):.0f}%), "
              f"{sizes[1]}, {sizes[0]}; change {change:.4f}; {int(changed.sum())} pixels "
              f"({100 * changed.mean():.3f}%); polygon unchanged at 0 decimals: {polygon_same}")


def scanned_text(testdata):
    page = testdata / "scan_page.png"
    dark = np.asarray(Image.open(page).convert("RGBA"))[..., 0] < 128
    sizes = []
    seen = np.zeros_like(dark)
    height, width = dark.shape
    for y0, x0 in np.argwhere(dark):
        if seen[y0, x0]:
            continue
        seen[y0, x0] = True
        stack, count = [(y0, x0)], 0
        while stack:
            y, x = stack.pop()
            count += 1
            for ny, nx in ((y - 1, x), (y + 1, x), (y, x - 1), (y, x + 1)):
                if 0 <= ny < height and 0 <= nx < width and dark[ny, nx] and not seen[ny, nx]:
                    seen[ny, nx] = True
                    stack.append((ny, nx))
        sizes.append(count)
    sizes = np.array(sizes)
    print(f"{page.name}: {len(sizes)} dark shapes: {(sizes < 4).sum()} of 1 to 3 pixels, "
          f"{((sizes >= 4) & (sizes < 16)).sum()} of 4 to 15, {(sizes >= 16).sum()} of 16 or more")
    data = page.read_bytes()
    for speckle in (4, 2, 1):
        svg = lineweave.convert_raw_image_to_svg(data, colormode="binary",
                                                 filter_speckle=speckle)
        # The i of "segmentation": a dot at (263, 15) and a stem from (264, 19).
        places = re.findall(r"translate\((\d+),(\d+)\)", svg)
        letter = [p for p in places if 262 <= int(p[0]) <= 266 and 14 <= int(p[1]) <= 30]
        print(f"  filter_speckle {speckle}: {paths(svg)} paths; the i of 'segmentation': "
              f"{len(letter)} of its 2 shapes")


SECTIONS = [speckles, gradients, cutout_gaps, straight_lines, coordinates, scanned_text]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--testdata", default=str(ROOT / "testdata"))
    parser.add_argument("--only", help="comma-separated section numbers")
    args = parser.parse_args()
    if shutil.which("rsvg-convert") is None:
        sys.exit("readme_figures: rsvg-convert is not installed (apt-get install librsvg2-bin)")
    chosen = {int(n) for n in args.only.split(",")} if args.only else None
    for number, section in enumerate(SECTIONS, 1):
        if chosen is None or number in chosen:
            print(f"{number}. {section.__name__.replace('_', ' ')}")
            section(pathlib.Path(args.testdata))


if __name__ == "__main__":
    main()
