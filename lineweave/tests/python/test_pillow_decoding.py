"""The pixels that the intake's Pillow comparison (tests/cpp/decode/pillow_compare_test.cpp)
expects are Pillow's own decoding of each picture: decoded again here with the Pillow at hand."""
import importlib.util
import pathlib

import pytest

DATA = pathlib.Path(__file__).resolve().parent.parent / "data"
PILLOW = DATA / "decode" / "pillow"


def fixture_script():
    found = importlib.util.spec_from_file_location("make_decode_fixtures",
                                                  DATA / "make_decode_fixtures.py")
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


PICTURES = sorted(p.name for p in PILLOW.iterdir() if p.suffix != ".rgba")


def test_the_set_covers_every_kind_it_claims():
    kinds = {"palette.png", "grey16.png", "rgba_interlaced.png", "interlaced.gif",
             "progressive.jpg", "planar_alpha.tif", "tiled_lzw.tif", "rle8.bmp", "rle4.bmp",
             "rgba_rle.tga", "bc1.dds", "bc3.dds", "lossless.webp", "entries.ico", "p5.pgm",
             "rle_top_right.tga", "rgb24_table_gap.bmp", "abgr32_v3.bmp",
             "orientation6.tif", "palette_orientation8.tif", "cmyk.tif", "lab.tif",
             "rgba_associated.tif"}
    assert kinds <= set(PICTURES)


# Pillow's own readers change between releases: before Pillow 13 (the newest that installs on
# CPython 3.10 is 12) part of a row of the RLE4 picture comes out as palette entry 0. The expected
# pixels are Pillow 13's reading, which our decoder matches (pillow_compare_test.cpp).
NEWER_PILLOW_ONLY = {"rle4.bmp": (13,)}


@pytest.mark.parametrize("name", PICTURES)
def test_expected_pixels_are_pillows_decoding(name):
    import struct

    import PIL
    needed = NEWER_PILLOW_ONLY.get(name)
    if needed and tuple(int(p) for p in PIL.__version__.split(".")[:1]) < needed:
        pytest.skip(f"Pillow {PIL.__version__} reads {name} differently; checked with Pillow "
                    f"{needed[0]} and later")
    width, height, pixels = fixture_script().pillow_rgba(PILLOW / name)
    assert (PILLOW / (name + ".rgba")).read_bytes() == struct.pack(">II", width, height) + pixels
