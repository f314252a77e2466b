"""Hostile input costs what its size allows: small files declaring huge pictures, floods of
progressive scans, special and huge sparse files, lying length hints, and failures that must leave
an existing output file alone. Conversions that once took gigabytes or never ended run in a child
process, which reports how it ended and its peak resident memory; a limit on its address space
and a generous timeout guard the test run itself. Nothing here asserts a duration."""
import os
import pathlib
import resource
import struct
import subprocess
import sys

import pytest

import lineweave
from conftest import HEIGHT, WIDTH, pattern_pixels

DECODE = pathlib.Path(__file__).resolve().parent.parent / "data" / "decode"
PEAK_MB = 300           # what the child may hold at its peak: far below what the faults took
# The child's address space: a safety net, above the faults' allocations so that they show as
# resident memory (the libraries turn a refused allocation into an ordinary decode failure).
ADDRESS_SPACE = 3 << 30
HANG_GUARD = 60         # seconds; the conversions end in a fraction of a second
DECODE_FAILURE = "Exception: Failed to decode img_bytes. "
NOT_FOUND = '"No image file found at specified input path"'

CHILD = r"""
import resource
import sys
import lineweave
way, source = sys.argv[1], sys.argv[2]
try:
    if way == "bytes":
        with open(source, "rb") as f:
            lineweave.convert_raw_image_to_svg(f.read())
    else:
        lineweave.convert_image_to_svg_py(source, sys.argv[3])
    outcome = "converted"
except BaseException as e:
    outcome = type(e).__name__ + ": " + str(e)
print(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024)
print(outcome)
"""


def limit_address_space():
    resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))


def convert_in_child(way, *args):
    """How a conversion ends in a child process: "converted" or the exception's type and
    message. Fails when the child's peak resident memory exceeds PEAK_MB."""
    done = subprocess.run([sys.executable, "-c", CHILD, way, *map(str, args)],
                          preexec_fn=limit_address_space, capture_output=True, text=True,
                          timeout=HANG_GUARD)
    assert done.returncode == 0, done.stderr
    peak_mb, outcome = done.stdout.rstrip("\n").split("\n", 1)
    assert int(peak_mb) < PEAK_MB, (outcome, peak_mb)
    return outcome


def test_the_child_converts_an_ordinary_picture_within_the_limit(tmp_path):
    # The limits leave room for ordinary work, so a refusal below is the intake's own.
    source = tmp_path / "ordinary.png"
    source.write_bytes((DECODE / "rgba.png").read_bytes())
    assert convert_in_child("bytes", source) == "converted"


def padded_gif(side, comment_blocks):
    """A side x side logical screen holding a 1 x 1 frame, after a long comment."""
    comment = b"".join(b"\xff" + bytes(255) for _ in range(comment_blocks)) + b"\x00"
    frame = b"\x2c" + struct.pack("<HHHHB", 0, 0, 1, 1, 0) + b"\x02\x02\x44\x01\x00"
    return (b"GIF89a" + struct.pack("<HHBBB", side, side, 0x80, 0, 0) + bytes(6) +
            b"\x21\xfe" + comment + frame + b"\x3b")


@pytest.mark.parametrize("name", [
    "regression_tiff_deflate_bomb.tif",      # allocated 2.5 GB
    "regression_tiff_unknown_codec.tif",     # allocated 1.8 GB: no codec for compression 50123
    "regression_tiff_pixarlog_bomb.tif",     # allocated 1.8 GB
    "regression_tiff_next_bomb.tif",         # allocated 1.1 GB, and decoded as white
    "regression_tiff_next_tiles_bomb.tif",   # allocated 1 GB for 24 KB of 16 x 16384 tiles
    "regression_png_chunk_beyond_data.png",  # allocated and cleared 2 GB
    "regression_gif_padded_screen.gif",
    "regression_jpeg_scan_flood.jpg",        # decoded 156 scans
    "padded_gif_16000",                      # allocated 1 GB for a 16 KB file
])
def test_small_files_declaring_huge_pictures_are_refused_within_the_limit(tmp_path, name):
    source = tmp_path / "input"
    if name == "padded_gif_16000":
        source.write_bytes(padded_gif(16000, 64))
    else:
        source.write_bytes((DECODE / name).read_bytes())
    assert convert_in_child("bytes", source) == DECODE_FAILURE


@pytest.mark.parametrize("bits", [16, 24, 32])
@pytest.mark.parametrize("rows", ["bottom up", "top down"])
def test_a_true_colour_bmp_is_refused_by_its_headers_within_the_limit(tmp_path, bits, rows):
    # 16384 x 16384 in the 32 MiB that 8 pixels a byte would allow, though rows of these depths
    # take 2 to 4 bytes a pixel: refused once 1.1 GB was allocated.
    side = 16384
    height = -side if rows == "top down" else side
    data = side * side // 8
    info = struct.pack("<IiiHHIIiiII", 40, side, height, 1, bits, 0, 0, 2835, 2835, 0, 0)
    source = tmp_path / "input.bmp"
    source.write_bytes(b"BM" + struct.pack("<IHHI", 54 + data, 0, 0, 54) + info + bytes(data))
    assert convert_in_child("bytes", source) == DECODE_FAILURE


def special_files(tmp_path):
    fifo = tmp_path / "fifo.png"
    os.mkfifo(fifo)
    device = tmp_path / "zero.png"
    device.symlink_to("/dev/zero")
    folder = tmp_path / "folder.png"
    folder.mkdir()
    return [fifo, device, folder]


def test_special_files_are_not_found_and_never_block(tmp_path):
    # A FIFO with no writer blocked in open forever; a device of zeros never ends.
    for source in special_files(tmp_path):
        outcome = convert_in_child("file", source, tmp_path / "out.svg")
        assert outcome.startswith("FatalInternalError: ") and outcome.endswith(NOT_FOUND), source
    assert not (tmp_path / "out.svg").exists()


def sparse(path, head, size=3 << 30):
    with open(path, "wb") as f:
        f.write(head)
        f.truncate(size)
    return path


def test_huge_sparse_files_are_judged_by_their_first_bytes(tmp_path):
    ihdr = struct.pack(">IIBBBBB", 1, 1, 8, 6, 0, 0, 0)
    png_head = b"\x89PNG\r\n\x1a\n" + struct.pack(">I", 13) + b"IHDR" + ihdr + bytes(4)
    refused = [
        sparse(tmp_path / "zeros.png", b""),       # no signature: nothing more is read
        sparse(tmp_path / "header.png", png_head),  # zeros where the next chunk should start
        sparse(tmp_path / "zeros.webp", b""),      # neither container nor bitstream
        sparse(tmp_path / "zeros.tga", b""),       # a picture of no pixels
        sparse(tmp_path / "zeros.bmp", b"BM"),     # no header after the signature
        # a header of 20 bytes, which no decoder takes (OS/2's has 12, the others 40 or more)
        sparse(tmp_path / "header20.bmp", b"BM" + struct.pack("<IHHII", 0, 0, 0, 34, 20)),
    ]
    for source in refused:
        outcome = convert_in_child("file", source, tmp_path / "out.svg")
        assert outcome.startswith("FatalInternalError: ") and outcome.endswith(NOT_FOUND), source
    # A farbfeld picture is read only as far as its declared pixels go.
    pixels = pattern_pixels()
    farbfeld = b"farbfeld" + struct.pack(">II", WIDTH, HEIGHT) + b"".join(
        struct.pack(">4H", *(v * 257 for v in p)) for p in pixels)
    out = tmp_path / "out.svg"
    assert convert_in_child("file", sparse(tmp_path / "tail.ff", farbfeld), out) == "converted"
    assert out.read_text() == lineweave.convert_pixels_to_svg(pixels, (WIDTH, HEIGHT))
    # So are a WebP container, a TGA, an uncompressed BMP (OS/2's 12-byte header too) and a PNG
    # whose end chunk comes after 100 others: the tail is never read.
    for name in ["lossless.webp", "rgba_rle.tga", "rgb.tga", "rgb24.bmp", "rgba32.bmp",
                 "os2_rgb24.bmp", "chunks_100.png"]:
        picture = (DECODE / name).read_bytes()
        tailed = sparse(tmp_path / ("tail_" + name), picture)
        assert convert_in_child("file", tailed, out) == "converted", name
        assert out.read_text() == lineweave.convert_raw_image_to_svg(picture, name.split(".")[1])


class Overstating:
    """A sequence whose __len__ claims far more items than it yields."""

    def __init__(self, items, claimed):
        self.items = list(items)
        self.claimed = claimed

    def __len__(self):
        return self.claimed

    def __getitem__(self, i):
        return self.items[i]  # IndexError ends the iteration


@pytest.mark.parametrize("claimed", [1 << 40, sys.maxsize, (1 << 62) + 1])
def test_overstated_lengths_are_only_hints(claimed):
    # They once ended in MemoryError, in FatalInternalError('vector::reserve') or, when the
    # reservation of 4 bytes a pixel wrapped, in success by accident.
    pixels = pattern_pixels()
    want = lineweave.convert_pixels_to_svg(pixels, (WIDTH, HEIGHT))
    assert lineweave.convert_pixels_to_svg(Overstating(pixels, claimed), (WIDTH, HEIGHT)) == want
    data = (DECODE / "rgba.png").read_bytes()
    assert (lineweave.convert_raw_image_to_svg(Overstating(data, claimed)) ==
            lineweave.convert_raw_image_to_svg(data))


def test_understated_lengths_are_only_hints():
    pixels = pattern_pixels()
    want = lineweave.convert_pixels_to_svg(pixels, (WIDTH, HEIGHT))
    assert lineweave.convert_pixels_to_svg(Overstating(pixels, 1), (WIDTH, HEIGHT)) == want
    assert lineweave.convert_pixels_to_svg(Overstating(pixels, 0), (WIDTH, HEIGHT)) == want


def test_a_failure_while_the_text_is_made_leaves_an_existing_output_file_untouched(tmp_path):
    # The number text refuses a precision above 65535 when it writes the first float, after the
    # conversion itself succeeded.
    source = tmp_path / "picture.png"
    source.write_bytes((DECODE / "rgba.png").read_bytes())
    out = tmp_path / "out.svg"
    out.write_text("keep me")
    for target in (out, tmp_path / "new.svg"):
        with pytest.raises(lineweave.FatalInternalError) as info:
            lineweave.convert_image_to_svg_py(str(source), str(target), path_precision=70000)
        assert "Formatting argument out of range" in str(info.value)
    assert out.read_text() == "keep me"
    assert not (tmp_path / "new.svg").exists()
