#!/usr/bin/env python3
"""Makes the small pictures that the intake tests decode (lineweave/tests/data/decode/).

Nearly every picture is one of three patterns the C++ tests know: the colour pattern (5 x 3), the
grey pattern (5 x 3) or a flat colour; a few TIFFs hold a row of pixels listed here (Lab,
associated alpha). Pillow and ImageMagick write the files (cjpeg, of libjpeg-turbo-progs, the
arithmetic-coded JPEG); the formats they cannot write (farbfeld, Radiance HDR, most PNM variants,
OS/2 bitmaps, TIFFs of extra samples, orientations, CMYK, Lab, associated alpha, odd sample sizes
or short strips, or compressed with NeXT or PixarLog, broken headers, hostile files) are written
byte by byte here.
Run it again after changing a pattern; the files are committed.

The pictures of decode/pillow/ are valid pictures of many kinds, each next to Pillow's decoding of
it (`<name>.rgba`: width and height as big-endian 32-bit numbers, then r, g, b, a row by row);
the intake must decode them to the same pixels. `pillow_rgba` is that decoding, used again by
the Python tests to check that the committed files still hold what Pillow decodes.
"""
import io
import pathlib
import struct
import subprocess
import tempfile
import zlib

from PIL import Image

OUT = pathlib.Path(__file__).resolve().parent / "decode"
W, H = 5, 3


def colour(x, y):
    return (40 * x + 10, 90 * y + 20, 30 * (x + y) + 5, 255 - 50 * x)


def grey(x, y):
    return 40 * x + 30 * y + 3


def wide(v):
    # A 16-bit sample whose high byte is v and whose low byte would round it up.
    return v * 256 + 0xC7


def rgba_image():
    im = Image.new("RGBA", (W, H))
    im.putdata([colour(x, y) for y in range(H) for x in range(W)])
    return im


def grey_image():
    im = Image.new("L", (W, H))
    im.putdata([grey(x, y) for y in range(H) for x in range(W)])
    return im


def flat(size, rgb, mode="RGB"):
    return Image.new(mode, size, rgb)


def write(name, data):
    (OUT / name).write_bytes(data)


def save(name, im, **kw):
    buf = io.BytesIO()
    im.save(buf, format=kw.pop("format"), **kw)
    write(name, buf.getvalue())


def magick(name, source_bytes, source_suffix, *args):
    with tempfile.TemporaryDirectory() as tmp:
        src = pathlib.Path(tmp) / ("in" + source_suffix)
        src.write_bytes(source_bytes)
        subprocess.run(["convert", str(src), *args, str(OUT / name)], check=True)


def ppm16():
    header = b"P6\n%d %d\n65535\n" % (W, H)
    body = b"".join(struct.pack(">3H", *(wide(c) for c in colour(x, y)[:3]))
                    for y in range(H) for x in range(W))
    return header + body


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png_declaring(width, height, idat):
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", idat) +
            png_chunk(b"IEND", b""))


def make_png():
    rgba = rgba_image()
    save("rgba.png", rgba, format="PNG")
    # The same picture after 100 text chunks: the end chunk comes far after the first few.
    plain = (OUT / "rgba.png").read_bytes()
    ihdr_end = 8 + 12 + 13
    texts = b"".join(png_chunk(b"tEXt", b"Comment\x00%d" % i) for i in range(100))
    write("chunks_100.png", plain[:ihdr_end] + texts + plain[ihdr_end:])
    save("rgb.png", rgba.convert("RGB"), format="PNG")
    save("grey.png", grey_image(), format="PNG")
    la = Image.merge("LA", (grey_image(), rgba.getchannel("A")))
    save("grey_alpha.png", la, format="PNG")
    pal = Image.new("P", (W, H))
    pal.putpalette([c for y in range(H) for x in range(W) for c in colour(x, y)[:3]])
    pal.putdata(list(range(W * H)))
    save("palette_trns.png", pal, format="PNG", transparency=0)
    g16 = Image.new("I;16", (W, H))
    g16.putdata([wide(grey(x, y)) for y in range(H) for x in range(W)])
    save("grey16.png", g16, format="PNG")
    magick("rgb16.png", ppm16(), ".ppm", "-depth", "16", "-define", "png:color-type=2")
    magick("interlaced.png", rgba_to_png(rgba), ".png", "-interlace", "PNG")
    bits = Image.new("1", (W, H))
    bits.putdata([255 if (x + y) % 2 else 0 for y in range(H) for x in range(W)])
    save("bilevel.png", bits, format="PNG")
    # 16000 x 16000 (under the pixel limit) declared by a file of a few dozen bytes.
    write("bomb.png", png_declaring(16000, 16000, zlib.compress(b"\x00" * 64)))
    # 20000 x 20000: beyond the pixel limit whatever the data.
    write("huge.png", png_declaring(20000, 20000, zlib.compress(b"\x00" * 64)))


def rgba_to_png(im):
    buf = io.BytesIO()
    im.save(buf, format="PNG")
    return buf.getvalue()


def make_jpeg():
    save("flat.jpg", flat((16, 16), (200, 100, 50)), format="JPEG", quality=100)
    save("grey.jpg", flat((16, 16), 120, "L"), format="JPEG", quality=100)
    save("progressive.jpg", flat((16, 16), (30, 160, 220)), format="JPEG", quality=100,
         progressive=True)
    save("cmyk.jpg", flat((16, 16), (0, 0, 0, 0), "CMYK"), format="JPEG", quality=100)
    save("pattern.jpg", rgba_image().convert("RGB").resize((40, 24), Image.NEAREST),
         format="JPEG", quality=95)


def make_gif():
    pal = Image.new("P", (W, H))
    pal.putpalette([c for y in range(H) for x in range(W) for c in colour(x, y)[:3]])
    pal.putdata(list(range(W * H)))
    save("palette.gif", pal, format="GIF", transparency=0)
    rows = Image.new("P", (16, 20))
    rows.putpalette([c for y in range(20) for c in (y * 10, 255 - y * 10, 7)])
    rows.putdata([y for y in range(20) for _ in range(16)])
    save("interlaced.gif", rows, format="GIF", interlace=True)
    frames = [flat((4, 4), (255, 0, 0)), flat((4, 4), (0, 0, 255))]
    save("animated.gif", frames[0], format="GIF", save_all=True, append_images=frames[1:],
         duration=100, loop=0)


def make_webp():
    save("lossless.webp", rgba_image(), format="WEBP", lossless=True)
    save("lossy.webp", flat((16, 16), (200, 100, 50)), format="WEBP", quality=100)
    frames = [flat((4, 4), (255, 0, 0)), flat((4, 4), (0, 0, 255))]
    save("animated.webp", frames[0], format="WEBP", save_all=True, append_images=frames[1:],
         lossless=True, duration=100)


def make_pnm():
    c = [colour(x, y) for y in range(H) for x in range(W)]
    g = [grey(x, y) for y in range(H) for x in range(W)]
    bits = [(x + y) % 2 for y in range(H) for x in range(W)]  # 1 is black
    write("p1.pbm", b"P1\n# a comment\n5 3\n" + b"\n".join(
        b" ".join(b"%d" % bits[y * W + x] for x in range(W)) for y in range(H)) + b"\n")
    write("p2.pgm", b"P2 5 3 255\n" + b" ".join(b"%d" % v for v in g) + b"\n")
    write("p3.ppm", b"P3\n5 3\n255\n" + b"\n".join(b"%d %d %d" % p[:3] for p in c) + b"\n")
    packed = bytearray()
    for y in range(H):
        byte = 0
        for x in range(W):
            byte |= bits[y * W + x] << (7 - x)
        packed.append(byte)
    write("p4.pbm", b"P4\n5 3\n" + bytes(packed))
    write("p5.pgm", b"P5\n5 3\n255\n" + bytes(g))
    write("p6.ppm", b"P6\n5 3\n255\n" + bytes(v for p in c for v in p[:3]))
    write("p6_16.ppm", ppm16())
    # maxval 1000: samples v * 1000 / 255 rounded, scaled back on decoding.
    write("p5_1000.pgm", b"P5\n5 3\n1000\n" + b"".join(
        struct.pack(">H", round(v * 1000 / 255)) for v in g))
    write("p2_15.pgm", b"P2\n5 3\n15\n" + b" ".join(b"%d" % (v % 16) for v in g) + b"\n")
    write("p7_rgba.pam", b"P7\nWIDTH 5\nHEIGHT 3\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\n"
          b"ENDHDR\n" + bytes(v for p in c for v in p))
    write("p7_grey_alpha16.pam", b"P7\nWIDTH 5\nHEIGHT 3\nDEPTH 2\nMAXVAL 65535\n"
          b"TUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n" + b"".join(
              struct.pack(">2H", wide(g[i]), wide(c[i][3])) for i in range(W * H)))
    write("p7_bw.pam", b"P7\nWIDTH 5\nHEIGHT 3\nDEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\n"
          b"ENDHDR\n" + bytes(1 - b for b in bits))


def make_tiff():
    rgba = rgba_image()
    save("rgb.tif", rgba.convert("RGB"), format="TIFF")
    save("rgba.tif", rgba, format="TIFF")
    save("grey.tif", grey_image(), format="TIFF")
    save("rgb_lzw.tif", rgba.convert("RGB"), format="TIFF", compression="tiff_lzw")
    save("rgba_deflate.tif", rgba, format="TIFF", compression="tiff_adobe_deflate")
    g16 = Image.new("I;16", (W, H))
    g16.putdata([wide(grey(x, y)) for y in range(H) for x in range(W)])
    save("grey16.tif", g16, format="TIFF")
    magick("rgb16.tif", ppm16(), ".ppm", "-depth", "16", "-compress", "none")
    pal = Image.new("P", (W, H))
    pal.putpalette([c for y in range(H) for x in range(W) for c in colour(x, y)[:3]])
    pal.putdata(list(range(W * H)))
    save("palette.tif", pal, format="TIFF")
    bits = Image.new("1", (W, H))
    bits.putdata([255 if (x + y) % 2 else 0 for y in range(H) for x in range(W)])
    save("bilevel_g4.tif", bits, format="TIFF", compression="group4")
    big = rgba.resize((40, 24), Image.NEAREST)
    magick("tiled.tif", rgba_to_png(big), ".png", "-define", "tiff:tile-geometry=16x16",
           "-define", "tiff:alpha=unassociated", "-compress", "zip")
    pages = [flat((4, 4), (255, 0, 0)), flat((4, 4), (0, 0, 255))]
    save("pages.tif", pages[0], format="TIFF", save_all=True, append_images=pages[1:])


def make_planar_tiff():
    # Separate colour planes; Pillow misreads the 16-bit one, so these are checked against the
    # patterns rather than against Pillow.
    magick("planar_rgba.tif", rgba_to_png(rgba_image()), ".png", "-interlace", "plane",
           "-define", "tiff:alpha=unassociated")
    magick("planar_rgb16.tif", ppm16(), ".ppm", "-depth", "16", "-interlace", "plane")


def make_tga():
    rgba = rgba_image()
    save("rgb.tga", rgba.convert("RGB"), format="TGA")
    save("rgba_rle.tga", rgba, format="TGA", compression="tga_rle")
    save("grey.tga", grey_image(), format="TGA")
    for origin in ("bottom left", "bottom right", "top left", "top right"):
        write("origin_%s.tga" % origin.replace(" ", "_"), tga_from(rgba, origin))


def tga_from(im, origin, rle=False):
    """The picture im as a 32-bit TGA (blue, green, red, alpha) stored from the corner that
    origin names ("bottom left", "bottom right", "top left" or "top right"); run-length encoded
    when rle, a packet never running across a row."""
    width, height = im.size
    rgba = im.convert("RGBA").tobytes()
    pixels = [rgba[i:i + 4] for i in range(0, len(rgba), 4)]
    rows = [[bytes((p[2], p[1], p[0], p[3])) for p in pixels[y * width:(y + 1) * width]]
            for y in range(height)]
    if origin.startswith("bottom"):
        rows.reverse()
    if origin.endswith("right"):
        rows = [row[::-1] for row in rows]
    body = b""
    for row in rows:
        i = 0
        while i < len(row):
            j = i + 1
            if rle:
                while j < len(row) and j - i < 128 and row[j] == row[i]:
                    j += 1
                if j - i > 1:
                    body += bytes([0x80 | (j - i - 1)]) + row[i]
                    i = j
                    continue
                while j < len(row) and j - i < 128 and (j + 1 == len(row) or row[j] != row[j + 1]):
                    j += 1
                body += bytes([j - i - 1])
            else:
                j = len(row)
            body += b"".join(row[i:j])
            i = j
    descriptor = 8 | (0x20 if origin.startswith("top") else 0) | (
        0x10 if origin.endswith("right") else 0)
    return struct.pack("<BBBHHBHHHHBB", 0, 0, 10 if rle else 2, 0, 0, 0, 0, 0, width, height,
                       32, descriptor) + body


def make_dds():
    rgba = rgba_image()
    save("rgba.dds", rgba, format="DDS")
    save("rgb.dds", rgba.convert("RGB"), format="DDS")
    save("grey.dds", grey_image(), format="DDS")
    block = flat((8, 8), (255, 0, 0, 255), "RGBA")
    for fmt in ("DXT1", "DXT3", "DXT5"):
        save(fmt.lower() + ".dds", block, format="DDS", pixel_format=fmt)


def make_bmp():
    rgba = rgba_image()
    save("rgb24.bmp", rgba.convert("RGB"), format="BMP")
    save("rgba32.bmp", rgba, format="BMP")
    pal = Image.new("P", (W, H))
    pal.putpalette([c for y in range(H) for x in range(W) for c in colour(x, y)[:3]])
    pal.putdata(list(range(W * H)))
    save("palette8.bmp", pal, format="BMP")
    save("grey8.bmp", grey_image(), format="BMP")
    write("rgb24_top_down.bmp", bmp_top_down((OUT / "rgb24.bmp").read_bytes()))
    write("rgb16.bmp", bmp_true_colour(rgba, 16))
    make_bmp_layouts()


def bmp_true_colour(im, bits, header=40, masks=None, top_down=False, table=0, gap=0):
    """The picture im as a bitmap of 16, 24 or 32 bits a pixel: uncompressed (5 bits each of red,
    green and blue at 16 bits; blue, green, red and at 32 bits alpha), or in bit fields with
    masks (red, green, blue, alpha: each value's top bits where its mask says). header: 12
    (OS/2's, 24 bits), 40 (followed by the three colour masks of bit fields), 52, 56 or 124;
    `table` colour entries (palette_entry) and `gap` bytes of 0xA5 before the data."""
    width, height = im.size
    rgba = im.convert("RGBA").tobytes()
    pixels = [rgba[i:i + 4] for i in range(0, len(rgba), 4)]

    def pack(p):
        if masks is None:
            if bits == 16:
                return struct.pack("<H", (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | p[2] >> 3)
            return bytes((p[2], p[1], p[0], p[3])[:bits // 8])
        value = 0
        for v, mask in zip(p, masks):
            if mask:
                value |= (v >> (8 - bin(mask).count("1"))) << (mask & -mask).bit_length() - 1
        return value.to_bytes(bits // 8, "little")

    stride = (width * bits + 31) // 32 * 4
    rows = [b"".join(pack(pixels[y * width + x]) for x in range(width)).ljust(stride, b"\x00")
            for y in range(height)]
    if not top_down:
        rows.reverse()
    data = b"".join(rows)
    if header == 12:
        info = struct.pack("<IHHHH", 12, width, height, 1, bits)
    else:
        info = struct.pack("<IiiHHIIiiII", header, width, -height if top_down else height, 1,
                           bits, 0 if masks is None else 3, len(data), 2835, 2835, table, 0)
        fields = struct.pack("<4I", *(masks or (0, 0, 0, 0)))
        info += fields[:12] if header == 40 and masks else (fields + bytes(header))[:header - 40]
    entries = b"".join(bytes(palette_entry(i)[::-1]) + b"\x00" for i in range(table))
    offset = 14 + len(info) + len(entries) + gap
    return (b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + entries +
            b"\xa5" * gap + data)


def make_bmp_layouts():
    """True-colour bitmaps of the colour pattern: a colour table or a gap before the data, the
    headers of 52, 56, 108 and 124 bytes, bit fields of 4, 5, 6 and 8 bits, alpha bytes all 0."""
    rgba = rgba_image()
    write("rgb24_table.bmp", bmp_true_colour(rgba, 24, table=16))
    write("rgb565_gap.bmp", bmp_true_colour(rgba, 16, masks=(0xf800, 0x7e0, 0x1f, 0), gap=10))
    write("rgbx32_v2.bmp", bmp_true_colour(rgba, 32, header=52,
                                           masks=(0xff, 0xff00, 0xff0000, 0)))
    write("abgr32_v3.bmp", bmp_true_colour(rgba, 32, header=56, top_down=True, gap=3,
                                           masks=(0xff000000, 0xff0000, 0xff00, 0xff)))
    write("argb4444_v4.bmp", bmp_true_colour(rgba, 16, header=108,
                                             masks=(0xf00, 0xf0, 0xf, 0xf000)))
    # Uncompressed 32 bits whose fourth bytes are all 0: the writer left them unset.
    unset = rgba.copy()
    unset.putalpha(0)
    write("bgr0_32.bmp", bmp_true_colour(unset, 32))
    write("bgr0_32_v5.bmp", bmp_true_colour(unset, 32, header=124))


def bmp_top_down(data):
    """The same bitmap with its rows stored top to bottom, as a negative height says."""
    data = bytearray(data)
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    bits, = struct.unpack_from("<H", data, 28)
    stride = (width * bits + 31) // 32 * 4
    rows = [bytes(data[offset + i * stride:offset + (i + 1) * stride]) for i in range(height)]
    data[offset:offset + height * stride] = b"".join(reversed(rows))
    struct.pack_into("<i", data, 22, -height)
    return bytes(data)


def make_ico():
    small = flat((16, 16), (255, 0, 0, 255), "RGBA")
    large = flat((32, 32), (0, 0, 255, 128), "RGBA")
    save("png_entries.ico", large, format="ICO", sizes=[(16, 16), (32, 32)],
         append_images=[small])
    save("bmp_entries.ico", large, format="ICO", sizes=[(16, 16), (32, 32)],
         append_images=[small], bitmap_format="bmp")
    save("pattern.ico", rgba_image(), format="ICO", sizes=[(W, H)], bitmap_format="bmp")


def rgbe(r, g, b):
    # Radiance's shared-exponent encoding, exact for the values used here.
    import math
    m = max(r, g, b)
    if m < 1e-32:
        return bytes(4)
    mant, exp = math.frexp(m)
    scale = mant * 256.0 / m
    return bytes((int(r * scale), int(g * scale), int(b * scale), exp + 128))


def make_hdr():
    # 3 x 2: values beyond 1 clamp to 255, negatives are impossible in RGBE.
    values = [(0.5, 0.25, 1.0), (2.0, 0.0, 0.125), (1.0, 1.0, 1.0),
              (0.0, 0.0, 0.0), (0.75, 3.5, 0.0625), (0.5, 0.5, 0.5)]
    header = b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 3\n"
    write("flat.hdr", header + b"".join(rgbe(*v) for v in values))
    magick("rle.hdr", rgba_to_png(flat((40, 3), (255, 128, 0))), ".png")


def make_farbfeld():
    c = [colour(x, y) for y in range(H) for x in range(W)]
    write("pattern.ff", b"farbfeld" + struct.pack(">II", W, H) + b"".join(
        struct.pack(">4H", *(wide(v) for v in p)) for p in c))


def make_avif():
    write("signature.avif", b"\x00\x00\x00\x20ftypavif" + bytes(20))


TIFF_TYPE_SIZES = {3: 2, 4: 4}  # SHORT, LONG


def tiff_bytes(little_entries, data_chunks):
    """A little-endian TIFF of one IFD: entries (tag, type, count, value), the data chunks stored
    after the IFD; a value given as the name of a chunk becomes its offset. A value may be a list
    of such values (count of them), stored after the chunks when it takes more than four bytes."""
    n = len(little_entries)
    ifd_size = 2 + 12 * n + 4
    offsets = {}
    at = 8 + ifd_size
    blob = b""
    for name, chunk in data_chunks:
        offsets[name] = at + len(blob)
        blob += chunk
    ifd = struct.pack("<H", n)
    for tag, kind, count, value in sorted(little_entries):
        values = value if isinstance(value, list) else [value]
        assert len(values) == count
        packed = b"".join(struct.pack("<H" if TIFF_TYPE_SIZES[kind] == 2 else "<I",
                                      offsets[v] if isinstance(v, str) else v) for v in values)
        if len(packed) > 4:
            ifd += struct.pack("<HHII", tag, kind, count, at + len(blob))
            blob += packed
        else:
            ifd += struct.pack("<HHI", tag, kind, count) + packed.ljust(4, b"\x00")
    return b"II*\x00" + struct.pack("<I", 8) + ifd + struct.pack("<I", 0) + blob


def jpeg_segments(data):
    """The markers of a JPEG up to EOI as (marker, bytes of the whole segment), a scan's entropy
    data included in its SOS segment."""
    out = []
    i = 2
    while i < len(data):
        marker = data[i + 1]
        if marker == 0xD9:
            break
        length = struct.unpack(">H", data[i + 2:i + 4])[0]
        end = i + 2 + length
        if marker == 0xDA:  # entropy data runs to the next marker that is not a stuffed byte
            while not (data[end] == 0xFF and data[end + 1] not in (0x00,) and
                       not 0xD0 <= data[end + 1] <= 0xD7):
                end += 1
        out.append((marker, data[i:end]))
        i = end
    return out


def tiff_declaring(width, height, compression, bits, samples, photometric, strip):
    """A little-endian TIFF of one strip holding `strip`."""
    return tiff_bytes([
        (256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, bits), (259, 3, 1, compression),
        (262, 3, 1, photometric), (273, 4, 1, "strip"), (277, 3, 1, samples),
        (278, 4, 1, height), (279, 4, 1, len(strip))], [("strip", strip)])


def tiff_five_samples(name, planar, bits, extra_kinds, grey_pattern=False):
    """The colour pattern as RGB, alpha and a fifth sample of 77 (its high byte at 16 bits), the
    samples side by side or in planes of one strip each; ExtraSamples lists extra_kinds (none
    when empty). With grey_pattern, the grey pattern with the colour pattern's alpha and the
    sample of 77: three samples."""
    if grey_pattern:
        c = [(grey(x, y), colour(x, y)[3], 77) for y in range(H) for x in range(W)]
    else:
        c = [colour(x, y) + (77,) for y in range(H) for x in range(W)]
    samples = len(c[0])
    sample = (lambda v: struct.pack("<H", wide(v))) if bits == 16 else (lambda v: bytes([v]))
    if planar:
        strips = [b"".join(sample(p[s]) for p in c) for s in range(samples)]
    else:
        strips = [b"".join(sample(v) for p in c for v in p)]
    names = ["strip%d" % i for i in range(len(strips))]
    entries = [
        (256, 4, 1, W), (257, 4, 1, H), (258, 3, samples, [bits] * samples), (259, 3, 1, 1),
        (262, 3, 1, 1 if grey_pattern else 2), (273, 4, len(names), names),
        (277, 3, 1, samples), (278, 4, 1, H), (279, 4, len(strips), [len(s) for s in strips]),
        (284, 3, 1, 2 if planar else 1)]
    if extra_kinds:
        entries.append((338, 3, len(extra_kinds), list(extra_kinds)))
    write(name, tiff_bytes(entries, list(zip(names, strips))))


def make_tiff_more_samples():
    # RGB, alpha and one extra sample: colours as stored, never multiplied by the alpha.
    tiff_five_samples("planar_rgba_extra.tif", True, 8, [2, 0])      # unassociated alpha
    tiff_five_samples("rgba_extra.tif", False, 8, [2, 0])
    tiff_five_samples("planar_rgba_extra16.tif", True, 16, [1, 0])   # associated alpha
    # No ExtraSamples: libtiff takes the two samples after the colours for unspecified ones, and
    # the first of them for alpha.
    tiff_five_samples("planar_extra_unlisted.tif", True, 8, [])
    # Grey, alpha and one extra sample, as the RGB ones: libtiff's own conversion dropped the
    # alpha (8 bits side by side) or multiplied the grey by it (16-bit planes).
    tiff_five_samples("grey_alpha_extra.tif", False, 8, [2, 0], grey_pattern=True)
    tiff_five_samples("planar_grey_alpha_extra.tif", True, 8, [0, 0], grey_pattern=True)
    tiff_five_samples("planar_grey_alpha_extra16.tif", True, 16, [2, 0], grey_pattern=True)
    tiff_five_samples("grey_alpha_extra16_unlisted.tif", False, 16, [], grey_pattern=True)


def tiff_samples(name, width, height, pixels, bits, photometric, planar=False, rows_per_strip=None,
                 count_scale=1.0, declared_rows=None, tags=()):
    """An uncompressed little-endian TIFF of width x height pixels, each a tuple of sample values
    of `bits` (8 or 16), rows_per_strip rows a strip (default: all; RowsPerStrip says
    declared_rows where given), side by side or in planes (`planar`), with further
    (tag, type, count, value) entries; each strip's byte count is its length times
    count_scale (a list: strip by strip)."""
    samples = len(pixels[0])
    rows = rows_per_strip or height
    pack = (lambda v: struct.pack("<H", v)) if bits == 16 else (lambda v: bytes([v]))
    strips = []
    for plane in range(samples) if planar else [None]:
        for y0 in range(0, height, rows):
            part = pixels[y0 * width:(y0 + rows) * width]
            strips.append(b"".join(pack(p[plane]) if planar else b"".join(pack(v) for v in p)
                                   for p in part))
    names = ["strip%d" % i for i in range(len(strips))]
    entries = [
        (256, 4, 1, width), (257, 4, 1, height), (258, 3, samples, [bits] * samples),
        (259, 3, 1, 1), (262, 3, 1, photometric), (273, 4, len(names), names),
        (277, 3, 1, samples), (278, 4, 1, declared_rows or rows),
        (284, 3, 1, 2 if planar else 1),
        (279, 4, len(strips), [int(len(strip) * scale) for strip, scale in
                               zip(strips, count_scale if isinstance(count_scale, list)
                                   else [count_scale] * len(strips))])]
    write(name, tiff_bytes(entries + list(tags), list(zip(names, strips))))


def make_tiff_orientation():
    """The colour pattern as stored, under each of the eight orientations: RGB with alpha
    (converted by the intake) and as a palette (converted by libtiff)."""
    c = [colour(x, y) for y in range(H) for x in range(W)]
    colour_map = [v * 257 for channel in range(3) for v in
                  [p[channel] for p in c] + [0] * (256 - len(c))]
    for orientation in range(1, 9):
        tag = [(274, 3, 1, orientation)]
        tiff_samples("orientation%d.tif" % orientation, W, H, c, 8, 2,
                     tags=tag + [(338, 3, 1, 2)])
        tiff_samples("orientation%d_palette.tif" % orientation, W, H,
                     [(i,) for i in range(W * H)], 8, 3,
                     tags=tag + [(320, 3, len(colour_map), colour_map)])


# Inks of the CMYK pictures: the colour pattern's red, green and blue as cyan, magenta and yellow,
# and black from 0 to 200 (the pattern's alpha inverted).
def cmyk_inks(x, y):
    r, g, b, a = colour(x, y)
    return r, g, b, 255 - a


# The pixels of the Lab pictures (L* as 0 to 255, a* and b* signed): white, black, three greys,
# four colours inside sRGB and one far outside it.
LAB_PIXELS = [(255, 0, 0), (0, 0, 0), (64, 0, 0), (128, 0, 0), (192, 0, 0),
              (102, 50, 30), (153, -30, -10), (217, -5, 60), (89, 40, -45), (128, 127, -128)]


def make_tiff_cmyk_lab():
    """CMYK of 8 and 16 bits, side by side and in planes; CIE L*a*b* the same. 16-bit samples
    carry a low byte that would round their high byte up."""
    inks = [cmyk_inks(x, y) for y in range(H) for x in range(W)]
    tiff_samples("cmyk.tif", W, H, inks, 8, 5)
    tiff_samples("cmyk16.tif", W, H, [tuple(wide(v) for v in p) for p in inks], 16, 5)
    tiff_samples("planar_cmyk16.tif", W, H, [tuple(wide(v) for v in p) for p in inks], 16, 5,
                 planar=True)
    # A fifth sample, listed as alpha, is ignored: CMYK pictures are opaque.
    tiff_samples("cmyk_extra.tif", W, H, [p + (77,) for p in inks], 8, 5, tags=[(338, 3, 1, 2)])
    lab = [(l, a & 0xFF, b & 0xFF) for l, a, b in LAB_PIXELS]
    tiff_samples("lab.tif", 5, 2, lab, 8, 8)
    tiff_samples("planar_lab.tif", 5, 2, lab, 8, 8, planar=True)
    tiff_samples("lab16.tif", 5, 2, [tuple(wide(v) for v in p) for p in lab], 16, 8)
    # The same samples called signed (SampleFormat 2), as a* and b* are.
    tiff_samples("lab_signed.tif", 5, 2, lab, 8, 8, tags=[(339, 3, 3, [2] * 3)])
    # Lab with an alpha: libtiff's own conversion, the one other way to it, is refused.
    tiff_samples("lab_alpha.tif", 5, 2, [p + (255,) for p in lab], 8, 8, tags=[(338, 3, 1, 2)])


# Associated alpha: colours premultiplied, stored (r, g, b, a), 8 bits; the intake divides the
# alpha out to the nearest level. Halfway up, at most 255, a pixel of alpha 0 as stored.
ASSOCIATED_8 = [(0, 0, 0, 0), (100, 50, 0, 200), (1, 1, 1, 1), (200, 10, 0, 100),
                (128, 64, 32, 255), (3, 2, 1, 7), (5, 0, 0, 0)]
# The same at 16 bits, grey and alpha: the division at 16 bits, whose high byte is kept (the
# high bytes alone would give 0 / 1 for the first).
ASSOCIATED_16 = [(0x00FF, 0x01FF), (0x8000, 0xFFFF), (0x1234, 0x2468), (0, 0), (0x0100, 0),
                 (0xFFFF, 0x8000)]


def make_tiff_associated():
    associated = [(338, 3, 1, 1)]
    tiff_samples("rgba_associated.tif", len(ASSOCIATED_8), 1, ASSOCIATED_8, 8, 2,
                 tags=associated)
    tiff_samples("planar_rgba_associated.tif", len(ASSOCIATED_8), 1, ASSOCIATED_8, 8, 2,
                 planar=True, tags=associated)
    tiff_samples("grey_associated16.tif", len(ASSOCIATED_16), 1, ASSOCIATED_16, 16, 1,
                 tags=associated)
    tiff_samples("planar_grey_associated16.tif", len(ASSOCIATED_16), 1, ASSOCIATED_16, 16, 1,
                 planar=True, tags=associated)


def make_tiff_strip_counts():
    """Uncompressed strips and tiles whose byte counts cover their rows (decode), and the same
    with the counts halved or a RowsPerStrip that the strips do not hold (refused: libtiff read
    on past each strip)."""
    c = [colour(x, y)[:3] for y in range(H) for x in range(W)]
    tiff_samples("strips_of_two.tif", W, H, c, 8, 2, rows_per_strip=2)
    # libtiff works out anew the count of a single strip that is 0 or shorter than the picture
    # (some writers leave it so): these decode.
    tiff_samples("one_strip_count_zero.tif", W, H, c, 8, 2, count_scale=0)
    tiff_samples("one_strip_count_halved.tif", W, H, c, 8, 2, count_scale=0.5)
    tiff_samples("regression_tiff_strips_halved.tif", W, H, c, 8, 2, rows_per_strip=2,
                 count_scale=0.5)
    tiff_samples("regression_tiff_planar_strips_halved.tif", W, H, c, 8, 2, planar=True,
                 count_scale=0.5)
    # libtiff's own conversion reads its first strip by the count, the others as the intake did.
    # (Of three strips or more, it takes counts that differ for wrong and works them out anew.)
    tiff_samples("regression_tiff_palette_strips_halved.tif", W, H,
                 [(i,) for i in range(W * H)], 8, 3, rows_per_strip=2, count_scale=[1, 0.5],
                 tags=[(320, 3, 768, [v * 257 for v in range(256)] * 3)])
    # One strip a plane, each holding the whole plane, where RowsPerStrip 1 asks for three a
    # plane: libtiff took the planes' strips for the first plane's rows and read the other
    # planes from nowhere.
    tiff_samples("regression_tiff_rows_per_strip_unheld.tif", W, H, c, 8, 2, planar=True,
                 declared_rows=1)
    # 16 x 16 tiles of the colour pattern (padded), the counts halved.
    tile = b"".join(bytes(colour(x, y)[:3]) if x < W and y < H else bytes(3)
                    for y in range(16) for x in range(16))
    write("regression_tiff_tile_halved.tif", tiff_bytes([
        (256, 4, 1, W), (257, 4, 1, H), (258, 3, 3, [8] * 3), (259, 3, 1, 1), (262, 3, 1, 2),
        (277, 3, 1, 3), (322, 3, 1, 16), (323, 3, 1, 16), (324, 4, 1, "tile"),
        (325, 4, 1, len(tile) // 2)], [("tile", tile)]))


def make_tiff_sample_formats():
    """Grey and palette pictures of 4 bits a sample, which libtiff converts, and grey ones of
    samples the intake refuses: 12 and 32 bits, and floating point (16, 32 and 64 bits)."""
    g = [grey(x, y) for y in range(H) for x in range(W)]
    def grey_tiff(name, bits, sample_format, data, photometric=1, tags=()):
        write(name, tiff_bytes([
            (256, 4, 1, W), (257, 4, 1, H), (258, 3, 1, bits), (259, 3, 1, 1),
            (262, 3, 1, photometric), (273, 4, 1, "strip"), (277, 3, 1, 1), (278, 4, 1, H),
            (279, 4, 1, len(data)), (339, 3, 1, sample_format)] + list(tags),
            [("strip", data)]))
    def packed(bits, value_at):
        """Rows of W samples of `bits`, first sample in the top bits, each row padded to a
        whole byte."""
        row_bytes = (W * bits + 7) // 8
        rows = b""
        for y in range(H):
            value = 0
            for x in range(W):
                value = value << bits | value_at(x, y)
            rows += (value << (row_bytes * 8 - W * bits)).to_bytes(row_bytes, "big")
        return rows
    # 4 bits: the grey pattern's top 4 bits; the palette pattern's colours, index x + 5 y.
    grey_tiff("grey4.tif", 4, 1, packed(4, lambda x, y: grey(x, y) >> 4))
    colour_map = [v * 257 for channel in range(3) for v in
                  [colour(i % W, i // W)[channel] for i in range(W * H)] + [0]]
    grey_tiff("palette4.tif", 4, 1, packed(4, lambda x, y: x + W * y), photometric=3,
              tags=[(320, 3, len(colour_map), colour_map)])
    grey_tiff("grey12.tif", 12, 1, packed(12, lambda x, y: grey(x, y) << 4))
    grey_tiff("grey32.tif", 32, 1, b"".join(struct.pack("<I", v << 24) for v in g))
    for bits, code in ((16, "e"), (32, "f"), (64, "d")):
        grey_tiff("grey_float%d.tif" % bits, bits, 3,
                  b"".join(struct.pack("<" + code, v / 255) for v in g))


def make_tiff_other_codecs():
    # NeXT's 2-bit grey runs, one row of 5 pixels a byte or two (a byte: the grey in its top two
    # bits, the count below): white, dark grey, then black 2 and light grey 3.
    runs = bytes([3 << 6 | 5, 1 << 6 | 5, 0 << 6 | 2, 2 << 6 | 3])
    write("next.tif", tiff_declaring(W, H, 32766, 2, 1, 1, runs))
    # 16 x 20 in two tiles of 16 x 16 (the lower one reaching past the picture), each row of a
    # tile one run byte of the tile's grey: 3 above, 1 below. The least data a tiled NeXT
    # picture can take: a byte for every row of every tile. (libtiff decodes NeXT tiles only
    # where a row of the picture takes as many bytes as a row of a tile.)
    greys = [3, 1]
    tiles = ["tile%d" % i for i in range(len(greys))]
    write("next_tiled.tif", tiff_bytes([
        (256, 4, 1, 16), (257, 4, 1, 20), (258, 3, 1, 2), (259, 3, 1, 32766), (262, 3, 1, 1),
        (277, 3, 1, 1), (322, 3, 1, 16), (323, 3, 1, 16), (324, 4, len(tiles), tiles),
        (325, 4, len(tiles), [16] * len(tiles))],
        [(name, bytes([g << 6 | 16]) * 16) for name, g in zip(tiles, greys)]))
    # PixarLog: 1024 x 1024 of black, every 16-bit word 0, deflated as tightly as zlib can; near
    # the most pixels a byte of PixarLog can stand for.
    write("pixarlog_black.tif", tiff_declaring(1024, 1024, 32909, 8, 1, 1,
                                               zlib.compress(bytes(2 << 20), 9)))


def make_hostile():
    """Small files whose headers promise far more than their data holds (or than is worth the
    work): each must be refused at once, without allocating its declared size."""
    # Deflate, 16384 x 16384 16-bit RGB in one strip: some 440 bytes.
    strip = zlib.compress(bytes(4096), 9)
    write("regression_tiff_deflate_bomb.tif", tiff_declaring(16384, 16384, 8, 16, 1, 2, strip))
    # 16384 x 16384 RGB in a compression libtiff has no codec for (50123): the picture was
    # allocated before the first strip failed.
    write("regression_tiff_unknown_codec.tif", tiff_declaring(16384, 16384, 50123, 8, 3, 2,
                                                              bytes(16)))
    # 16384 x 16384 in a strip of 16 bytes of PixarLog (RGB), and in one of 15 bytes of NeXT
    # (2-bit grey: three empty literal spans, after which libtiff leaves the strip's other rows
    # white).
    write("regression_tiff_pixarlog_bomb.tif", tiff_declaring(
        16384, 16384, 32909, 8, 3, 2, zlib.compress(bytes(4096), 9)[:16]))
    write("regression_tiff_next_bomb.tif", tiff_declaring(
        16384, 16384, 32766, 2, 1, 1, bytes([0x40, 0, 0, 0, 0] * 3)))
    # The same picture in 1024 tiles of 16 x 16384, each 16 bytes of white runs: 24 KB, though
    # every tile row takes a byte of its own (16 million of them); libtiff leaves the rows after
    # a tile's data white.
    tiles = ["tile%d" % i for i in range(1024)]
    write("regression_tiff_next_tiles_bomb.tif", tiff_bytes([
        (256, 4, 1, 16384), (257, 4, 1, 16384), (258, 3, 1, 2), (259, 3, 1, 32766),
        (262, 3, 1, 1), (277, 3, 1, 1), (322, 3, 1, 16), (323, 4, 1, 16384),
        (324, 4, len(tiles), tiles), (325, 4, len(tiles), [16] * len(tiles))],
        [(name, bytes([3 << 6 | 16]) * 16) for name in tiles]))
    # A 1 x 1 PNG with a text chunk declaring 2^31 - 1 bytes in a file of 81: the PNG library
    # allocated and cleared its length before it found the data missing.
    ihdr = struct.pack(">IIBBBBB", 1, 1, 8, 6, 0, 0, 0)
    huge = struct.pack(">I", (1 << 31) - 1) + b"tEXt" + bytes(40)
    write("regression_png_chunk_beyond_data.png", b"\x89PNG\r\n\x1a\n" +
          png_chunk(b"IHDR", ihdr) + huge)
    # A 4000 x 4000 logical screen with a 1 x 1 frame, padded by a comment of about 1 KB.
    comment = b"".join(b"\xff" + bytes(255) for _ in range(4)) + b"\x00"
    frame = b"\x2c" + struct.pack("<HHHHB", 0, 0, 1, 1, 0) + b"\x02\x02\x44\x01\x00"
    write("regression_gif_padded_screen.gif", b"GIF89a" + struct.pack("<HHBBB", 4000, 4000,
          0x80, 0, 0) + bytes(6) + b"\x21\xfe" + comment + frame + b"\x3b")
    # A progressive JPEG whose last scan comes 150 times over: each repeat costs a pass over the
    # whole picture for a few bytes.
    buf = io.BytesIO()
    flat((64, 64), 90, "L").save(buf, format="JPEG", progressive=True, quality=90)
    segments = jpeg_segments(buf.getvalue())
    last_scan = [s for m, s in segments if m == 0xDA][-1]
    write("regression_jpeg_scan_flood.jpg", b"\xff\xd8" + b"".join(s for _, s in segments) +
          last_scan * 150 + b"\xff\xd9")


def make_arithmetic_jpeg():
    with tempfile.TemporaryDirectory() as tmp:
        src = pathlib.Path(tmp) / "in.ppm"
        src.write_bytes(b"P6\n40 24\n255\n" + bytes(
            v for y in range(24) for x in range(40) for v in colour(x // 8, y // 8)[:3]))
        out = subprocess.run(["cjpeg", "-arithmetic", "-quality", "95", str(src)], check=True,
                             capture_output=True).stdout
    write("arithmetic.jpg", out)
    # 4096 x 4096 of one grey in about a hundred bytes: arithmetic coding needs no minimum of data
    # per block, so a picture this size in so few bytes is valid.
    with tempfile.TemporaryDirectory() as tmp:
        src = pathlib.Path(tmp) / "in.pgm"
        src.write_bytes(b"P5\n4096 4096\n255\n" + bytes([77]) * (4096 * 4096))
        out = subprocess.run(["cjpeg", "-arithmetic", "-grayscale", str(src)], check=True,
                             capture_output=True).stdout
    write("arithmetic_flat_4096.jpg", out)


def bmp_rle(width, height, bits, palette, data, colours_used=None):
    """A bottom-up BMP with an RLE8 (bits 8) or RLE4 (bits 4) compressed picture; colours_used:
    what the header lists (default: the palette's length)."""
    colours = len(palette)
    offset = 14 + 40 + 4 * colours
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 1 if bits == 8 else 2,
                       len(data), 2835, 2835,
                       colours if colours_used is None else colours_used, 0)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    return (b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + table +
            data)


def make_bmp_rle():
    big = rgba_image().convert("RGB").resize((40, 24), Image.NEAREST)
    magick("rle8.bmp", rgba_to_png(big), ".png", "-type", "palette", "-compress", "RLE",
           "-define", "bmp:format=bmp3")
    # 7 x 5, bottom row first: runs, a literal run (padded), a move and an early end of line,
    # whose skipped pixels keep index 0. (Pillow refuses a bitmap that ends before its last row,
    # so that case is a test of its own.)
    palette = [(10 * i, 255 - 10 * i, 16 * i) for i in range(16)]
    rows = [
        b"\x07\x12\x00\x00",                          # 1 2 1 2 1 2 1
        b"\x00\x05\x34\x56\x70\x00\x02\x89\x00\x00",  # literal 3 4 5 6 7, then 8 9
        b"\x03\xaa\x00\x00",              # a a a, end of line
        b"\x01\xbb\x00\x02\x03\x01",      # b, move 3 right and 1 up
        b"\x02\xcd\x01\xee\x00\x01",      # c d e from x 4, end of bitmap
    ]
    write("rle4.bmp", bmp_rle(7, 5, 4, palette, b"".join(rows)))
    # 6 x 3, pixel n = x + 6 y holding index n, in literal runs: colours used 0 (256), but the
    # data offset leaves room for 10 entries, so indices 10 to 17 are black; the runs are never
    # read as colours (Pillow reads them so).
    runs = b"".join(b"\x00\x06" + bytes(range(6 * y, 6 * y + 6)) + b"\x00\x00"
                    for y in reversed(range(3))) + b"\x00\x01"
    write("rle8_table_cut.bmp", bmp_rle(6, 3, 8, [palette_entry(i) for i in range(10)], runs,
                                        colours_used=0))


def make_bmp_os2():
    # The colour pattern (opaque) under OS/2's 12-byte header: 16-bit sizes, rows bottom up,
    # blue, green, red, each row padded to 4 bytes.
    stride = (W * 3 + 3) // 4 * 4
    rows = b"".join(bytes(v for x in range(W) for v in colour(x, y)[2::-1]).ljust(stride, b"\x00")
                    for y in reversed(range(H)))
    offset = 14 + 12
    write("os2_rgb24.bmp", b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) +
          struct.pack("<IHHHH", 12, W, H, 1, 24) + rows)



def palette_entry(i):
    """Entry i of the hand-made palette bitmaps' colour tables: never black."""
    return ((3 * i + 1) % 256, 255 - i, (17 * i + 5) % 256)


def bmp_palette(width, height, bits, entries, header=40, colours_used=None, top_down=False,
                gap=0):
    """An uncompressed bitmap of 1, 4 or 8 bits a pixel whose pixel n (x + width y, y from the
    top) holds index n mod 2^bits, with a table of `entries` colours (palette_entry) that the
    data follows `gap` bytes later. header: 12 (OS/2's, 3-byte entries), 40 or 124;
    colours_used: what the header lists (default: entries)."""
    stride = (width * bits + 31) // 32 * 4
    rows = []
    for y in range(height):
        value = 0
        for x in range(width):
            value = value << bits | (x + width * y) % (1 << bits)
        value <<= (-width * bits) % 8
        row = value.to_bytes((width * bits + 7) // 8, "big")
        rows.append(row.ljust(stride, b"\x00"))
    if not top_down:
        rows.reverse()
    if header == 12:
        table = b"".join(bytes(palette_entry(i)[::-1]) for i in range(entries))
        info = struct.pack("<IHHHH", 12, width, height, 1, bits)
    else:
        table = b"".join(bytes(palette_entry(i)[::-1]) + b"\x00" for i in range(entries))
        info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits,
                           0, stride * height, 2835, 2835,
                           entries if colours_used is None else colours_used, 0)
        # A longer header (V5's 124 bytes) adds masks, colour space and profile fields, which a
        # palette bitmap leaves unused: zeros.
        info = struct.pack("<I", header) + info[4:] + bytes(header - 40)
    offset = 14 + header + len(table) + gap
    data = b"".join(rows)
    return (b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + table +
            bytes(gap) + data)


def make_bmp_palette():
    """Uncompressed palette bitmaps: 1, 4 and 8 bits, odd widths whose rows are padded, rows top
    down, tables that list fewer colours than the indices reach (those are black) or that the data
    offset cuts short, OS/2's 3-byte tables of 2, 16 and 256 entries, a V5 header and a gap before
    the data. bmp_test.cpp knows each file's size, bits and listed entries."""
    write("pal1_33x2.bmp", bmp_palette(33, 2, 1, 2))
    write("pal4_9x3_used0.bmp", bmp_palette(9, 3, 4, 16, colours_used=0))
    write("pal8_7x4_topdown.bmp", bmp_palette(7, 4, 8, 256, colours_used=0, top_down=True))
    write("pal8_two_entries.bmp", bmp_palette(6, 3, 8, 2))
    # Colours used 0 (256), but the data offset leaves room for 10.
    write("pal8_table_cut.bmp", bmp_palette(6, 3, 8, 10, colours_used=0))
    write("pal4_v5_gap.bmp", bmp_palette(5, 3, 4, 16, header=124, top_down=True, gap=1200))
    write("os2_pal1_13x3.bmp", bmp_palette(13, 3, 1, 2, header=12))
    write("os2_pal4_9x3.bmp", bmp_palette(9, 3, 4, 16, header=12))
    write("os2_pal8_16x16.bmp", bmp_palette(16, 16, 8, 256, header=12))
    write("os2_pal8_table_cut.bmp", bmp_palette(5, 3, 8, 6, header=12))


PILLOW = OUT / "pillow"


def pillow_rgba(path):
    """Pillow's decoding of the picture at path as (width, height, RGBA bytes), taken as the
    intake takes it: 16-bit samples keep their high byte, a TIFF is turned as its Orientation
    says, and Lab becomes sRGB through LittleCMS's unoptimised transform (its floating-point
    one; the optimised one interpolates a table, a few levels off)."""
    import numpy as np
    from PIL import ImageCms, ImageOps
    with Image.open(path) as im:
        im.seek(0)
        if im.format == "TIFF":
            im = ImageOps.exif_transpose(im)
        if im.mode == "LAB":
            to_srgb = ImageCms.buildTransform(
                ImageCms.createProfile("LAB"), ImageCms.createProfile("sRGB"), "LAB", "RGB",
                flags=ImageCms.Flags.NOOPTIMIZE)
            im = ImageCms.applyTransform(im, to_srgb)
        if im.mode in ("I;16", "I;16B", "I;16L", "I"):
            grey = (np.asarray(im).astype(np.uint32) >> 8).astype(np.uint8)
            rgba = np.stack([grey, grey, grey, np.full_like(grey, 255)], axis=-1)
            return im.width, im.height, rgba.tobytes()
        return im.width, im.height, im.convert("RGBA").tobytes()


def make_pillow_set():
    rgba = rgba_image().resize((40, 24), Image.NEAREST)
    rgb = rgba.convert("RGB")
    grey_picture = grey_image().resize((40, 24), Image.NEAREST)
    pal = rgb.quantize(16)
    g16 = Image.new("I;16", (W, H))
    g16.putdata([wide(grey(x, y)) for y in range(H) for x in range(W)])
    PILLOW.mkdir(exist_ok=True)
    pictures = {
        "palette.png": pil_png(pal, transparency=3),
        "grey16.png": pil_png(g16),
        "rgba_interlaced.png": magick_bytes(rgba_to_png(rgba), ".png", ".png", "-interlace", "PNG"),
        "interlaced.gif": pil_bytes(pal, "GIF", interlace=True),
        "baseline.jpg": pil_bytes(rgb, "JPEG", quality=90),
        "progressive.jpg": pil_bytes(rgb, "JPEG", quality=90, progressive=True),
        "grey.jpg": pil_bytes(grey_picture, "JPEG", quality=90),
        "lossless.webp": pil_bytes(rgba, "WEBP", lossless=True, exact=True),
        "planar_alpha.tif": magick_bytes(rgba_to_png(rgba), ".png", ".tif", "-interlace",
                                         "plane", "-define", "tiff:alpha=unassociated"),
        "rgb16.tif": magick_bytes(ppm16(), ".ppm", ".tif", "-depth", "16", "-compress", "zip"),
        "tiled_lzw.tif": magick_bytes(rgba_to_png(rgb), ".png", ".tif", "-define",
                                      "tiff:tile-geometry=16x16", "-compress", "lzw"),
        "grey16.tif": pil_bytes(g16, "TIFF"),
        # Turned by the intake (RGB with alpha) and by libtiff (palette) from the picture as stored.
        "orientation6.tif": magick_bytes(rgba_to_png(rgba), ".png", ".tif", "-orient",
                                         "RightTop", "-define", "tiff:alpha=unassociated"),
        "palette_orientation8.tif": magick_bytes(rgba_to_png(rgb), ".png", ".tif", "-type",
                                                 "palette", "-orient", "LeftBottom"),
        # Black from the alpha, inverted: Pillow rounds CMYK to RGB as the intake does.
        "cmyk.tif": pil_bytes(Image.merge("CMYK", rgb.split() + (
            rgba.getchannel("A").point(lambda v: 255 - v),)), "TIFF"),
        "lab.tif": pil_bytes(srgb_to_lab(rgb), "TIFF"),
        "rgba_associated.tif": magick_bytes(rgba_to_png(rgba), ".png", ".tif", "-define",
                                            "tiff:alpha=associated"),
        "rle8.bmp": (OUT / "rle8.bmp").read_bytes(),
        "rle4.bmp": (OUT / "rle4.bmp").read_bytes(),
        "rgb24.bmp": pil_bytes(rgb, "BMP"),
        # Palette bitmaps: OS/2's 12-byte header with 16 and 2 colours, 4 bits under the 40-byte
        # header, 1 bit under V5's, and Pillow's own 8 bits turned top down.
        "os2_palette4.bmp": magick_bytes(rgba_to_png(rgb), ".png", ".bmp", "-colors", "16",
                                         "-define", "bmp:format=bmp2"),
        "os2_bilevel.bmp": magick_bytes(rgba_to_png(rgb), ".png", ".bmp", "-type", "Bilevel",
                                        "-define", "bmp:format=bmp2"),
        "palette4.bmp": magick_bytes(rgba_to_png(rgb), ".png", ".bmp", "-colors", "16",
                                     "-define", "bmp:format=bmp3"),
        "palette1_v5.bmp": magick_bytes(rgba_to_png(rgb), ".png", ".bmp", "-colors", "2"),
        "palette8_topdown.bmp": bmp_top_down(pil_bytes(pal, "BMP")),
        # True colour after a colour table and a gap, and in bit fields under the 52- and 56-byte
        # headers, the second top down.
        "rgb24_table_gap.bmp": bmp_true_colour(rgb, 24, header=56, table=16, gap=5),
        "bgrx32_v2.bmp": bmp_true_colour(rgb, 32, header=52, gap=2,
                                         masks=(0xff0000, 0xff00, 0xff, 0)),
        "abgr32_v3.bmp": bmp_true_colour(rgba, 32, header=56, top_down=True,
                                         masks=(0xff000000, 0xff0000, 0xff00, 0xff)),
        "rgba_rle.tga": pil_bytes(rgba, "TGA", compression="tga_rle"),
        # Rows right to left, top down and bottom up, in runs.
        "rle_top_right.tga": tga_from(rgba, "top right", rle=True),
        "rle_bottom_right.tga": tga_from(rgba, "bottom right", rle=True),
        "bc1.dds": pil_bytes(rgb, "DDS", pixel_format="DXT1"),
        "bc2.dds": pil_bytes(rgba, "DDS", pixel_format="DXT3"),
        "bc3.dds": pil_bytes(rgba, "DDS", pixel_format="DXT5"),
        "rgba.dds": pil_bytes(rgba, "DDS"),
        "p6.ppm": pil_bytes(rgb, "PPM"),
        "p5.pgm": pil_bytes(grey_picture, "PPM"),
        "entries.ico": pil_bytes(rgba, "ICO", sizes=[(40, 24)]),
    }
    for name, data in pictures.items():
        (PILLOW / name).write_bytes(data)
        width, height, pixels = pillow_rgba(PILLOW / name)
        (PILLOW / (name + ".rgba")).write_bytes(struct.pack(">II", width, height) + pixels)


def srgb_to_lab(im):
    """An RGB picture in CIE L*a*b* (D50), as LittleCMS converts sRGB; without the Lab profile,
    which would carry the time it was made into the file."""
    from PIL import ImageCms
    lab = ImageCms.applyTransform(im, ImageCms.buildTransform(
        ImageCms.createProfile("sRGB"), ImageCms.createProfile("LAB"), "RGB", "LAB"))
    lab.info.pop("icc_profile", None)
    return lab


def bmp_top_down(data):
    """An uncompressed bitmap of the 40-byte header or a longer one with its rows stored top
    down (a negative height)."""
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    stride = (width * bits + 31) // 32 * 4
    rows = [data[offset + i * stride:offset + (i + 1) * stride] for i in range(height)]
    flipped = bytearray(data[:offset] + b"".join(reversed(rows)) + data[offset + height * stride:])
    struct.pack_into("<i", flipped, 22, -height)
    return bytes(flipped)


def pil_png(im, **kw):
    return pil_bytes(im, "PNG", **kw)


def pil_bytes(im, fmt, **kw):
    buf = io.BytesIO()
    im.save(buf, format=fmt, **kw)
    return buf.getvalue()


def magick_bytes(source_bytes, source_suffix, suffix, *args):
    with tempfile.TemporaryDirectory() as tmp:
        src = pathlib.Path(tmp) / ("in" + source_suffix)
        dst = pathlib.Path(tmp) / ("out" + suffix)
        src.write_bytes(source_bytes)
        subprocess.run(["convert", str(src), *args, str(dst)], check=True)
        return dst.read_bytes()


def main():
    OUT.mkdir(exist_ok=True)
    for make in (make_png, make_jpeg, make_gif, make_webp, make_pnm, make_tiff, make_tga,
                 make_planar_tiff, make_dds, make_bmp, make_ico, make_hdr, make_farbfeld, make_avif, make_hostile,
                 make_arithmetic_jpeg, make_bmp_rle, make_tiff_more_samples,
                 make_tiff_other_codecs, make_tiff_orientation, make_tiff_cmyk_lab,
                 make_tiff_associated, make_tiff_strip_counts, make_tiff_sample_formats,
                 make_bmp_os2, make_bmp_palette, make_pillow_set):
        make()


if __name__ == "__main__":
    main()
