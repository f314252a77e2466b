"""Turns raster images into SVG drawings of filled colour regions.

Type information for the extension module ``lineweave`` (a single compiled file, so its types
live in this stub-only package beside it). Three functions, one image per call; they differ
only in how the picture comes in and how the SVG document goes out, and all take the same
tracing options. Leaving an option out and passing None both mean its default.

Option words are compared exactly (case-sensitive, no trimming); at run time an unknown word
means the default, so the words listed here are the only ones that select anything.
"""

from collections.abc import Sequence
from typing import Literal, Protocol, SupportsIndex

__all__ = ["convert_image_to_svg_py", "convert_raw_image_to_svg", "convert_pixels_to_svg"]

_ColorMode = Literal["color", "binary"]
_Hierarchical = Literal["stacked", "cutout"]
_PathMode = Literal["spline", "polygon", "none"]

# What img_bytes takes: a sequence of integers (0 to 255 at run time): bytes, bytearray,
# memoryview, a list, a one-dimensional numpy array; not a str, whose items are str. Neither
# Buffer nor Sequence would do: numpy's stubs give an array the buffer protocol only from
# Python 3.12 on, and an array is no Sequence.
class _ByteSequence(Protocol):
    def __len__(self) -> int: ...
    def __getitem__(self, index: int, /) -> SupportsIndex: ...

class FatalInternalError(BaseException):
    """A conversion that had to stop: a broken internal limit, or any failure of
    convert_image_to_svg_py (missing or undecodable input file, an output file that cannot be
    created or written, no free key colour for transparency).

    Derives from BaseException, not Exception, so ``except Exception`` does not catch it; code
    that must go on catches ``(Exception, lineweave.FatalInternalError)``. Diagnostic lines go to
    standard error first. The module stays usable for later calls.
    """

def convert_image_to_svg_py(
    image_path: str,
    out_path: str,
    colormode: _ColorMode | None = None,
    hierarchical: _Hierarchical | None = None,
    mode: _PathMode | None = None,
    filter_speckle: SupportsIndex | None = None,
    color_precision: SupportsIndex | None = None,
    layer_difference: SupportsIndex | None = None,
    corner_threshold: SupportsIndex | None = None,
    length_threshold: float | None = None,
    max_iterations: SupportsIndex | None = None,
    splice_threshold: SupportsIndex | None = None,
    path_precision: SupportsIndex | None = None,
) -> None:
    """Convert the image file at image_path into an SVG file at out_path.

    image_path: path of the picture (str). Its format comes from the file name's extension
        alone, in any case: png, jpg, jpeg, gif, webp, pbm, pgm, ppm, pam, tif, tiff, tga, dds,
        bmp, ico, hdr, ff, farbfeld. A file without one of these extensions is refused.
    out_path: path of the SVG file (str); written only after the conversion succeeded, into
        a new file beside it that then replaces it, so a failed call (a full disk included)
        leaves an existing file untouched and no new file behind. Written in place instead
        (emptied, then written), where a failed write can leave part of the document: a file
        in a folder that refuses new files (its permissions, a read-only file system), another
        user's file that the process may write, a file mounted on a path of its own, a file
        reached through /proc (/dev/stdout). A FIFO
        or a device is written to; a directory is refused. A symbolic link stays and its
        target is replaced; in a sticky folder that anyone may write in (/tmp), only the
        caller's links, files and FIFOs and the folder owner's are followed or written to, as
        the system's protected_symlinks, protected_regular and protected_fifos rules say,
        whatever the machine's setting.

    Every failure (no such file, an unknown extension, a picture that does not decode, an
    output file that cannot be created or written) raises FatalInternalError, not Exception.

    Options (all: None means the default):
    colormode: "color" (default) traces regions of like colour; "binary" traces the dark
        shapes in black: a pixel is dark when its red value is below 128, whatever its green,
        blue and alpha.
    hierarchical: colour mode only. "stacked" (default): regions are layers drawn over one
        another; "cutout": the layered result is clustered a second time, so that regions are
        cut out of one another instead of stacked.
    mode: "spline" (default): outlines smoothed and fitted with cubic curves; "polygon":
        simplified polygons; "none": the pixel outlines as walked (staircase edges).
    filter_speckle: speckle size, a side length in pixels (default 4); its square is the
        speckle area. Black and white: shapes of fewer pixels than the area are dropped, so 0
        and 1 keep every shape. Colour: a region stays a layer of its own only with more
        pixels than the area and more pixels than it has boundary pixels (pixels not all of
        whose four neighbours are in it); smaller ones merge into a neighbour. Single pixels
        and lines one or two pixels wide can stay layers only at 0; 1 already melts them, and
        2 x 2 blocks.
    color_precision: colour mode only: significant bits per colour channel when comparing
        colours, 1 to 8 (default 6); more bits keep more regions. From 0 down to -2147483639
        it raises FatalInternalError; any other value acts as the one of 1 to 8 that it
        equals modulo 8 (9 as 1, 16 as 8, -2147483648 as 8, -2147483647 as 1).
    layer_difference: colour mode only: how different from its closest neighbour a region
        must be to stay a layer of its own (default 16); smaller values keep more layers; 0
        also joins pixels that touch only at a corner.
    corner_threshold: spline mode only: turning angle in whole degrees from which a point is
        kept as a corner (default 60).
    length_threshold: spline mode only: longest segment, in pixels, that the smoothing leaves
        undivided (default 4.0).
    max_iterations: spline mode only: most smoothing passes (default 10); 0 raises
        FatalInternalError as soon as a shape is traced.
    splice_threshold: spline mode only: accumulated turning angle in whole degrees at which a
        curve is cut into separate curves (default 45).
    path_precision: decimals of the path coordinates, 0 or more (default None: the shortest
        form that reads back as the same number).
    """

def convert_raw_image_to_svg(
    img_bytes: _ByteSequence,
    img_format: str | None = None,
    colormode: _ColorMode | None = None,
    hierarchical: _Hierarchical | None = None,
    mode: _PathMode | None = None,
    filter_speckle: SupportsIndex | None = None,
    color_precision: SupportsIndex | None = None,
    layer_difference: SupportsIndex | None = None,
    corner_threshold: SupportsIndex | None = None,
    length_threshold: float | None = None,
    max_iterations: SupportsIndex | None = None,
    splice_threshold: SupportsIndex | None = None,
    path_precision: SupportsIndex | None = None,
) -> str:
    """Convert an encoded picture (the contents of an image file) and return the SVG text.

    img_bytes: the encoded picture: bytes, bytearray, memoryview, a one-dimensional uint8
        numpy array or any other sequence of integers 0 to 255 (not str).
    img_format: a format word, in any case: png, jpg, jpeg, gif, webp, pbm, pgm, ppm, pam, tif,
        tiff, tga, dds, bmp, ico, hdr, ff, farbfeld (default None). A known word decides the
        format; None or an unknown word lets the leading bytes decide (TGA needs its word).

    Raises Exception("Failed to decode img_bytes. ") when the bytes do not decode,
    Exception("Failed to convert the image. ") when no free key colour for transparency is
    found, TypeError, ValueError or OverflowError for arguments of the wrong type, length or
    range, and FatalInternalError (not an Exception) for a broken internal limit.

    Options (all: None means the default):
    colormode: "color" (default) traces regions of like colour; "binary" traces the dark
        shapes in black: a pixel is dark when its red value is below 128, whatever its green,
        blue and alpha.
    hierarchical: colour mode only. "stacked" (default): regions are layers drawn over one
        another; "cutout": the layered result is clustered a second time, so that regions are
        cut out of one another instead of stacked.
    mode: "spline" (default): outlines smoothed and fitted with cubic curves; "polygon":
        simplified polygons; "none": the pixel outlines as walked (staircase edges).
    filter_speckle: speckle size, a side length in pixels (default 4); its square is the
        speckle area. Black and white: shapes of fewer pixels than the area are dropped, so 0
        and 1 keep every shape. Colour: a region stays a layer of its own only with more
        pixels than the area and more pixels than it has boundary pixels (pixels not all of
        whose four neighbours are in it); smaller ones merge into a neighbour. Single pixels
        and lines one or two pixels wide can stay layers only at 0; 1 already melts them, and
        2 x 2 blocks.
    color_precision: colour mode only: significant bits per colour channel when comparing
        colours, 1 to 8 (default 6); more bits keep more regions. From 0 down to -2147483639
        it raises FatalInternalError; any other value acts as the one of 1 to 8 that it
        equals modulo 8 (9 as 1, 16 as 8, -2147483648 as 8, -2147483647 as 1).
    layer_difference: colour mode only: how different from its closest neighbour a region
        must be to stay a layer of its own (default 16); smaller values keep more layers; 0
        also joins pixels that touch only at a corner.
    corner_threshold: spline mode only: turning angle in whole degrees from which a point is
        kept as a corner (default 60).
    length_threshold: spline mode only: longest segment, in pixels, that the smoothing leaves
        undivided (default 4.0).
    max_iterations: spline mode only: most smoothing passes (default 10); 0 raises
        FatalInternalError as soon as a shape is traced.
    splice_threshold: spline mode only: accumulated turning angle in whole degrees at which a
        curve is cut into separate curves (default 45).
    path_precision: decimals of the path coordinates, 0 or more (default None: the shortest
        form that reads back as the same number).
    """

def convert_pixels_to_svg(
    rgba_pixels: Sequence[tuple[SupportsIndex, SupportsIndex, SupportsIndex, SupportsIndex]],
    size: tuple[SupportsIndex, SupportsIndex],
    colormode: _ColorMode | None = None,
    hierarchical: _Hierarchical | None = None,
    mode: _PathMode | None = None,
    filter_speckle: SupportsIndex | None = None,
    color_precision: SupportsIndex | None = None,
    layer_difference: SupportsIndex | None = None,
    corner_threshold: SupportsIndex | None = None,
    length_threshold: float | None = None,
    max_iterations: SupportsIndex | None = None,
    splice_threshold: SupportsIndex | None = None,
    path_precision: SupportsIndex | None = None,
) -> str:
    """Convert a list of RGBA pixels and return the SVG text.

    rgba_pixels: (r, g, b, a) tuples of integers 0 to 255, row by row from the top row, each
        row from left to right.
    size: (width, height), a tuple; width times height must equal len(rgba_pixels).

    Raises Exception("Length of rgba_pixels does not match given image size. ...") when the
    counts differ, Exception("Failed to convert the image. ") when no free key colour for
    transparency is found, TypeError, ValueError or OverflowError for arguments of the wrong
    type, length or range, and FatalInternalError (not an Exception) for a broken internal
    limit.

    Options (all: None means the default):
    colormode: "color" (default) traces regions of like colour; "binary" traces the dark
        shapes in black: a pixel is dark when its red value is below 128, whatever its green,
        blue and alpha.
    hierarchical: colour mode only. "stacked" (default): regions are layers drawn over one
        another; "cutout": the layered result is clustered a second time, so that regions are
        cut out of one another instead of stacked.
    mode: "spline" (default): outlines smoothed and fitted with cubic curves; "polygon":
        simplified polygons; "none": the pixel outlines as walked (staircase edges).
    filter_speckle: speckle size, a side length in pixels (default 4); its square is the
        speckle area. Black and white: shapes of fewer pixels than the area are dropped, so 0
        and 1 keep every shape. Colour: a region stays a layer of its own only with more
        pixels than the area and more pixels than it has boundary pixels (pixels not all of
        whose four neighbours are in it); smaller ones merge into a neighbour. Single pixels
        and lines one or two pixels wide can stay layers only at 0; 1 already melts them, and
        2 x 2 blocks.
    color_precision: colour mode only: significant bits per colour channel when comparing
        colours, 1 to 8 (default 6); more bits keep more regions. From 0 down to -2147483639
        it raises FatalInternalError; any other value acts as the one of 1 to 8 that it
        equals modulo 8 (9 as 1, 16 as 8, -2147483648 as 8, -2147483647 as 1).
    layer_difference: colour mode only: how different from its closest neighbour a region
        must be to stay a layer of its own (default 16); smaller values keep more layers; 0
        also joins pixels that touch only at a corner.
    corner_threshold: spline mode only: turning angle in whole degrees from which a point is
        kept as a corner (default 60).
    length_threshold: spline mode only: longest segment, in pixels, that the smoothing leaves
        undivided (default 4.0).
    max_iterations: spline mode only: most smoothing passes (default 10); 0 raises
        FatalInternalError as soon as a shape is traced.
    splice_threshold: spline mode only: accumulated turning angle in whole degrees at which a
        curve is cut into separate curves (default 45).
    path_precision: decimals of the path coordinates, 0 or more (default None: the shortest
        form that reads back as the same number).
    """
