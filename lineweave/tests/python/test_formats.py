"""The image intake as Python sees it: every format, format words, signatures."""
import pytest

import lineweave
from conftest import HEIGHT, WIDTH, lossless_encodings, pattern_pixels, pil_bytes, pil_image

ENCODINGS = lossless_encodings()


@pytest.mark.parametrize("word, data, pixels", ENCODINGS, ids=[e[0] for e in ENCODINGS])
def test_lossless_formats_give_the_document_of_their_pixels(word, data, pixels):
    want = lineweave.convert_pixels_to_svg(pixels, (WIDTH, HEIGHT))
    assert lineweave.convert_raw_image_to_svg(data, word) == want
    assert lineweave.convert_raw_image_to_svg(data, word.upper()) == want
    if word != "tga":  # TGA has no signature
        assert lineweave.convert_raw_image_to_svg(data) == want


@pytest.mark.parametrize("fmt, word", [("JPEG", "jpg"), ("JPEG", "jpeg"), ("WEBP", "webp")])
def test_lossy_formats_decode_to_their_size(fmt, word):
    data = pil_bytes(pil_image(pattern_pixels(False), "RGB"), fmt, quality=95)
    for svg in (lineweave.convert_raw_image_to_svg(data, word),
                lineweave.convert_raw_image_to_svg(data)):
        assert f'width="{WIDTH}" height="{HEIGHT}"' in svg
        assert svg.count("<path") >= 1


def png():
    return pil_bytes(pil_image(pattern_pixels()), "PNG")


def test_bytes_bytearray_and_lists_are_equivalent():
    data = png()
    want = lineweave.convert_raw_image_to_svg(data)
    assert lineweave.convert_raw_image_to_svg(bytearray(data)) == want
    assert lineweave.convert_raw_image_to_svg(list(data)) == want
    assert lineweave.convert_raw_image_to_svg(tuple(data)) == want
    assert lineweave.convert_raw_image_to_svg(memoryview(data)) == want


def test_format_words():
    data = png()
    want = lineweave.convert_raw_image_to_svg(data)
    assert lineweave.convert_raw_image_to_svg(data, "PNG") == want
    assert lineweave.convert_raw_image_to_svg(data, "Png") == want
    # A word outside the table falls back to the leading bytes.
    assert lineweave.convert_raw_image_to_svg(data, "txt") == want
    assert lineweave.convert_raw_image_to_svg(data, " png") == want
    assert lineweave.convert_raw_image_to_svg(data, None) == want
    # A known word is used without looking at the bytes.
    for word in ("jpg", "gif", "tga", "ff"):
        with pytest.raises(Exception) as info:
            lineweave.convert_raw_image_to_svg(data, word)
        assert type(info.value) is Exception
        assert str(info.value) == "Failed to decode img_bytes. "


@pytest.mark.parametrize("data", [
    b"\x00\x00\x00\x20ftypavif" + bytes(40),
    b"\x89PNG\r\n\x1a\n" + bytes(40),
    b"GIF89a" + bytes(10),
    b"BM" + bytes(10),
    b"P6\n1 1\n255\n",
    b"farbfeld",
])
def test_recognised_but_undecodable_bytes_fail(data):
    with pytest.raises(Exception) as info:
        lineweave.convert_raw_image_to_svg(data)
    assert str(info.value) == "Failed to decode img_bytes. "


def test_avif_word_has_no_decoder():
    with pytest.raises(Exception) as info:
        lineweave.convert_raw_image_to_svg(png(), "avif")
    assert str(info.value) == "Failed to decode img_bytes. "


def test_truncated_encodings_fail_with_the_decode_message():
    for word, data, _ in ENCODINGS:
        with pytest.raises(Exception) as info:
            lineweave.convert_raw_image_to_svg(data[: len(data) // 2], word)
        assert str(info.value) == "Failed to decode img_bytes. ", word


def test_a_png_without_its_end_chunk_is_refused(tmp_path):
    # Its picture data whole, only the end chunk missing.
    data = png()
    assert data[-8:-4] == b"IEND"
    cut = data[:-12]
    with pytest.raises(Exception) as info:
        lineweave.convert_raw_image_to_svg(cut)
    assert str(info.value) == "Failed to decode img_bytes. "
    source = tmp_path / "cut.png"
    source.write_bytes(cut)
    with pytest.raises(lineweave.FatalInternalError) as info:
        lineweave.convert_image_to_svg_py(str(source), str(tmp_path / "out.svg"))
    assert str(info.value).endswith('"No image file found at specified input path"')
