"""convert_image_to_svg_py: the format from the extension, the output file, failures as fatal
errors."""
import os
import signal
import subprocess
import sys
import time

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


def cpu_seconds(pid):
    """The processor time a process has used so far."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


CTRL_C_CHILD = """
import pathlib, sys, lineweave
out = pathlib.Path(sys.argv[2])
print("converting", flush=True)
try:
    lineweave.convert_image_to_svg_py(sys.argv[1], str(out))
    import time
    time.sleep(60)
except KeyboardInterrupt:
    text = out.read_text()
    whole = text.startswith("<?xml") and text.endswith("</svg>\\n")
    leftovers = [p.name for p in out.parent.iterdir() if p.name.endswith(".tmp")]
    sys.exit(3 if whole and not leftovers else 4)
sys.exit(0)
"""


def test_ctrl_c_during_a_conversion_takes_effect_once_the_output_is_replaced(tmp_path):
    # SIGINT is sent while the child spends processor time in the call (a noisy picture takes
    # about half a second); the interpreter lock is held throughout, so the KeyboardInterrupt
    # comes when the call has returned, with the document whole at the output path.
    if not os.path.exists(f"/proc/{os.getpid()}/stat"):
        pytest.skip("no /proc here")
    import numpy as np
    from PIL import Image
    source = tmp_path / "noise.png"
    pixels = np.random.default_rng(24).integers(0, 256, (600, 600, 3), dtype=np.uint8)
    Image.fromarray(pixels).save(source)
    out = tmp_path / "out.svg"
    out.write_text("earlier")
    child = subprocess.Popen([sys.executable, "-c", CTRL_C_CHILD, str(source), str(out)],
                             stdout=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "converting\n"
        start = cpu_seconds(child.pid)
        while cpu_seconds(child.pid) < start + 0.05:
            assert child.poll() is None, "the conversion ended before it could be interrupted"
            time.sleep(0.002)
        child.send_signal(signal.SIGINT)
        assert child.wait(timeout=60) == 3
    finally:
        child.kill()
        child.wait()
