"""Shared pictures of the module tests: small patterns and their encodings, made in the test."""
import io
import math
import struct

WIDTH, HEIGHT = 8, 6


def pattern_pixels(alpha=True):
    """Four colour blocks on a 8 x 6 picture; with alpha, the last block is half transparent."""
    pixels = []
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if x < 4 and y < 3:
                p = (200, 30, 30, 255)
            elif x >= 4 and y < 3:
                p = (30, 200, 30, 255)
            elif x < 4:
                p = (30, 30, 200, 255)
            else:
                p = (240, 240, 40, 128 if alpha else 255)
            pixels.append(p)
    return pixels


def grey_pixels():
    return [(v, v, v, 255) for v in (
        (0 if x < 4 else 255) if y < 3 else (100 if x < 4 else 180)
        for y in range(HEIGHT) for x in range(WIDTH))]


def pil_image(pixels, mode="RGBA"):
    from PIL import Image
    im = Image.new("RGBA", (WIDTH, HEIGHT))
    im.putdata(pixels)
    return im if mode == "RGBA" else im.convert(mode)


def pil_bytes(im, fmt, **kw):
    buf = io.BytesIO()
    im.save(buf, format=fmt, **kw)
    return buf.getvalue()


def farbfeld_bytes(pixels):
    return b"farbfeld" + struct.pack(">II", WIDTH, HEIGHT) + b"".join(
        struct.pack(">4H", *(v * 257 for v in p)) for p in pixels)


def pam_bytes(pixels):
    return (b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
            % (WIDTH, HEIGHT)) + bytes(v for p in pixels for v in p)


def hdr_bytes(values):
    """A flat Radiance file of (r, g, b) floats, each a power of two or zero."""
    def rgbe(r, g, b):
        m = max(r, g, b)
        if m == 0:
            return bytes(4)
        mant, exp = math.frexp(m)
        scale = mant * 256.0 / m
        return bytes((int(r * scale), int(g * scale), int(b * scale), exp + 128))
    header = b"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %d +X %d\n" % (HEIGHT, WIDTH)
    return header + b"".join(rgbe(*v) for v in values)


def gif_bytes(pixels):
    from PIL import Image
    colours = sorted(set(p[:3] for p in pixels))
    im = Image.new("P", (WIDTH, HEIGHT))
    im.putpalette([c for colour in colours for c in colour])
    im.putdata([colours.index(p[:3]) for p in pixels])
    return pil_bytes(im, "GIF")


def lossless_encodings():
    """(format word, bytes, pixels they hold) for every lossless format of the intake."""
    rgba = pattern_pixels(alpha=True)
    rgb = pattern_pixels(alpha=False)
    grey = grey_pixels()
    bw = [(0, 0, 0, 255) if p[0] < 128 else (255, 255, 255, 255) for p in grey]
    hdr_values = [(1.0, 0.0, 0.0) if p[0] == 200 else (0.0, 1.0, 0.0) if p[1] == 200
                  else (0.0, 0.0, 1.0) if p[2] == 200 else (1.0, 1.0, 0.5) for p in rgb]
    hdr_pixels = [tuple(min(255, round(v * 255)) for v in value) + (255,) for value in hdr_values]
    return [
        ("png", pil_bytes(pil_image(rgba), "PNG"), rgba),
        ("gif", gif_bytes(rgb), rgb),
        ("webp", pil_bytes(pil_image(rgba), "WEBP", lossless=True, exact=True), rgba),
        ("ppm", pil_bytes(pil_image(rgb, "RGB"), "PPM"), rgb),
        ("pgm", pil_bytes(pil_image(grey, "L"), "PPM"), grey),
        ("pbm", pil_bytes(pil_image(bw, "1"), "PPM"), bw),
        ("pam", pam_bytes(rgba), rgba),
        ("tiff", pil_bytes(pil_image(rgba), "TIFF", compression="tiff_lzw"), rgba),
        ("tga", pil_bytes(pil_image(rgba), "TGA"), rgba),
        ("dds", pil_bytes(pil_image(rgba), "DDS"), rgba),
        ("bmp", pil_bytes(pil_image(rgb, "RGB"), "BMP"), rgb),
        ("ico", pil_bytes(pil_image(rgba), "ICO", sizes=[(WIDTH, HEIGHT)]), rgba),
        ("hdr", hdr_bytes(hdr_values), hdr_pixels),
        ("ff", farbfeld_bytes(rgba), rgba),
    ]

