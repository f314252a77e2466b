"""The README's Python examples run as written: each block in a fresh interpreter, in a folder
of its own that holds the checkout's examples/ (the paths the README uses)."""
import os
import pathlib
import re
import subprocess
import sys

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


@pytest.mark.parametrize("code", python_blocks())
def test_readme_example_runs(code, tmp_path):
    os.symlink(ROOT / "examples", tmp_path / "examples")
    result = subprocess.run([sys.executable, "-c", code], cwd=tmp_path, capture_output=True,
                            text=True, timeout=600)
    assert result.returncode == 0, result.stdout + result.stderr
