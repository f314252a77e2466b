"""convert_image_to_svg_py: the format from the extension, the output file, failures as fatal
errors."""
import pytest

import lineweave
from conftest import lossless_encodings

NOT_FOUND = '"No image file found at specified input path"'


@pytest.fixture()
def png_bytes():
    return dict((w, d) for w, d, _ in lossless_encodings())["png"]


def test_writes_the_document_of_the_file(tmp_path, png_bytes):
    source = tmp_path / "picture.png"
    source.write_bytes(png_bytes)
    out = tmp_path / "picture.svg"
    assert lineweave.convert_image_to_svg_py(str(source), str(out)) is None
    assert out.read_text() == lineweave.convert_raw_image_to_svg(png_bytes)
    # Options reach the file pipeline too.
    lineweave.convert_image_to_svg_py(str(source), str(out), "binary", filter_speckle=0)
    assert out.read_text() == lineweave.convert_raw_image_to_svg(png_bytes, None, "binary",
                                                                 filter_speckle=0)


@pytest.mark.parametrize("word, data, pixels", lossless_encodings(),
                         ids=[e[0] for e in lossless_encodings()])
def test_every_format_decodes_from_a_file(tmp_path, word, data, pixels):
    source = tmp_path / f"picture.{word}"
    source.write_bytes(data)
    out = tmp_path / "out.svg"
    lineweave.convert_image_to_svg_py(str(source), str(out))
    assert out.read_text() == lineweave.convert_raw_image_to_svg(data, word)


@pytest.mark.parametrize("name, decodes", [
    ("picture.PNG", True), ("picture.Png", True), ("picture", False), ("picture.jpe", False),
    ("picture.jpg", False), ("picture.", False), (".png", False),
])
def test_the_format_comes_from_the_extension_alone(tmp_path, png_bytes, name, decodes):
    source = tmp_path / name
    source.write_bytes(png_bytes)
    out = tmp_path / "out.svg"
    if decodes:
        lineweave.convert_image_to_svg_py(str(source), str(out))
        assert out.read_text().startswith("<?xml")
    else:
        with pytest.raises(lineweave.FatalInternalError) as info:
            lineweave.convert_image_to_svg_py(str(source), str(out))
        assert str(info.value).endswith(NOT_FOUND)
        assert not out.exists()


def test_failures_leave_an_existing_output_file_untouched(tmp_path, capfd):
    out = tmp_path / "out.svg"
    out.write_text("keep me")
    with pytest.raises(lineweave.FatalInternalError) as info:
        lineweave.convert_image_to_svg_py(str(tmp_path / "missing.png"), str(out))
    assert str(info.value).endswith(NOT_FOUND)
    assert "src/python/module" in capfd.readouterr().err
    assert out.read_text() == "keep me"


def test_a_conversion_failure_leaves_the_output_file_untouched(tmp_path):
    # Two pixels wide (so always keyed) and holding every colour: no key colour can be found.
    import numpy as np
    colours = np.arange(1 << 24, dtype=np.uint32)
    rgb = np.stack([(colours >> 16) & 255, (colours >> 8) & 255, colours & 255], axis=1)
    source = tmp_path / "every_colour.ppm"
    source.write_bytes(b"P6\n2 %d\n255\n" % ((1 << 24) // 2) + rgb.astype(np.uint8).tobytes())
    out = tmp_path / "out.svg"
    out.write_text("keep me")
    with pytest.raises(lineweave.FatalInternalError) as info:
        lineweave.convert_image_to_svg_py(str(source), str(out))
    assert str(info.value).endswith('"unable to find unused color in image to use as key"')
    assert out.read_text() == "keep me"


def test_an_output_file_that_cannot_be_created(tmp_path, png_bytes):
    source = tmp_path / "picture.png"
    source.write_bytes(png_bytes)
    with pytest.raises(lineweave.FatalInternalError) as info:
        lineweave.convert_image_to_svg_py(str(source), str(tmp_path / "no" / "out.svg"))
    assert str(info.value).endswith('"Cannot create output file."')


def test_a_refused_write_is_a_fatal_error(tmp_path, png_bytes):
    import os
    if not os.path.exists("/dev/full"):
        pytest.skip("no /dev/full here")
    source = tmp_path / "picture.png"
    source.write_bytes(png_bytes)
    with pytest.raises(lineweave.FatalInternalError) as info:
        lineweave.convert_image_to_svg_py(str(source), "/dev/full")
    assert str(info.value).startswith("failed to write file.")
