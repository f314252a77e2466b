"""What the README and the type stub say of the options and of pictures, held to the module:
the speckle rule of each mode, the colour precision at the ends of its range, pictures with a
side of 0, smooth gradients, coordinate precision and the small marks of scanned text. The
figures that need a renderer are measured by bench/readme_figures.py."""
import io
import pathlib
import re

import numpy as np
import pytest
from PIL import Image

import lineweave

ROOT = pathlib.Path(__file__).resolve().parents[3]
SAMPLE = ROOT / "examples" / "sample.png"
WHITE, RED, BLACK = (255, 255, 255, 255), (220, 30, 30, 255), (0, 0, 0, 255)


def png_bytes(image):
    buffer = io.BytesIO()
    image.save(buffer, "PNG")
    return buffer.getvalue()


def block_on_white(width, height, colour, size=20):
    """A width x height block of colour at (1, 1) of a size x size white picture."""
    return [colour if 1 <= x < 1 + width and 1 <= y < 1 + height else WHITE
            for y in range(size) for x in range(size)]


# (block width, height, filter_speckle, whether it stays a layer): more pixels than the speckle
# area and more pixels than boundary pixels, so only 0 keeps a dot, a 2 x 2 block or a line one or
# two pixels wide.
COLOUR_SPECKLE = [
    (1, 1, 0, True), (1, 1, 1, False),
    (2, 2, 0, True), (2, 2, 1, False),                       # 4 pixels, all on the boundary
    (3, 3, 1, True), (3, 3, 2, True), (3, 3, 3, False),      # 9 pixels, 8 on the boundary
    (4, 4, 3, True),                                         # 16 pixels, 12 on the boundary
    (18, 1, 0, True), (18, 1, 1, False), (18, 2, 1, False), (18, 3, 1, True),
]


@pytest.mark.parametrize("width, height, speckle, kept", COLOUR_SPECKLE)
def test_colour_mode_keeps_a_region_by_area_and_boundary(width, height, speckle, kept):
    svg = lineweave.convert_pixels_to_svg(block_on_white(width, height, RED), (20, 20),
                                          mode="none", filter_speckle=speckle)
    assert ('fill="#DC1E1E"' in svg) == kept


# Black and white: a shape stays when it has at least the speckle area of pixels.
@pytest.mark.parametrize("width, height, speckle, kept", [
    (1, 1, 0, True), (1, 1, 1, True), (1, 1, 2, False),
    (2, 2, 2, True), (2, 2, 3, False), (18, 1, 4, True), (15, 1, 4, False),
])
def test_black_and_white_keeps_a_shape_of_the_speckle_area(width, height, speckle, kept):
    svg = lineweave.convert_pixels_to_svg(block_on_white(width, height, BLACK), (20, 20),
                                          colormode="binary", mode="none",
                                          filter_speckle=speckle)
    assert svg.count("<path") == int(kept)


def test_sample_speckles_in_colour_mode():
    data = SAMPLE.read_bytes()
    counts = {s: lineweave.convert_raw_image_to_svg(data, mode="none", filter_speckle=s)
              .count("<path") for s in (0, 1, 2, 4)}
    assert counts == {0: 4246, 1: 49, 2: 49, 4: 45}


@pytest.fixture(scope="module")
def by_precision():
    data = SAMPLE.read_bytes()
    documents = {p: lineweave.convert_raw_image_to_svg(data, color_precision=p)
                 for p in range(1, 9)}
    assert len(set(documents.values())) == 8
    return data, documents


# Every value outside 1 to 8 and outside 0 down to -2147483639 acts as the value of 1 to 8 that
# it equals modulo 8; the shift 8 - value wraps in 32 bits at the negative end.
@pytest.mark.parametrize("value, acts_as", [
    (9, 1), (16, 8), (2**31 - 1, 7),
    (-2147483640, 8), (-2**31 + 1, 1), (-2**31, 8),
])
def test_colour_precision_outside_one_to_eight_acts_modulo_eight(by_precision, value, acts_as):
    data, documents = by_precision
    assert lineweave.convert_raw_image_to_svg(data, color_precision=value) == documents[acts_as]


@pytest.mark.parametrize("value", [0, -1, -2147483639])
def test_colour_precision_from_zero_down_is_a_fatal_error_in_colour_mode(value, capfd):
    data = SAMPLE.read_bytes()
    with pytest.raises(lineweave.FatalInternalError, match="is_same_color_a < 8"):
        lineweave.convert_raw_image_to_svg(data, color_precision=value)
    capfd.readouterr()
    # Black and white does not read it.
    assert (lineweave.convert_raw_image_to_svg(data, colormode="binary", color_precision=value)
            == lineweave.convert_raw_image_to_svg(data, colormode="binary"))


def empty_document(width, height):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            "<!-- Generator: huemesh Lineweave 0.6.12 -->\n"
            f'<svg version="1.1" xmlns="http://www.w3.org/2000/svg" width="{width}" '
            f'height="{height}">\n</svg>\n')


@pytest.mark.parametrize("size", [(0, 0), (0, 5), (7, 0)])
@pytest.mark.parametrize("colormode", ["color", "binary"])
def test_pixels_with_a_side_of_zero_give_an_empty_document(size, colormode):
    assert lineweave.convert_pixels_to_svg([], size, colormode=colormode) == empty_document(*size)


def test_decoded_pictures_with_a_side_of_zero_are_refused(tmp_path, capfd):
    pam = b"P7\nWIDTH 0\nHEIGHT 3\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
    with pytest.raises(Exception, match="^Failed to decode img_bytes. $"):
        lineweave.convert_raw_image_to_svg(pam)
    (tmp_path / "empty.pam").write_bytes(pam)
    with pytest.raises(lineweave.FatalInternalError, match="No image file found"):
        lineweave.convert_image_to_svg_py(str(tmp_path / "empty.pam"), str(tmp_path / "e.svg"))
    capfd.readouterr()
    assert not (tmp_path / "e.svg").exists()


def grey_ramp(width, height):
    return Image.fromarray(np.tile(np.linspace(0, 255, width).astype(np.uint8), (height, 1)))


def red_to_blue(width, height):
    t = np.tile(np.linspace(0, 1, width), (height, 1))
    return Image.fromarray(np.round(np.dstack([255 * (1 - t), 0 * t, 255 * t])).astype(np.uint8))


# Paths of smooth gradients: one flat colour at every precision and size up to the point where
# neighbours differ by two levels at precision 8; reduced to 16 colours first, one layer a band.
@pytest.mark.parametrize("make, width, height, options, paths", [
    (grey_ramp, 480, 320, {"color_precision": 6}, 1),
    (grey_ramp, 480, 320, {"color_precision": 7}, 1),
    (grey_ramp, 480, 320, {"color_precision": 8}, 1),
    (grey_ramp, 480, 320, {"layer_difference": 4}, 1),
    (grey_ramp, 240, 160, {}, 1),
    (grey_ramp, 240, 160, {"color_precision": 7}, 1),
    (grey_ramp, 240, 160, {"color_precision": 8}, 16),
    (red_to_blue, 480, 320, {"color_precision": 8}, 1),
    (red_to_blue, 240, 160, {}, 1),
])
def test_smooth_gradients_become_one_region(make, width, height, options, paths):
    data = png_bytes(make(width, height))
    assert lineweave.convert_raw_image_to_svg(data, **options).count("<path") == paths


@pytest.mark.parametrize("make", [grey_ramp, red_to_blue])
def test_a_gradient_reduced_to_sixteen_colours_keeps_its_bands(make):
    reduced = make(480, 320).convert("RGB").quantize(16)
    assert lineweave.convert_raw_image_to_svg(png_bytes(reduced)).count("<path") == 16


NUMBER = re.compile(r"-?\d+(?:\.\d+)?(?:e-?\d+)?")


def test_two_decimals_more_than_halve_the_sample_and_move_no_coordinate_by_more_than_half_a_unit():
    data = SAMPLE.read_bytes()
    full = lineweave.convert_raw_image_to_svg(data)
    two = lineweave.convert_raw_image_to_svg(data, path_precision=2)
    assert (len(full), len(two)) == (63439, 27922)
    assert "1.1330859374999989" in full
    pattern = r' d="([^"]*)" fill="(#\w+)" transform="([^"]*)"'
    paths_full, paths_two = re.findall(pattern, full), re.findall(pattern, two)
    assert len(paths_full) == len(paths_two)
    for (d_full, fill_full, at_full), (d_two, fill_two, at_two) in zip(paths_full, paths_two):
        # The same commands, each number rounded on its own; fill and translation as they were.
        assert re.sub(NUMBER, "#", d_full) == re.sub(NUMBER, "#", d_two)
        assert (fill_full, at_full) == (fill_two, at_two)
        for a, b in zip(NUMBER.findall(d_full), NUMBER.findall(d_two)):
            assert abs(float(a) - float(b)) <= 0.005 + 1e-9
            assert len(b.partition(".")[2]) <= 2


@pytest.mark.parametrize("mode", ["polygon", "none"])
def test_polygons_and_pixel_outlines_have_whole_numbers_only(mode):
    data = SAMPLE.read_bytes()
    svg = lineweave.convert_raw_image_to_svg(data, mode=mode)
    assert not re.search(r'd="[^"]*\.', svg)
    assert svg == lineweave.convert_raw_image_to_svg(data, mode=mode, path_precision=0)


def test_cutout_mode_merges_the_weather_icon_into_fewer_layers():
    data = (ROOT / "testdata" / "icon_weather_32.png").read_bytes()
    stacked = lineweave.convert_raw_image_to_svg(data)
    cutout = lineweave.convert_raw_image_to_svg(data, hierarchical="cutout")
    assert (stacked.count("<path"), cutout.count("<path")) == (16, 3)


def test_default_speckle_drops_small_marks_of_scanned_text():
    data = (ROOT / "testdata" / "scan_page.png").read_bytes()
    letter_i = {("263", "15"), ("264", "19")}  # the i of "segmentation": dot and stem
    found = {}
    for speckle in (4, 2, 1):
        svg = lineweave.convert_raw_image_to_svg(data, colormode="binary",
                                                 filter_speckle=speckle)
        places = set(re.findall(r"translate\((\d+),(\d+)\)", svg))
        found[speckle] = (svg.count("<path"), letter_i <= places, bool(letter_i & places))
    assert found == {4: (157, False, False), 2: (201, True, True), 1: (304, True, True)}
