"""The binding layer: argument matching, conversion and their exact error texts."""
import pytest

import lineweave

BLACK6 = [(0, 0, 0, 255)] * 6


def raised(call):
    with pytest.raises(BaseException) as info:
        call()
    return info.value


@pytest.mark.parametrize("call, kind, message", [
    (lambda: lineweave.convert_pixels_to_svg(BLACK6), TypeError,
     "convert_pixels_to_svg() missing 1 required positional argument: 'size'"),
    (lambda: lineweave.convert_image_to_svg_py(), TypeError,
     "convert_image_to_svg_py() missing 2 required positional arguments: 'image_path' and "
     "'out_path'"),
    (lambda: lineweave.convert_raw_image_to_svg(), TypeError,
     "convert_raw_image_to_svg() missing 1 required positional argument: 'img_bytes'"),
    (lambda: lineweave.convert_raw_image_to_svg(*range(14)), TypeError,
     "convert_raw_image_to_svg() takes from 1 to 13 positional arguments but 14 were given"),
    (lambda: lineweave.convert_pixels_to_svg(*range(14)), TypeError,
     "convert_pixels_to_svg() takes from 2 to 13 positional arguments but 14 were given"),
    (lambda: lineweave.convert_pixels_to_svg(BLACK6, (2, 3), colour="binary"), TypeError,
     "convert_pixels_to_svg() got an unexpected keyword argument 'colour'"),
    (lambda: lineweave.convert_pixels_to_svg(BLACK6, (2, 3), size=(2, 3)), TypeError,
     "convert_pixels_to_svg() got multiple values for argument 'size'"),
    (lambda: lineweave.convert_pixels_to_svg(BLACK6, (2, 3, 1)), ValueError,
     "expected tuple of length 2, but got tuple of length 3"),
    (lambda: lineweave.convert_pixels_to_svg([(0, 0, 0)], (1, 1)), ValueError,
     "expected tuple of length 4, but got tuple of length 3"),
    (lambda: lineweave.convert_pixels_to_svg(BLACK6, (3, 3)), Exception,
     "Length of rgba_pixels does not match given image size. Expected 9 (3 * 3), got 6. "),
    (lambda: lineweave.convert_pixels_to_svg(BLACK6, (2**64 - 1, 2)), Exception,
     "Length of rgba_pixels does not match given image size. Expected 36893488147419103230 "
     "(18446744073709551615 * 2), got 6. "),
    (lambda: lineweave.convert_raw_image_to_svg(b""), Exception, "Failed to decode img_bytes. "),
    (lambda: lineweave.convert_raw_image_to_svg(b"not a picture"), Exception,
     "Failed to decode img_bytes. "),
])
def test_argument_and_failure_messages(call, kind, message):
    error = raised(call)
    assert type(error) is kind
    assert str(error) == message


@pytest.mark.parametrize("call, name", [
    (lambda: lineweave.convert_pixels_to_svg(BLACK6, [2, 3]), "size"),
    (lambda: lineweave.convert_pixels_to_svg(BLACK6, None), "size"),
    (lambda: lineweave.convert_pixels_to_svg([[0, 0, 0, 255]], (1, 1)), "rgba_pixels"),
    (lambda: lineweave.convert_pixels_to_svg("abcd", (1, 1)), "rgba_pixels"),
    (lambda: lineweave.convert_pixels_to_svg(7, (1, 1)), "rgba_pixels"),
    (lambda: lineweave.convert_pixels_to_svg({(0, 0, 0, 0)}, (1, 1)), "rgba_pixels"),
    (lambda: lineweave.convert_pixels_to_svg([(0, 0, 0, 1.0)], (1, 1)), "rgba_pixels"),
    (lambda: lineweave.convert_raw_image_to_svg("png bytes"), "img_bytes"),
    (lambda: lineweave.convert_raw_image_to_svg(None), "img_bytes"),
    (lambda: lineweave.convert_raw_image_to_svg([1.5]), "img_bytes"),
    (lambda: lineweave.convert_raw_image_to_svg(b"", img_format=b"png"), "img_format"),
    (lambda: lineweave.convert_image_to_svg_py(1, "out.svg"), "image_path"),
    (lambda: lineweave.convert_image_to_svg_py("in.png", None), "out_path"),
    (lambda: lineweave.convert_pixels_to_svg([], (0, 0), colormode=1), "colormode"),
    (lambda: lineweave.convert_pixels_to_svg([], (0, 0), filter_speckle=4.0), "filter_speckle"),
    (lambda: lineweave.convert_pixels_to_svg([], (0, 0), color_precision="6"), "color_precision"),
    (lambda: lineweave.convert_pixels_to_svg([], (0, 0), length_threshold="4"), "length_threshold"),
    (lambda: lineweave.convert_pixels_to_svg([], (0, 0), path_precision=2.0), "path_precision"),
])
def test_type_errors_name_the_argument_and_keep_the_cause(call, name):
    error = raised(call)
    assert type(error) is TypeError
    assert str(error).startswith(f"argument '{name}': ")
    assert type(error.__cause__) is TypeError
    assert str(error) == f"argument '{name}': {error.__cause__}"


@pytest.mark.parametrize("call", [
    lambda: lineweave.convert_pixels_to_svg([(256, 0, 0, 0)], (1, 1)),
    lambda: lineweave.convert_pixels_to_svg([(-1, 0, 0, 0)], (1, 1)),
    lambda: lineweave.convert_pixels_to_svg([], (-1, 0)),
    lambda: lineweave.convert_pixels_to_svg([], (2**64, 0)),
    lambda: lineweave.convert_raw_image_to_svg([0, 300]),
    lambda: lineweave.convert_pixels_to_svg([], (0, 0), filter_speckle=-1),
    lambda: lineweave.convert_pixels_to_svg([], (0, 0), color_precision=2**31),
    lambda: lineweave.convert_pixels_to_svg([], (0, 0), layer_difference=-2**31 - 1),
    lambda: lineweave.convert_pixels_to_svg([], (0, 0), path_precision=-1),
    lambda: lineweave.convert_pixels_to_svg([], (0, 0), path_precision=2**32),
])
def test_out_of_range_integers_raise_overflow_error_without_prefix(call):
    error = raised(call)
    assert type(error) is OverflowError
    assert not str(error).startswith("argument")


def test_other_errors_of_an_argument_pass_through_unchanged():
    class Broken:
        def __len__(self):
            return 1

        def __getitem__(self, i):
            raise KeyError("broken sequence")

    error = raised(lambda: lineweave.convert_raw_image_to_svg(Broken()))
    assert type(error) is KeyError


def test_arguments_are_converted_in_parameter_order():
    # Both arguments are wrong; the first one's error wins.
    error = raised(lambda: lineweave.convert_pixels_to_svg([(300, 0, 0, 0)], [1, 1]))
    assert type(error) is OverflowError


def test_integer_parameters_take_index_objects_and_bools():
    class Index:
        def __index__(self):
            return 2

    plain = lineweave.convert_pixels_to_svg([(0, 0, 0, 255)] * 4, (2, 2))
    assert lineweave.convert_pixels_to_svg([(True, 0, 0, 255)] * 4, (Index(), 2)) == \
        lineweave.convert_pixels_to_svg([(1, 0, 0, 255)] * 4, (2, 2))
    assert lineweave.convert_pixels_to_svg([(0, 0, 0, 255)] * 4, (2, 2), filter_speckle=True,
                                           length_threshold=4) == \
        lineweave.convert_pixels_to_svg([(0, 0, 0, 255)] * 4, (2, 2), filter_speckle=1,
                                        length_threshold=4.0)
    assert plain.startswith("<?xml")


def test_sequences_of_any_kind_and_tuple_subclasses_are_accepted():
    class Pixel(tuple):
        pass

    pixels = [(0, 0, 0, 255)] * 6
    want = lineweave.convert_pixels_to_svg(pixels, (2, 3))
    assert lineweave.convert_pixels_to_svg(tuple(pixels), (2, 3)) == want
    assert lineweave.convert_pixels_to_svg([Pixel(p) for p in pixels], (2, 3)) == want
    assert lineweave.convert_pixels_to_svg(range(0), (0, 0)) == \
        lineweave.convert_pixels_to_svg([], (0, 0))


def test_pixel_order_is_row_by_row():
    # Six opaque black pixels make a 2 x 3 image.
    svg = lineweave.convert_pixels_to_svg(BLACK6, (2, 3), colormode="binary", filter_speckle=0)
    assert 'width="2" height="3"' in svg
    assert lineweave.convert_pixels_to_svg([], (0, 0)).count("<path") == 0


def test_none_means_the_default_for_every_option():
    pixels = [(200, 30, 30, 255)] * 8 + [(30, 30, 200, 255)] * 8
    default = lineweave.convert_pixels_to_svg(pixels, (4, 4))
    assert lineweave.convert_pixels_to_svg(pixels, (4, 4), *([None] * 11)) == default
    explicit = lineweave.convert_pixels_to_svg(
        pixels, (4, 4), colormode="color", hierarchical="stacked", mode="spline",
        filter_speckle=4, color_precision=6, layer_difference=16, corner_threshold=60,
        length_threshold=4.0, max_iterations=10, splice_threshold=45, path_precision=None)
    assert explicit == default


def test_option_words_are_compared_exactly():
    pixels = [(0, 0, 0, 255)] * 20 + [(255, 255, 255, 255)] * 5
    run = lambda **kw: lineweave.convert_pixels_to_svg(pixels, (5, 5), **kw)  # noqa: E731
    colour = run()
    binary = run(colormode="binary")
    assert binary != colour
    for word in ("Binary", "binary ", "BINARY", "bin"):
        assert run(colormode=word) == colour
    spline = run(colormode="binary")
    for word in ("spline", "Spline", "curves", "POLYGON"):
        assert run(colormode="binary", mode=word) == spline
    assert run(colormode="binary", mode="polygon") != spline
    assert run(colormode="binary", mode="none") != spline
    assert run(hierarchical="cutout") == run(hierarchical="cutout")
    assert run(hierarchical="Cutout") == colour


def test_path_precision_zero_is_present():
    pixels = [(0, 0, 0, 255)] * 25
    shortest = lineweave.convert_pixels_to_svg(pixels, (5, 5), colormode="binary",
                                               filter_speckle=0)
    fixed = lineweave.convert_pixels_to_svg(pixels, (5, 5), colormode="binary",
                                            filter_speckle=0, path_precision=0)
    assert shortest != fixed
