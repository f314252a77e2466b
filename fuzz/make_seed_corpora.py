#!/usr/bin/env python3
"""Makes the seed corpora of binary_image_fuzz and convert_fuzz (fuzz/corpus/binary_image/ and
fuzz/corpus/convert/) from small drawn pictures. Deterministic: running it again writes the same
files. The convert seeds follow the input layout that convert_fuzz.cpp reads:

  modes byte (bit 0 binary, bit 1 cut-out, bits 2-3 path mode, bit 5 path precision given,
  bit 6 extreme values), the option bytes, the sink's refusal byte, the generator seed (4 bytes),
  then the picture: kind byte (bit 0 raw pixels; else the palette size - 1 in bits 1 to 3),
  width, height, the palette (4 bytes a colour) and one palette index a pixel, or 4 bytes a
  pixel when raw.
"""
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent
BINARY = ROOT / "corpus" / "binary_image"
CONVERT = ROOT / "corpus" / "convert"

# Small drawings: '#' set, '.' clear.
DRAWINGS = {
    "dot": ["#"],
    "diagonal_pair": ["#.", ".#"],
    "anti_diagonal": [".#", "#."],
    "ring": ["#####", "#...#", "#.#.#", "#...#", "#####"],
    "nested": ["#######", "#.....#", "#.###.#", "#.#.#.#", "#.###.#", "#.....#", "#######"],
    "letter_a": ["..##..", ".#..#.", "#....#", "######", "#....#", "#....#"],
    "checker": ["#.#.#.", ".#.#.#", "#.#.#.", ".#.#.#"],
    "bridge": ["##....", "###...", ".####.", "...###", "....##"],
    "comb": ["#.#.#.#", "#.#.#.#", "#######"],
    "spiral": ["#########", "........#", "#######.#", "#.....#.#", "#.###.#.#", "#.#...#.#",
               "#.#####.#", "#.......#", "#########"],
    "blob": ["..####..", ".######.", "########", "###..###", "###..###", "########",
             ".######.", "..####.."],
    "thin_lines": ["#........", ".#.......", "..#......", "...######", "........#"],
}


def text_form(rows):
    return "".join(r.replace("#", "*").replace(".", "-") + "\n" for r in rows)


def write(folder, name, data):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def binary_seeds():
    for name, rows in DRAWINGS.items():
        write(BINARY, name + ".txt", text_form(rows).encode())
    write(BINARY, "empty.txt", b"")
    write(BINARY, "crlf.txt", b"**\r\n*")
    write(BINARY, "lone_cr.txt", b"*\r*\n-*-\n")
    write(BINARY, "width_zero.txt", b"\n\n\n")
    write(BINARY, "runs_on.txt", b"*-\n-**\n*-\n")  # a longer line runs into the next row


def default_options(modes):
    # speckle 4, precision 6, layer difference 16, corner 60, splice 45, length 4.0,
    # 10 iterations (each as its byte under the target's ranges)
    return bytes([modes, 4, 5, 20, 90, 75, 64, 10])


def palette_picture(rows, legend):
    colours = sorted(set("".join(rows)))
    index = {c: i for i, c in enumerate(colours)}
    out = bytes([len(colours) - 1 << 1, len(rows[0]), len(rows)])
    for c in colours:
        out += bytes(legend[c])
    for r in rows:
        out += bytes(index[c] for c in r)
    return out


def raw_picture(w, h, pixel):
    out = bytes([1, w, h])
    for y in range(h):
        for x in range(w):
            out += bytes(pixel(x, y))
    return out


LEGEND = {
    "#": (20, 20, 20, 255), ".": (240, 240, 240, 255), "r": (200, 40, 40, 255),
    "b": (30, 60, 220, 255), "t": (0, 0, 0, 0), "g": (40, 180, 60, 255),
}


def convert_pictures():
    pics = {}
    for name, rows in DRAWINGS.items():
        pics["bw_" + name] = palette_picture(rows, LEGEND)
    pics["colour_blocks"] = palette_picture(
        ["rrrrbbbb", "rrrrbbbb", "rr..bb..", "rr..bb..", "gggg####", "gggg####",
         "gg##gg##", "gg##gg##"], LEGEND)
    # Transparent around a shape: keyed.
    pics["transparent_frame"] = palette_picture(
        ["tttttttttt", "tttttttttt", "tt######tt", "tt#rrrr#tt", "tt#rrrr#tt", "tt######tt",
         "tttttttttt", "tttttttttt"], LEGEND)
    # Two pixels wide: always keyed.
    pics["narrow"] = palette_picture(["r#", "#r", "bb", "t."], LEGEND)
    # All six fixed key candidates and transparency: the key comes from the generator.
    every = {"R": (255, 0, 0, 255), "G": (0, 255, 0, 255), "B": (0, 0, 255, 255),
             "Y": (255, 255, 0, 255), "C": (0, 255, 255, 255), "t": (0, 0, 0, 0)}
    pics["all_keys"] = palette_picture(["RGBYCt", "tttttt", "tttttt", "tttttt", "CYBGRt"], every)
    pics["gradient"] = raw_picture(16, 12, lambda x, y: (x * 16, y * 20, (x + y) * 8, 255))
    pics["soft_alpha"] = raw_picture(12, 12, lambda x, y: (200, 100, 50, (x * y * 7) % 256))
    pics["noise"] = raw_picture(10, 10, lambda x, y: ((x * 73 + y * 151) % 256,
                                                       (x * 37 + y * 89) % 256,
                                                       (x * 11 + y * 201) % 256, 255))
    pics["empty"] = bytes([0, 0, 0]) + bytes(LEGEND["#"])
    pics["one_row"] = palette_picture(["#.#..##.r"], LEGEND)
    return pics


def convert_seeds():
    tail = bytes([255]) + (7).to_bytes(4, "big")  # no refusal within a small document; seed 7
    for name, picture in convert_pictures().items():
        for colour, label in ((0, "stacked"), (2, "cutout"), (1, "binary")):
            for mode, mode_label in ((0, "none"), (4, "polygon"), (8, "spline")):
                options = default_options(colour | mode)
                write(CONVERT, f"{name}_{label}_{mode_label}", options + tail + picture)
    # Options away from their defaults, on one picture each.
    blocks = convert_pictures()["colour_blocks"]
    ring = convert_pictures()["bw_nested"]
    variants = {
        # precision 2 decimals, layer difference 0 (diagonal joining), speckle 0
        "precision_diagonal": bytes([8 | 0x20, 0, 1, 4, 90, 75, 64, 10, 2]),
        # short segments, many passes, tight corners
        "short_segments": bytes([8, 1, 7, 30, 10, 20, 8, 12]),
        # no passes in spline mode: the expected fatal error
        "zero_iterations": bytes([8, 4, 5, 20, 90, 75, 64, 0]),
        # colour precision 0 (an extreme value): the expected fatal error of the shift
        "precision_zero": bytes([8 | 0x40, 1]) + (0).to_bytes(4, "big") + (16).to_bytes(4, "big")
                          + (60).to_bytes(4, "big") + (45).to_bytes(4, "big") + bytes([64, 10]),
        # extreme values: speckle index 2 (65535), then four 32-bit numbers, length NaN
        "extreme": bytes([8 | 0x40, 2]) + (0x7FFFFFFF).to_bytes(4, "big")
                   + (0x80000000).to_bytes(4, "big") + (720).to_bytes(4, "big")
                   + (0xFFFFFF00).to_bytes(4, "big") + bytes([0, 3]),
        # the sink refuses its third piece
        "refusing_sink": bytes([8, 4, 5, 20, 90, 75, 64, 10]),
    }
    for name, options in variants.items():
        refuse = 2 if name == "refusing_sink" else 255
        for pic_name, picture in (("blocks", blocks), ("ring", ring)):
            data = options + bytes([refuse]) + (7).to_bytes(4, "big") + picture
            write(CONVERT, f"option_{name}_{pic_name}", data)
            write(CONVERT, f"option_{name}_{pic_name}_binary", bytes([data[0] | 1]) + data[1:])


binary_seeds()
convert_seeds()
