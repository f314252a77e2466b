"""The README's Python examples run as written: each block in a fresh interpreter, in a folder
of its own that holds the checkout's examples/ and testdata/ (the paths the README uses) and an
empty out/, the only place an example may write to."""
import os
import pathlib
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

import numpy as np
import pytest

ROOT = pathlib.Path(__file__).resolve().parents[3]


def python_blocks():
    text = (ROOT / "README.md").read_text()
    blocks = []
    for match in re.finditer(r"^```python\n(.*?)^```$", text, re.S | re.M):
        line = text.count("\n", 0, match.start()) + 2
        blocks.append(pytest.param(match.group(1), id=f"README.md:{line}"))
    return blocks


def test_readme_shows_every_function_in_an_example():
    code = "".join(block.values[0] for block in python_blocks())
    for name in ("convert_image_to_svg_py", "convert_raw_image_to_svg", "convert_pixels_to_svg",
                 "FatalInternalError"):
        assert f"lineweave.{name}(" in code or f"lineweave.{name})" in code, name


def outlines(svg_path):
    """The closed outlines of each path element of a document as point arrays in picture
    coordinates, curves replaced by points along them."""
    paths = []
    for element in ET.parse(svg_path).getroot():
        dx, dy = map(float, re.fullmatch(r"translate\((\S+),(\S+)\)",
                                         element.get("transform")).groups())
        tokens = re.findall(r"[MLCZ]|-?\d+(?:\.\d+)?(?:e-?\d+)?", element.get("d"))
        rings, ring, i = [], [], 0
        while i < len(tokens):
            command = tokens[i]
            if command == "Z":
                rings.append(np.array(ring) + (dx, dy))
                ring, i = [], i + 1
            elif command in "ML":
                ring.append((float(tokens[i + 1]), float(tokens[i + 2])))
                i += 3
            else:  # C: a cubic from the last point, at 8 steps
                p0 = np.array(ring[-1])
                p1, p2, p3 = (np.array([float(tokens[i + k]), float(tokens[i + k + 1])])
                              for k in (1, 3, 5))
                for s in np.linspace(0.125, 1, 8):
                    ring.append(tuple((1 - s) ** 3 * p0 + 3 * (1 - s) ** 2 * s * p1
                                      + 3 * (1 - s) * s ** 2 * p2 + s ** 3 * p3))
                i += 7
        paths.append((element.get("fill"), rings))
    return paths


def covered(rings, points):
    """Which points lie inside the outlines (even-odd: holes are outlines of their own)."""
    inside = np.zeros(len(points), bool)
    x, y = points[:, 0], points[:, 1]
    for ring in rings:
        a, b = ring, np.roll(ring, -1, axis=0)
        for (x0, y0), (x1, y1) in zip(a, b):
            crosses = (y0 > y) != (y1 > y)
            with np.errstate(divide="ignore", invalid="ignore"):
                at = x0 + (y - y0) * (x1 - x0) / (y1 - y0)
            inside ^= crosses & (x < at)
    return inside


def border_points(svg_path):
    root = ET.parse(svg_path).getroot()
    width, height = int(root.get("width")), int(root.get("height"))
    xs, ys = np.arange(width) + 0.5, np.arange(height) + 0.5
    return np.concatenate([np.column_stack([xs, np.full(width, 0.5)]),
                           np.column_stack([xs, np.full(width, height - 0.5)]),
                           np.column_stack([np.full(height, 0.5), ys]),
                           np.column_stack([np.full(height, width - 0.5), ys])])


def dark_border_share(svg_path):
    """The share of the picture's border pixels that the black paths of a black-and-white
    document cover: about 1 for a picture on solid black."""
    points = border_points(svg_path)
    dark = np.zeros(len(points), bool)
    for fill, rings in outlines(svg_path):
        assert fill == "#000000"
        dark |= covered(rings, points)
    return dark.mean()


def test_dark_border_share_tells_a_picture_on_black(tmp_path):
    import lineweave
    sample = ROOT / "examples" / "sample.png"  # its transparent background is dark
    for mode in ("spline", "polygon"):
        on_black = tmp_path / f"{mode}.svg"
        lineweave.convert_image_to_svg_py(str(sample), str(on_black), colormode="binary",
                                          mode=mode)
        assert dark_border_share(on_black) > 0.9


@pytest.mark.parametrize("code", python_blocks())
def test_readme_example_runs(code, tmp_path):
    os.symlink(ROOT / "examples", tmp_path / "examples")
    os.symlink(ROOT / "testdata", tmp_path / "testdata")
    (tmp_path / "out").mkdir()
    result = subprocess.run([sys.executable, "-c", code], cwd=tmp_path, capture_output=True,
                            text=True, timeout=600)
    assert result.returncode == 0, result.stdout + result.stderr
    # Run in a checkout, anything written beside out/ would be left in its root.
    assert sorted(p.name for p in tmp_path.iterdir()) == ["examples", "out", "testdata"]
    if 'colormode="binary"' in code:
        # A black-and-white example draws dark shapes on a light ground.
        documents = [p for p in (tmp_path / "out").glob("*.svg") if 'fill="#000000"' in p.read_text()
                     and 'fill="#' not in p.read_text().replace('fill="#000000"', "")]
        assert documents
        for document in documents:
            assert dark_border_share(document) < 0.1, document.name
