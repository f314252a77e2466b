#!/usr/bin/env python3
"""The README's pictures: test pictures beside the documents the module makes of them.

Each picture of the gallery shows its input (flattened onto white) and then one or more of its
documents as rsvg-convert draws them on white, all at the same scale: the whole picture, or a
part of it enlarged pixel for pixel where the effect is small (documents are drawn at the
picture's own size first, so an enlargement shows the pixels a viewer sees). The inputs and
options are those of the README's text and of bench/readme_figures.py, which measures the
figures the captions quote.

Beside the pictures goes manifest.txt, a line for every document behind them: the picture, the
input, the options of the call, and the document's paths, characters and sha256. The document
text is deterministic where the rendering is not (it depends on the renderer's version), so
lineweave/tests/python/test_gallery.py makes the manifest again and compares it with the
committed one: a picture can never show an older behaviour of the module.

usage: make_gallery.py [--out DIR] [--manifest-only]
  --out DIR         where the pictures and manifest.txt go (default: docs/gallery)
  --manifest-only   the manifest alone, without rendering (no rsvg-convert needed)
Needs rsvg-convert (Debian librsvg2-bin), Pillow, numpy and the lineweave module.
"""

import argparse
import dataclasses
import hashlib
import io
import json
import pathlib
import shutil
import subprocess
import sys

import numpy as np
from PIL import Image

import lineweave

ROOT = pathlib.Path(__file__).resolve().parents[1]

# Gaps between panels and around them, in a grey that sets the white panels apart.
GAP = 6
FRAME = (200, 200, 200)
# A picture above this many bytes as an RGB PNG is stored with a palette of 256 colours instead.
MOST_BYTES = 100_000


@dataclasses.dataclass
class Document:
    input: str                  # what the manifest calls the input
    data: bytes                 # the encoded picture the module converts
    options: dict


@dataclasses.dataclass
class Picture:
    name: str                   # file name in the gallery
    shown: Image.Image          # the input as the first panel shows it (RGBA)
    documents: list
    box: tuple = None           # (left, top, right, bottom) of the part shown; None: all
    scale: float = 1            # above 1 enlarges pixel for pixel, below 1 averages
    column: bool = False        # panels one below the other instead of side by side


def png_bytes(image):
    buffer = io.BytesIO()
    image.save(buffer, "PNG")
    return buffer.getvalue()


def on_white(image):
    flat = Image.new("RGBA", image.size, "white")
    flat.alpha_composite(image.convert("RGBA"))
    return flat


def grey_ramp():
    """The README's gradient: 480 x 320 pixels, black on the left to white on the right."""
    return Image.fromarray(np.tile(np.linspace(0, 255, 480).astype(np.uint8), (320, 1)))


def pictures():
    def file(path):
        return path, (ROOT / path).read_bytes(), Image.open(ROOT / path).convert("RGBA")

    def documents(name, data, *options):
        return [Document(name, data, o) for o in options]

    sample, sample_data, sample_image = file("examples/sample.png")
    horse, horse_data, horse_image = file("testdata/silhouette_horse.png")
    rubik, _, rubik_image = file("testdata/graphic_rubik.png")
    rubik_flat = on_white(rubik_image)
    rubik_data = png_bytes(rubik_flat)
    rubik += " on white"
    icon, icon_data, icon_image = file("testdata/icon_weather_32.png")
    ramp = grey_ramp()
    photo, photo_data, photo_image = file("testdata/large_chelsea_4x.png")
    page, page_data, page_image = file("testdata/scan_page.png")
    return [
        Picture("sample.png", sample_image, documents(sample, sample_data, {})),
        Picture("horse_binary.png", horse_image, documents(
            horse, horse_data, {"colormode": "binary", "mode": "polygon", "filter_speckle": 2})),
        # Where the three faces meet: slanted grid lines and the corner of the red face.
        Picture("rubik_spline_polygon.png", rubik_flat,
                documents(rubik, rubik_data, {}, {"mode": "polygon"}),
                box=(170, 120, 310, 260), scale=2),
        # The top of the cap, where the black outline meets the blue.
        Picture("sample_stacked_cutout.png", sample_image,
                documents(sample, sample_data, {}, {"hierarchical": "cutout"}),
                box=(100, 0, 170, 70), scale=4),
        Picture("icon_stacked_cutout.png", icon_image,
                documents(icon, icon_data, {}, {"hierarchical": "cutout"}), scale=8),
        Picture("gradient_quantize.png", ramp.convert("RGBA"), [
            Document("grey ramp 480x320", png_bytes(ramp), {}),
            Document("grey ramp 480x320, quantize(16)",
                     png_bytes(ramp.convert("RGB").quantize(16)), {})], scale=0.5),
        Picture("photo_precision.png", photo_image,
                documents(photo, photo_data, {}, {"color_precision": 8}), scale=1 / 7),
        # The heading and the line below it, with the i of "segmentation".
        Picture("scan_speckle.png", page_image,
                documents(page, page_data, {"colormode": "binary", "filter_speckle": 4},
                          {"colormode": "binary", "filter_speckle": 2}),
                box=(0, 0, 384, 68), scale=2, column=True),
    ]


def render(svg):
    """The document at its own size, drawn on white."""
    png = subprocess.run(["rsvg-convert", "--background-color=white"], input=svg.encode(),
                         capture_output=True, check=True).stdout
    return Image.open(io.BytesIO(png)).convert("RGBA")


def panel(image, picture):
    image = on_white(image)
    if picture.box is not None:
        image = image.crop(picture.box)
    size = (round(image.width * picture.scale), round(image.height * picture.scale))
    if size != image.size:
        image = image.resize(size, Image.NEAREST if picture.scale > 1 else Image.BOX)
    return image.convert("RGB")


def compose(panels, column):
    along = sum(p.height if column else p.width for p in panels) + GAP * (len(panels) + 1)
    across = max(p.width if column else p.height for p in panels) + 2 * GAP
    canvas = Image.new("RGB", (across, along) if column else (along, across), FRAME)
    at = GAP
    for p in panels:
        canvas.paste(p, (GAP, at) if column else (at, GAP))
        at += (p.height if column else p.width) + GAP
    return canvas


def save(image, path):
    """An optimised PNG: with a palette where the picture has 256 colours or fewer, as RGB
    otherwise, reduced to 256 colours where that is too large."""
    colours = image.getcolors(256)
    if colours is None:
        buffer = io.BytesIO()
        image.save(buffer, "PNG", optimize=True)
        if buffer.tell() <= MOST_BYTES:
            path.write_bytes(buffer.getvalue())
            return
        image = image.quantize(256, dither=Image.Dither.FLOYDSTEINBERG)
    else:
        palette = Image.new("P", (1, 1))
        palette.putpalette([c for _, rgb in colours for c in rgb])
        image = image.quantize(palette=palette, dither=Image.Dither.NONE)
    image.save(path, "PNG", optimize=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default=str(ROOT / "docs" / "gallery"))
    parser.add_argument("--manifest-only", action="store_true")
    args = parser.parse_args()
    if not args.manifest_only and shutil.which("rsvg-convert") is None:
        sys.exit("make_gallery: rsvg-convert is not installed (apt-get install librsvg2-bin)")
    out = pathlib.Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    lines = ["# picture\tinput\toptions\tpaths\tcharacters\tsha256"]
    for picture in pictures():
        panels = [panel(picture.shown, picture)]
        for document in picture.documents:
            svg = lineweave.convert_raw_image_to_svg(document.data, **document.options)
            lines.append("\t".join([picture.name, document.input, json.dumps(document.options),
                                    str(svg.count("<path")), str(len(svg)),
                                    hashlib.sha256(svg.encode()).hexdigest()]))
            if not args.manifest_only:
                panels.append(panel(render(svg), picture))
        if not args.manifest_only:
            save(compose(panels, picture.column), out / picture.name)
    (out / "manifest.txt").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
