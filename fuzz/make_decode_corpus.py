#!/usr/bin/env python3
"""Makes the seed corpus of decode_fuzz (fuzz/corpus/decode/) from the intake's test pictures,
the hand-made hostile ones and those of the Pillow comparison (pillow_<name>) included: each
file is the format's number (the order of decode::Format) followed by the picture."""
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
SOURCE = ROOT / "lineweave" / "tests" / "data" / "decode"
TARGET = ROOT / "fuzz" / "corpus" / "decode"
# The number of each format word (a file's extension): the format's place in decode::Format
# (lineweave/src/decode/decode.hpp). Every file of the corpus and of fuzz/regressions/decode/
# starts with one, so the order is append only: a new format takes the next number.
# lineweave/tests/python/test_format_lists.py holds this to the intake's table of words.
FORMATS = {"png": 0, "jpg": 1, "jpeg": 1, "gif": 2, "webp": 3,
           "pbm": 4, "pgm": 4, "ppm": 4, "pam": 4, "tif": 5, "tiff": 5, "tga": 6, "dds": 7,
           "bmp": 8, "ico": 9, "hdr": 10, "ff": 11, "farbfeld": 11, "avif": 12}
SKIP = {"bomb.png", "huge.png"}  # decode to nothing at once: no use as seeds

TARGET.mkdir(parents=True, exist_ok=True)
for folder, prefix in ((SOURCE, ""), (SOURCE / "pillow", "pillow_")):
    for path in sorted(folder.iterdir()):
        number = FORMATS.get(path.suffix[1:])
        if number is None or path.name in SKIP or path.stat().st_size > 4096:
            continue
        (TARGET / (prefix + path.name)).write_bytes(bytes([number]) + path.read_bytes())
