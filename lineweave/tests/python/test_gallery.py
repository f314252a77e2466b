"""The README's pictures (docs/gallery/) show the documents the module makes today: the gallery
script runs into a temporary folder, and the manifest of the documents behind the pictures
(input, options, paths, characters and sha256 of each) must equal the committed one. The
document text is compared rather than the pixels, which depend on the renderer's version; where
rsvg-convert is missing the script writes the manifest alone and only the drawing is left out."""
import pathlib
import re
import shutil
import subprocess
import sys

import pytest
from PIL import Image

ROOT = pathlib.Path(__file__).resolve().parents[3]
GALLERY = ROOT / "docs" / "gallery"
RENDERER = shutil.which("rsvg-convert")


@pytest.fixture(scope="module")
def made(tmp_path_factory):
    out = tmp_path_factory.mktemp("gallery")
    command = [sys.executable, str(ROOT / "docs" / "make_gallery.py"), "--out", str(out)]
    if RENDERER is None:
        command.append("--manifest-only")
    subprocess.run(command, check=True)
    return out


def manifest(folder):
    return (folder / "manifest.txt").read_text().splitlines()


def test_the_pictures_show_the_documents_the_module_makes_today(made):
    assert manifest(made) == manifest(GALLERY)


@pytest.mark.skipif(RENDERER is None, reason="rsvg-convert is not installed")
def test_the_script_draws_every_committed_picture_at_its_size(made):
    drawn = sorted(p.name for p in made.glob("*.png"))
    assert drawn == sorted(p.name for p in GALLERY.glob("*.png"))
    for name in drawn:
        assert Image.open(made / name).size == Image.open(GALLERY / name).size, name


def test_the_readme_shows_each_picture_of_the_gallery_once_and_each_is_small():
    shown = re.findall(r"!\[[^\]]*\]\(docs/gallery/([^)]+)\)", (ROOT / "README.md").read_text())
    listed = {line.split("\t")[0] for line in manifest(GALLERY) if not line.startswith("#")}
    sizes = {p.name: p.stat().st_size for p in GALLERY.glob("*.png")}
    assert len(shown) == len(set(shown))
    assert set(shown) == listed == set(sizes)
    assert max(sizes.values()) <= 100_000
    assert sum(sizes.values()) < 1_000_000
