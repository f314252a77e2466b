"""The module's shape: registration, signatures, the fatal error class, initialisation."""
import importlib
import inspect
import subprocess
import sys
import textwrap

import pytest

import lineweave

OPTIONS = ["colormode", "hierarchical", "mode", "filter_speckle", "color_precision",
           "layer_difference", "corner_threshold", "length_threshold", "max_iterations",
           "splice_threshold", "path_precision"]

FUNCTIONS = {
    "convert_image_to_svg_py": ["image_path", "out_path"],
    "convert_raw_image_to_svg": ["img_bytes", "img_format"],
    "convert_pixels_to_svg": ["rgba_pixels", "size"],
}
REQUIRED = {"convert_image_to_svg_py": 2, "convert_raw_image_to_svg": 1,
            "convert_pixels_to_svg": 2}


def test_all_lists_the_functions_in_registration_order():
    assert lineweave.__all__ == list(FUNCTIONS)
    for name in FUNCTIONS:
        assert callable(getattr(lineweave, name))
    assert lineweave.__name__ == "lineweave"
    assert isinstance(lineweave.__doc__, str) and lineweave.__doc__


@pytest.mark.parametrize("name", list(FUNCTIONS))
def test_signatures_have_the_leading_parameters_then_the_options(name):
    function = getattr(lineweave, name)
    parameters = list(inspect.signature(function).parameters.values())
    assert [p.name for p in parameters] == FUNCTIONS[name] + OPTIONS
    assert all(p.kind is inspect.Parameter.POSITIONAL_OR_KEYWORD for p in parameters)
    required = REQUIRED[name]
    assert all(p.default is inspect.Parameter.empty for p in parameters[:required])
    assert all(p.default is None for p in parameters[required:])


def test_text_signatures_and_docstrings():
    assert lineweave.convert_pixels_to_svg.__text_signature__ == (
        "(rgba_pixels, size, colormode=None, hierarchical=None, mode=None, filter_speckle=None, "
        "color_precision=None, layer_difference=None, corner_threshold=None, "
        "length_threshold=None, max_iterations=None, splice_threshold=None, "
        "path_precision=None)")
    assert lineweave.convert_image_to_svg_py.__doc__ == "Python binding"
    assert lineweave.convert_raw_image_to_svg.__doc__ is None
    assert lineweave.convert_pixels_to_svg.__doc__ is None


def test_fatal_error_class_derives_from_base_exception_only():
    error = lineweave.FatalInternalError
    assert issubclass(error, BaseException)
    assert not issubclass(error, Exception)
    assert "FatalInternalError" not in lineweave.__all__


def test_fatal_error_reports_on_stderr_and_the_module_survives(capfd):
    pixels = [(0, 0, 0, 255)] * 4
    with pytest.raises(lineweave.FatalInternalError) as info:
        lineweave.convert_pixels_to_svg(pixels, (2, 2), color_precision=0)
    assert str(info.value) == "assertion failed: is_same_color_a < 8"
    err = capfd.readouterr().err
    assert "src/color_clusters/runner" in err and "is_same_color_a < 8" in err
    # The module keeps working after the fatal error.
    assert lineweave.convert_pixels_to_svg(pixels, (2, 2)).startswith("<?xml")


def test_fatal_error_is_not_caught_by_except_exception():
    with pytest.raises(lineweave.FatalInternalError):
        try:
            lineweave.convert_pixels_to_svg([(0, 0, 0, 255)], (1, 1), color_precision=-5)
        except Exception:  # noqa: BLE001 - the point of the test
            pytest.fail("a fatal internal error must not be an Exception")


def test_a_second_initialisation_is_refused():
    first = sys.modules["lineweave"]
    del sys.modules["lineweave"]
    try:
        with pytest.raises(ImportError):
            importlib.import_module("lineweave")
    finally:
        sys.modules["lineweave"] = first
    assert first.convert_pixels_to_svg([], (0, 0)).endswith("</svg>\n")


def test_running_out_of_memory_raises_memory_error():
    # A child process with its address space capped decodes a picture whose RGBA form does not
    # fit: the allocation failure must come back as MemoryError, and the module stay usable.
    code = textwrap.dedent(
        """
        import resource
        import lineweave
        side = 16000
        pbm = b"P4 %d %d\\n" % (side, side) + bytes(side * side // 8)
        cap = 768 * 1024 * 1024
        resource.setrlimit(resource.RLIMIT_AS, (cap, cap))
        try:
            lineweave.convert_raw_image_to_svg(pbm, "pbm", colormode="binary")
        except MemoryError:
            print("memory error")
        print(lineweave.convert_pixels_to_svg([(0, 0, 0, 255)], (1, 1), colormode="binary", filter_speckle=1,
                                              mode="none").count("<path"))
        """
    )
    result = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                            timeout=120)
    assert result.returncode == 0, result.stderr
    assert result.stdout.split() == ["memory", "error", "1"]
